#pragma once

#include "outputs/FileParameters.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

class QObject;
class TextBuffer;
class clsZNTService;

// The page processing that file and web outputs share: in every update run
// each template page that its update rules choose is loaded into the page
// buffer, its escaped tags are restored, HTML pages are stamped, the page is
// expanded in chunks, the additional files it names are gathered, and the
// result is saved to a private temporary file that the output then puts in
// place (file output) or uploads (web output).
namespace PageProcessing {

// The largest piece of a page handed to the template engine at once.
constexpr qsizetype ChunkSize = 2000;

// The page buffer inside the control that the service window lends a file
// or web output (its rich-text box); nullptr when the control is none.
TextBuffer* PageBufferOf(QObject* control);

// Whether the page is regenerated in this run, by its update rules and the
// type of the item they look at.
bool PageIsDue(const clsFileParameters& file, const clsZNTService& service);

// Turns template tags written as "&lt;ZNT_...&gt;" or "%3cZNT_...%3e" (any
// letter case) back into "<ZNT_...>".
void RestoreEscapedTags(TextBuffer& page);

// The lines stamped into an HTML page at `now`, each without its line break.
QStringList HtmlUpdateStampLines(const QDateTime& now, qint32 refreshSeconds, qint32 noCache);
// Inserts the stamp lines (at the clock's current time) on the line after
// the one that holds "<HTML", ending each with that line's own line end
// (CR LF or LF); a page without it, or without a line break after it, stays
// unchanged.
void InsertHtmlUpdateTags(TextBuffer& page, qint32 refreshSeconds, qint32 noCache);

// The length of the chunk that starts at `start` (from 0) in `page`: at most
// ChunkSize characters, cut so that no chunk but the last ends inside a
// conditional section or a tag. Always at least 1 while start lies in the page.
qsizetype ChunkLength(QStringView page, qsizetype start);
// Expands the page buffer chunk by chunk; the files the chunks name are
// appended to runFiles, each once.
void ExpandPage(TextBuffer& page, const clsZNTService& service, const QString& simpleText,
                QStringList& runFiles);

// The two names of a page in one run.
struct RunNames {
    QString FinalDestinationFileName; // the page's name once the run ends
    QString TempFilename;             // its name beside the final one while the run lasts
};
// Built from the destination name: with versions the server update index is
// part of the final name (now.htm, index 3: now3.htm) and of the temporary
// name (now33.tmp); without, now.htm and now.tmp.
RunNames MakeRunNames(const QString& destinationFileName, qint32 useMultipleVersions,
                      qint16 updateIndex);

// The points of a page's processing that an output may log.
enum class PageStep {
    Processing,     // a template file is looked at; detail: its source
    Chosen,         // its page is regenerated in this run
    Loading,        // detail: the source
    LoadFailed,     // detail: error number " - " description
    RestoringTags,  // before the two passes that restore escaped tags
    Stamping,       // before the HTML update stamp
    Expanding,      // before the expansion
    GatheringFiles, // before the additional files go to AddToUploadFilesList
    Saving,         // detail: the private temporary file
    SaveFailed,     // detail: error number " - " description
    Deleting,       // the private temporary file is deleted; detail: its name
    DeleteFailed,   // detail: error number " - " description
};

// What a file or web output adds to the shared processing.
class Steps {
public:
    virtual ~Steps() = default;
    virtual qint32 Status() = 0;
    virtual void SetStatus(qint32 vNewValue) = 0;
    // Non-zero: the run's additional files go to AddToUploadFilesList.
    virtual qint32 CopiesAdditionalFiles() const = 0;
    virtual void AddToUploadFilesList(const QString& Filename, bool CheckPath) = 0;
    // A file the page names that was refused: nothing goes to its
    // destination, and what lies there stays while a page names it.
    virtual void AddToKeptFilesList(const QString& Filename) = 0;
    // The page of `file`, saved at savedPage, goes to file.TempFilename
    // (copied beside its destination, or uploaded). Sets the status on failure.
    virtual void PlacePage(clsFileParameters& file, const QString& savedPage) = 0;
    // True: the saved page is left in the private temporary folder.
    virtual bool KeepsSavedPages() const { return false; }
    // Called as a page passes each step (web outputs log them).
    virtual void Note(PageStep step, const QString& detail) {
        Q_UNUSED(step);
        Q_UNUSED(detail);
    }
};

struct RunResult {
    bool HadFiles = false;   // false: no template files (status 6, nothing done)
    bool PageChosen = false; // at least one page was chosen in this run
};

// Runs the pages of one update run in list order. runFiles is emptied first
// and gathers the additional files of every page. Sets the status 4 for
// every page whose source exists and 6 for a source problem. A template file
// without a destination name refuses the whole run: status 7 and a log line,
// no page chosen.
RunResult ProcessPages(FileParametersList& files, clsZNTService& service, TextBuffer* page,
                       Steps& output, QStringList& runFiles);

} // namespace PageProcessing
