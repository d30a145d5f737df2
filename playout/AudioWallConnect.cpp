// Connecting the audio wall: finding each part's folder, then opening its
// list file, creating it when missing and filling it up when short.
#include "playout/CartStore.h"

#include "core/AppInfo.h"
#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/ProgramLog.h"
#include "platform/Prompter.h"
#include "playout/CartListFiles.h"
#include "playout/PlayoutPath.h"
#include "playout/PlayoutText.h"

#include <QFileInfo>

namespace {

int LastPart() {
    return GetCartPart(NoCarts);
}

void SetStateForFolder(const QString& directory, qint32 state) {
    for (int p = 1; p <= LastPart() && p <= CartPartCount; ++p) {
        if (CartPart[p].Directory == directory)
            CartPart[p].State = state;
    }
}

// Names the list files; gives the number of unset folders. A list opened
// under another path is closed: the part has moved.
int CountUnsetParts(int first, int last) {
    int missing = 0;
    for (int p = first; p <= last; ++p) {
        CartPartEntry& entry = CartPart[p];
        if (TrimBlanks(entry.Directory).isEmpty()) {
            ++missing;
        } else {
            if (entry.ListFileName.isEmpty())
                entry.ListFileName = QStringLiteral("Carts%1.lst").arg(p);
            const QString path = entry.Directory + QLatin1Char('\\') + entry.ListFileName;
            if (path != entry.ListFilePath)
                CloseCartPartList(p);
            entry.ListFilePath = path;
        }
        entry.State = 0;
    }
    return missing;
}

void FindPartFolder(int p, bool silent) {
    const CartPartEntry& entry = CartPart[p];
    if (DirectoryExists(PlayoutLocalPath(entry.Directory))) {
        SetStateForFolder(entry.Directory, 1);
        return;
    }
    if (!silent) {
        ReportError(QStringLiteral("connecting part(s) of the Audio Wall because the directory: "
                                   "\n\n\"") +
                        TrimBlanks(entry.Directory) + QStringLiteral("\"\n\n could not be found"),
                    0, false);
    }
    SetStateForFolder(entry.Directory, 2);
}

enum class CreateChoice { Go, Skip, Cancel };

// Whether to open (and so create) a missing list file. Something that is no
// regular file counts as missing: a named pipe is never opened (it would
// block), and creating the list in its place fails.
CreateChoice AskToCreate(int p, const QString& localList, bool silent) {
    CartPartEntry& entry = CartPart[p];
    if (QFileInfo(localList).isFile())
        return CreateChoice::Go;
    if (silent)
        return entry.CreateDeclined ? CreateChoice::Skip : CreateChoice::Go;
    const PromptAnswer answer = Prompter::current().message(
        QStringLiteral("Part %1 of the AudioWall has not been found.\nDo you wish to create it in "
                       ":\n")
                .arg(p) +
            entry.ListFilePath,
        PromptIcon::Question, PromptButtons::YesNoCancel, AppInfo::Title);
    entry.CreateDeclined = answer != PromptAnswer::Yes;
    if (answer == PromptAnswer::Cancel)
        return CreateChoice::Cancel;
    return entry.CreateDeclined ? CreateChoice::Skip : CreateChoice::Go;
}

// A list that cannot be opened or filled up fails nothing at once: the part
// stays connected, its carts read blank, and its first lookup that cannot
// read a record marks it failed; the next lookup tries the list again. No
// box is raised: a list that the station's user may not read, a share that
// refuses it or an I/O error must not hold an unattended start. A connect
// that is not silent logs why whatever the log level; a lookup's connect
// only in a debug log.
void LogFailure(int p, const QString& what, qint32 error, bool silent) {
    const QString line = QStringLiteral("AudioWall list file ") + CartPart[p].ListFilePath +
                         QStringLiteral(": ") + what + QStringLiteral(" failed, error ") +
                         QString::number(error);
    if (silent)
        WriteLog(line, -1);
    else
        WriteLogAlways(line);
}

// Writes blank records up to the expected count; 0 or an error number.
// The list file stays open for reading only: the blanks are written through
// a handle of their own.
qint32 FillUp(int p, const QString& localList) {
    const CartPartEntry& entry = CartPart[p];
    const qint64 expected =
        p == LastPart() ? NoCarts - qint64(p - 1) * CartsPerPart : qint64(CartsPerPart);
    const double records = double(CartListFiles::length(entry.FileNumber)) / CartListRecord::Size;
    if (records >= expected)
        return 0;
    const qint32 error = CartListFiles::fillRecordsOf(localList, RoundToLong(records + 1), expected,
                                                      BlankListRecord.toBytes());
    return error != 0 ? error : -1; // written: reopen
}

// Opens one part's list and fills it up when short.
void OpenListFile(int p, const QString& localList, bool silent) {
    CartPartEntry& entry = CartPart[p];
    entry.IsOpen = false;
    entry.State = 1;
    if (const qint32 error = CartListFiles::open(localList, entry.FileNumber)) {
        LogFailure(p, QStringLiteral("opening"), error, silent);
        return;
    }
    entry.IsOpen = true;
    const qint32 filled = FillUp(p, localList);
    if (filled > 0) {
        // A short list on a read-only share: the part stays connected for
        // the records it holds; carts beyond its end read blank.
        LogFailure(p, QStringLiteral("filling up"), filled, silent);
    } else if (filled < 0) {
        if (const qint32 error = CartListFiles::open(localList, entry.FileNumber)) {
            entry.IsOpen = false;
            LogFailure(p, QStringLiteral("opening"), error, silent);
        }
    }
}

// Marks the parts of a connect that may ask as waiting for their question,
// and clears each when its turn is over, however the connect ends. A silent
// connect (a lookup's, perhaps while another connect's question is up)
// leaves the marks alone.
class QuestionTurns {
public:
    QuestionTurns(int first, int last, bool silent)
        : m_first(first), m_last(silent ? first - 1 : last) {
        for (int p = m_first; p <= m_last; ++p)
            CartPart[p].AwaitingQuestion = true;
    }
    ~QuestionTurns() {
        for (int p = m_first; p <= m_last; ++p)
            CartPart[p].AwaitingQuestion = false;
    }
    QuestionTurns(const QuestionTurns&) = delete;
    QuestionTurns& operator=(const QuestionTurns&) = delete;
    void done(int p) const {
        if (p >= m_first && p <= m_last)
            CartPart[p].AwaitingQuestion = false;
    }

private:
    int m_first;
    int m_last;
};

// A number of carts no audio wall has: filling the lists up to it could
// write hundreds of gigabytes into the playout system's cart folder. Every
// list is left as it is, closed, and each part counts as failed.
void RefuseCartCount(bool silent) {
    for (int p = 1; p <= CartPartCount; ++p) {
        CloseCartPartList(p);
        CartPart[p].State = 2;
    }
    if (!silent) {
        WriteLogAlways(QStringLiteral("Audio Wall not connected: NoCarts=%1 in Audwall.ini is not "
                                      "from 1 to %2")
                           .arg(NoCarts)
                           .arg(MaxCarts));
    }
}

} // namespace

