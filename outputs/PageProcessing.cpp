#include "outputs/PageProcessing.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/Service.h"
#include "outputs/AdditionalFileLists.h"
#include "outputs/TemplateFileList.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/PathMap.h"
#include "platform/RegularFile.h"
#include "platform/TolvaneHome.h"
#include "platform/richtext/TextBuffer.h"
#include "sources/RichTextBuffer.h"
#include "sources/TemplateEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryFile>
#include <QVersionNumber>

#include <cerrno>
#include <cstring>

namespace PageProcessing {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Replaces `length` characters at `at` and leaves the caret after the new text.
void ReplaceAt(TextBuffer& page, qsizetype at, qsizetype length, const QString& text) {
    page.SetSelStart(at);
    page.SetSelLength(length);
    page.SetSelText(text);
}

// One pass of tag restoring: every escaped tag start found from the caret on
// becomes "<ZNT_", and the next escaped end after it becomes ">".
void RestorePass(TextBuffer& page, QStringView escapedStart, QStringView escapedEnd) {
    qsizetype at = page.Find(escapedStart, 0);
    while (at >= 0) {
        ReplaceAt(page, at, escapedStart.size(), QStringLiteral("<ZNT_"));
        const qsizetype end = page.Find(escapedEnd, at);
        if (end >= 0)
            ReplaceAt(page, end, escapedEnd.size(), QStringLiteral(">"));
        at = page.Find(escapedStart, page.SelStart());
    }
}

QString ProgramVersion() {
    const QVersionNumber version =
        QVersionNumber::fromString(QCoreApplication::applicationVersion());
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}

// Cuts a chunk before the first conditional section that does not close
// within it.
qsizetype CutBeforeOpenSection(QStringView chunk) {
    qsizetype at = chunk.indexOf(u"[(<ZNT", 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const qsizetype close = chunk.indexOf(u']', at);
        if (close < 0)
            return at;
        at = chunk.indexOf(u"[(<ZNT", close + 1, Qt::CaseInsensitive);
    }
    return chunk.size();
}

// Cuts a chunk before a tag that starts within its last 51 characters, and
// before the "[(" of a section that this tag opens.
qsizetype CutBeforeTailTag(QStringView chunk) {
    const qsizetype from = qMax<qsizetype>(0, chunk.size() - 51);
    const qsizetype at = chunk.indexOf(u"<ZNT", from, Qt::CaseInsensitive);
    if (at < 0)
        return chunk.size();
    if (at >= 2 && chunk.sliced(at - 2, 2) == u"[(")
        return at - 2;
    return at;
}

// "number - description" of a file's last error, for the output's log.
QString FileErrorText(const QFileDevice& file) {
    return QString::number(int(file.error())) + QStringLiteral(" - ") + file.errorString();
}

// Why a source that exists could not be loaded.
QString LoadErrorText(const QString& source) {
    const QString openError = QString::number(int(QFileDevice::OpenError)) + QStringLiteral(" - ");
    QFile file(source);
    switch (OpenRegularFile(file, QIODevice::ReadOnly)) {
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::Missing:
        return openError + QStringLiteral("the file is missing");
    case RegularFileOpen::NotRegular:
        return openError + QStringLiteral("not a regular file");
    case RegularFileOpen::Failed:
        return openError + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (file.size() > TextBuffer::MaxFileBytes)
        return QStringLiteral("0 - larger than %1 bytes").arg(TextBuffer::MaxFileBytes);
    return QStringLiteral("0 - the page buffer could not take the file");
}

// Saves the page into a new file in the private temporary folder, created
// exclusively; the file's name, or "" when it could not be written.
QString SavePage(const TextBuffer& page, Steps& output) {
    if (!TolvaneHome::ensure()) {
        output.Note(PageStep::SaveFailed,
                    QStringLiteral("0 - the private temporary folder cannot be made"));
        return QString();
    }
    const QString prefix = AppInfo::Title.toUpper().remove(QLatin1Char(' ')).left(3);
    QTemporaryFile file(TolvaneHome::tempDir() + QLatin1Char('/') + prefix +
                        QStringLiteral("XXXXXX.TMP"));
    file.setAutoRemove(false);
    if (!file.open()) {
        output.Note(PageStep::SaveFailed, FileErrorText(file));
        return QString();
    }
    output.Note(PageStep::Saving, file.fileName());
    const QByteArray bytes = Cp1252::encode(page.Text());
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        output.Note(PageStep::SaveFailed, FileErrorText(file));
        file.remove();
        return QString();
    }
    return file.fileName();
}

// Deletes the saved page; false when it stays.
bool DeleteSavedPage(const QString& saved, Steps& output) {
    output.Note(PageStep::Deleting, saved);
    QFile file(saved);
    if (file.remove())
        return true;
    output.Note(PageStep::DeleteFailed, FileErrorText(file));
    return false;
}

// One template file's steps in a run.
class PageRun {
public:
    PageRun(clsZNTService& service, TextBuffer* page, Steps& output, QStringList& runFiles)
        : m_service(service), m_page(page), m_output(output), m_runFiles(runFiles) {}

