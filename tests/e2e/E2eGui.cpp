/*
 * Works a running znt from outside by sending text commands over a local socket and reading one
 * reply line for each. Do carries a single exchange; the other commands build on it and use
 * WaitUntil where a window or message box needs time to come or go. AddTo has to shape the
 * environment before the program starts, and Connect has to succeed before the first command. A
 * change to an output is split into BeginChange and ConfirmChange, which meet through the window
 * title or box text alone.
 */
#include "E2eGui.h"

#include "E2eHarness.h"

#include <QFileInfo>

namespace e2e {

namespace {

constexpr int kReplyLimitMs = 10000;
// The bound on a dialog's coming up or going.
constexpr int kWindowMs = 10000;
const QString kSettingsTitle = QStringLiteral("Service Settings");

// With no dialogWord the grid's word serves for both: "Web" gives "Web Output Properties".
QString DialogOf(const QString& gridWord, const QString& dialogWord) {
    return (dialogWord.isEmpty() ? gridWord : dialogWord) + QStringLiteral(" Output Properties");
}

// The loader takes the libraries in the order listed, so the position in this list matters.
QString PreloadList() {
    QStringList libraries;
    // A sanitizer build's runtime must come before any other library.
    const QString first = QStringLiteral(ZNT_E2E_PRELOAD_FIRST);
    // An empty or bare name is left out; just an absolute path to an existing file is put in
    // front.
    if (QFileInfo(first).isAbsolute() && QFileInfo::exists(first))
        libraries << first;
    libraries << QStringLiteral(ZNT_E2E_DRIVER_PATH);
    return libraries.join(QLatin1Char(':'));
}

} // namespace

void Gui::AddTo(QProcessEnvironment& environment) const {
    // Replaces an LD_PRELOAD that the environment may already have.
    environment.insert(QStringLiteral("LD_PRELOAD"), PreloadList());
    environment.insert(QStringLiteral("ZNT_E2E_DRIVER"), m_socketPath);
}

bool Gui::Connect() {
    return WaitUntil([&] {
        // Drops what a failed attempt left behind, as a socket that is not back in its unconnected
        // state refuses a new connect.
        m_socket.abort();
        m_socket.connectToServer(m_socketPath);
        return m_socket.waitForConnected(500);
    });
}

QString Gui::Do(const QStringList& words) {
    // Tabs part the words and a newline ends the command, so no word may contain either: "menu"
    // and "Edit" go out as "menu", tab, "Edit", newline.
    m_socket.write(words.join(QLatin1Char('\t')).toUtf8() + '\n');
    m_socket.flush();
    // A program that has ended answers no more: its reply is not waited for.
    const auto replied = [&] {
        return m_socket.canReadLine() || m_socket.state() != QLocalSocket::ConnectedState;
    };
    // The wait also ends when the connection drops, so the second test tells a reply from a lost
    // program. A full line that came in before the drop is still read.
    if (!WaitUntil(replied, kReplyLimitMs) || !m_socket.canReadLine())
        return QString();
    return QString::fromUtf8(m_socket.readLine()).trimmed();
}

bool Gui::Ok(const QStringList& words) {
    const QString reply = Do(words);
    // Set on success too, so Error() has a meaning just after a call that returned false.
    m_error = words.join(QLatin1Char(' ')) + QStringLiteral(": ") +
              (reply.isEmpty() ? QStringLiteral("no reply") : reply);
    // Needs the bare word: a reply that carries data after "ok" and a tab counts as false here and
    // has to be read through Do.
    return reply == QLatin1String("ok");
}

QString Gui::Answer(const QString& button, int limitMs) {
    QString reply;
    // "none" means that no box is up yet and the question is put again. Other replies end the
    // wait, including the empty one from a program that has ended.
    WaitUntil(
        [&] {
            reply = Do({QStringLiteral("answer"), button});
            return reply != QLatin1String("none");
        },
        limitMs);
    m_error = QStringLiteral("answer ") + button + QStringLiteral(": ") + reply;
    // Drops "ok" and the tab, three characters, and leaves the text of the box.
    return reply.startsWith(QLatin1String("ok\t")) ? reply.mid(3) : QString();
}

bool Gui::BoxWithin(const QString& text, int limitMs) {
    QString reply;
    if (WaitUntil(
            [&] {
                reply = Do({QStringLiteral("box")});
                return reply.startsWith(QLatin1String("ok\t") + text);
            },
            limitMs))
        return true;
    m_error = QStringLiteral("no box \"") + text + QStringLiteral("\": ") + reply;
    return false;
}

bool Gui::HasWindow(const QString& title) {
    const QString reply = Do({QStringLiteral("windows")});
    // The entries after "ok" and a tab are parted by bars, with the title behind a colon. The
    // filter looks for the title inside an entry, so a longer title that begins with the same
    // words matches too.
    return reply.mid(3).split(QLatin1Char('|')).filter(QLatin1Char(':') + title).size() > 0;
}

bool Gui::OkWithin(const QStringList& words, int limitMs) {
    // Stops at the first "ok", so a click that was accepted is not sent twice.
    return WaitUntil([&] { return Ok(words); }, limitMs);
}

bool Gui::GoneWithin(const QString& title, int limitMs) {
    if (WaitUntil([&] { return !HasWindow(title); }, limitMs))
        return true;
    m_error = title + QStringLiteral(" is still open");
    return false;
}

bool Gui::BeginChange(const QString& service, OutputChange change, const QString& gridWord,
                      const QString& dialogWord) {
    // The steps are chained with &&, so the first that fails ends the sequence and no later
    // command goes to the wrong window.
    bool begun = false;
    switch (change) {
    case OutputChange::SettingsOk:
        begun = Ok({QStringLiteral("activate"), service}) &&
                Ok({QStringLiteral("menu"), QStringLiteral("Service Properties")}) &&
                WaitUntil([&] { return HasWindow(kSettingsTitle); }, kWindowMs);
        break;
    case OutputChange::EditOk:
        begun = Ok({QStringLiteral("select"), service, gridWord, QStringLiteral("1")}) &&
                Ok({QStringLiteral("menu"), QStringLiteral("Edit")}) &&
                WaitUntil([&] { return HasWindow(DialogOf(gridWord, dialogWord)); }, kWindowMs);
        break;
    // Waits for the question without answering it; it stays up until ConfirmChange gives Yes.
    case OutputChange::DeleteBefore:
        begun = Ok({QStringLiteral("select"), service, gridWord, QStringLiteral("1")}) &&
                Ok({QStringLiteral("menu"), QStringLiteral("Delete")}) &&
                BoxWithin(QStringLiteral("Do you want to delete this"), kWindowMs);
        break;
    }
    // A message box that is up often explains why a step failed, so its text is added to the
    // error.
    if (!begun)
        m_error += QStringLiteral("; message box: ") + Do({QStringLiteral("box")});
    return begun;
}

// Takes the same change and words as BeginChange, since it finds the dialog again by its title.
bool Gui::ConfirmChange(OutputChange change, const QString& gridWord, const QString& dialogWord) {
    bool confirmed = false;
    switch (change) {
    case OutputChange::SettingsOk:
        // An accepted click is not enough: the dialog may stay open after OK, so the window must
        // also be seen to go.
        confirmed =
            OkWithin({QStringLiteral("click"), kSettingsTitle, QStringLiteral("OK")}, kWindowMs) &&
            GoneWithin(kSettingsTitle, kWindowMs);
        break;
    case OutputChange::EditOk:
        confirmed = OkWithin({QStringLiteral("click"), DialogOf(gridWord, dialogWord),
                              QStringLiteral("OK")},
                             kWindowMs) &&
                    GoneWithin(DialogOf(gridWord, dialogWord), kWindowMs);
        break;
    case OutputChange::DeleteBefore:
        // Answer returns the text of the box it answered, which shows whether Yes went to the
        // delete question or to some other box.
        confirmed =
            Answer(QStringLiteral("Yes")).startsWith(QStringLiteral("Do you want to delete this"));
        break;
    }
    if (!confirmed)
        m_error += QStringLiteral("; message box: ") + Do({QStringLiteral("box")});
    return confirmed;
}

} // namespace e2e