bool CartCountUsable() {
    return NoCarts >= 1 && NoCarts <= MaxCarts;
}

void CloseCartPartList(int part) {
    CartPartEntry& entry = CartPart[part];
    CartListFiles::close(entry.FileNumber);
    entry.IsOpen = false;
}

bool ConnectAudioWall(int part, bool silent) {
    InitialiseCartGlobals();
    if (!CartCountUsable()) {
        RefuseCartCount(silent);
        return true;
    }
    const int first = part != 0 ? part : 1;
    const int last = part != 0 ? part : LastPart();
    if (first < 1 || last > CartPartCount)
        return true;

    const int missing = CountUnsetParts(first, last);
    if (missing > 0) {
        if (!silent) {
            Prompter::current().message(
                QString::number(missing) +
                    QStringLiteral(" locations of the AudioWall have not been set : Please check "
                                   "your configuration."),
                PromptIcon::Exclamation, PromptButtons::Ok, AppInfo::Title);
        }
        return true;
    }

    const QuestionTurns turns(first, last, silent);
    for (int p = first; p <= last; ++p) {
        if (CartPart[p].State == 0)
            FindPartFolder(p, silent);
        if (CartPart[p].State != 1) {
            turns.done(p);
            continue;
        }
        const QString localList = PlayoutLocalPath(CartPart[p].ListFilePath);
        const CreateChoice choice = AskToCreate(p, localList, silent);
        if (choice != CreateChoice::Go) {
            // Not to be created: no list read before stays in its place.
            CloseCartPartList(p);
            if (choice == CreateChoice::Cancel)
                return true;
        } else {
            OpenListFile(p, localList, silent);
        }
        turns.done(p);
    }

    if (part > 0)
        return CartPart[part].State != 1;
    for (int p = 1; p <= LastPart() && p <= CartPartCount; ++p) {
        if (CartPart[p].State == 1)
            return false;
    }
    return true;
}