    bool PageChosen() const { return m_pageChosen; }

    void Process(clsFileParameters& file) {
        m_output.Note(PageStep::Processing, file.SourceFileName());
        const QString source = PathMap().toLocal(file.SourceFileName());
        const double length = file.SourceFileName().isEmpty() ? -1 : GetFileLength(source);
        if (length <= 0) {
            // Nothing to make from; what an earlier run left is not reused.
            file.UpdateMe = false;
            file.TempFilename.clear();
            if (length < 0)
                m_output.SetStatus(OutputStatusSourceFileProblem);
            return;
        }
        const bool due = PageIsDue(file, m_service);
        m_output.SetStatus(OutputStatusOK);
        file.UpdateMe = due;
        if (!due)
            return;
        m_pageChosen = true;
        m_output.Note(PageStep::Chosen, QString());
        m_output.Note(PageStep::Loading, file.SourceFileName());
        if (!m_page || !m_page->LoadFile(source, TextBuffer::PlainTextFile)) {
            m_output.Note(PageStep::LoadFailed,
                          m_page ? LoadErrorText(source)
                                 : QStringLiteral("0 - the output holds no page buffer"));
            m_output.SetStatus(OutputStatusSourceFileProblem);
            return;
        }
        MakePage(file);
        const QString saved = SavePage(*m_page, m_output);
        if (saved.isEmpty())
            m_output.SetStatus(OutputStatusSourceFileProblem);
        if (m_output.Status() == OutputStatusOK) {
            const RunNames names =
                MakeRunNames(file.DestinationFileName(), file.UseMultipleVersions,
                             m_service.LastUpdateOnServerIndex);
            file.FinalDestinationFileName = names.FinalDestinationFileName;
            file.TempFilename = names.TempFilename;
            m_output.PlacePage(file, saved);
        }
        if (!saved.isEmpty() && !m_output.KeepsSavedPages() && !DeleteSavedPage(saved, m_output))
            m_output.SetStatus(OutputStatusSourceFileProblem);
    }

private:
    void MakePage(const clsFileParameters& file) {
        m_output.Note(PageStep::RestoringTags, QString());
        RestoreEscapedTags(*m_page);
        m_output.Note(PageStep::Stamping, QString());
        InsertHtmlUpdateTags(*m_page, file.RefreshTagSeconds, file.AddNoCache);
        m_output.Note(PageStep::Expanding, QString());
        ExpandPage(*m_page, m_service, file.SimpleTextFormat, m_runFiles);
        if (m_output.CopiesAdditionalFiles() == 0)
            return;
        m_output.Note(PageStep::GatheringFiles, QString());
        for (const QString& entry : std::as_const(m_runFiles)) {
            const AdditionalFileCheck check = CheckAdditionalFile(PathMap().toLocal(entry));
            if (!check.Refusal.isEmpty())
                WriteLog(QStringLiteral("Additional file refused (") + check.Refusal +
                             QStringLiteral("): ") + entry,
                         -1);
            // A missing file (a share briefly down) is still named by the
            // page: it stays this run's file, so its published copy is kept,
            // and only a copy that is due fails. Another refused file is not
            // copied, but the page names its name all the same.
            if (check.Refusal.isEmpty() || check.Missing)
                m_output.AddToUploadFilesList(entry, true);
            else
                m_output.AddToKeptFilesList(entry);
        }
    }

    clsZNTService& m_service;
    TextBuffer* m_page;
    Steps& m_output;
    QStringList& m_runFiles;
    bool m_pageChosen = false;
};

} // namespace

TextBuffer* PageBufferOf(QObject* control) {
    auto* box = qobject_cast<RichTextBuffer*>(control);
    return box ? &box->Buffer() : nullptr;
}

bool PageIsDue(const clsFileParameters& file, const clsZNTService& service) {
    if (file.UseUpdateRules == 0)
        return true;
    ItemInfoPtr item;
    switch (file.UpdateRulesUsingItem) {
    case clsFileParameters::RulesItemCurrent:
        item = service.CurrentItem();
        break;
    case clsFileParameters::RulesItemNext:
        item = service.NextItem(1);
        break;
    case clsFileParameters::RulesItemPrevious:
        item = service.PreviousItem(1);
        break;
    case clsFileParameters::RulesItemComingSoon:
        item = service.ComingSoonItem();
        break;
    default:
        break;
    }
    if (!item)
        return true;
    if (item->ItemType != 0)
        return file.UpdateIfItemType(item->ItemType);
    // An item without a type: the rule "when there is no item to display".
    return file.UpdateRulesFlags == 0;
}

void RestoreEscapedTags(TextBuffer& page) {
    RestorePass(page, u"&lt;ZNT_", u"&gt;");
    RestorePass(page, u"%3cZNT_", u"%3e");
}

QStringList HtmlUpdateStampLines(const QDateTime& now, qint32 refreshSeconds, qint32 noCache) {
    QStringList lines;
    lines << QStringLiteral("<!-- ZNT last updated this file...") +
                 now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') +
                 QLocale().toString(now.date(), QLocale::LongFormat) + QStringLiteral(" -->");
    lines << QStringLiteral("<meta content=\"Tolvane ZNT %1\" name=\"RE-GENERATOR\">")
                 .arg(ProgramVersion());
    if (refreshSeconds > 0)
        lines << QStringLiteral("<meta HTTP-EQUIV=\"REFRESH\" CONTENT=\"%1\">").arg(refreshSeconds);
    if (noCache != 0) {
        lines << QStringLiteral("<meta http-equiv=\"pragma\" content=\"no-cache\">");
        lines << QStringLiteral("<meta http-equiv=\"Expires\" content=\"0\">");
    }
    lines << QStringLiteral("<!-- End of ZNT modifications -->");
    lines << QString();
    return lines;
}

void InsertHtmlUpdateTags(TextBuffer& page, qint32 refreshSeconds, qint32 noCache) {
    const qsizetype html = page.Find(u"<HTML", 0);
    if (html < 0)
        return;
    // The stamp follows the page's own line ends: CR LF or a lone LF.
    const QString text = page.Text();
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), html);
    if (lineFeed < 0)
        return;
    const bool crLf = lineFeed > html && text.at(lineFeed - 1) == QLatin1Char('\r');
    const QString lineEnd = crLf ? kCrLf : QStringLiteral("\n");
    const QStringList lines = HtmlUpdateStampLines(Clock::current().now(), refreshSeconds, noCache);
    ReplaceAt(page, lineFeed + 1, 0, lines.join(lineEnd) + lineEnd);
}

qsizetype ChunkLength(QStringView page, qsizetype start) {
    const qsizetype rest = page.size() - start;
    if (rest <= ChunkSize)
        return qMax<qsizetype>(rest, 0);
    QStringView chunk = page.sliced(start, ChunkSize);
    chunk = chunk.first(CutBeforeOpenSection(chunk));
    chunk = chunk.first(CutBeforeTailTag(chunk));
    // The tail cut may fall inside a section that closed before it.
    chunk = chunk.first(CutBeforeOpenSection(chunk));
    // A section or tag at the very start that no cut can keep whole: the rest
    // of the page goes at once, so that the expansion always moves on.
    return chunk.isEmpty() ? rest : chunk.size();
}

void ExpandPage(TextBuffer& page, const clsZNTService& service, const QString& simpleText,
                QStringList& runFiles) {
    qsizetype at = 0;
    while (at < page.Text().size()) {
        const QString text = page.Text();
        const qsizetype length = ChunkLength(text, at);
        const QString expanded =
            ExpandTemplate(text.mid(at, length), service, simpleText, runFiles, false);
        ReplaceAt(page, at, length, expanded);
        at += expanded.size();
    }
}

RunNames MakeRunNames(const QString& destinationFileName, qint32 useMultipleVersions,
                      qint16 updateIndex) {
    const QString version = useMultipleVersions != 0 ? QString::number(updateIndex) : QString();
    QString final = RemoveFileExtension(destinationFileName) + version;
    const QString namePart = GetFileNamePart(destinationFileName);
    const qsizetype dot = namePart.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < namePart.size() - 1)
        final += namePart.mid(dot);
    return {final, RemoveFileExtension(final) + version + QStringLiteral(".tmp")};
}

RunResult ProcessPages(FileParametersList& files, clsZNTService& service, TextBuffer* page,
                       Steps& output, QStringList& runFiles) {
    runFiles.clear();
    if (files.empty()) {
        output.SetStatus(OutputStatusSourceFileProblem);
        return {};
    }
    if (const clsFileParameters* unnamed = FirstWithoutDestination(files)) {
        // Its page would be left under a temporary name in the working
        // folder, and the additional files would follow it there.
        WriteLog(QStringLiteral("Update refused (no destination name): ") +
                     unnamed->SourceFileName(),
                 -1);
        output.SetStatus(OutputStatusDestFileProblem);
        for (const FileParametersPtr& file : files) {
            file->UpdateMe = false;
            file->TempFilename.clear();
        }
        return {true, false};
    }
    PageRun run(service, page, output, runFiles);
    for (const FileParametersPtr& file : files)
        run.Process(*file);
    return {true, run.PageChosen()};
}

} // namespace PageProcessing
