/*
 * Runs clsZNTDABOutput against servers on this machine: a real one on its own thread, a scripted
 * peer that stays silent, and a peer that closes what it accepts. Each test builds a DabFixture,
 * sets the server's port before StartOutput, sets a current item and lets one update run connect,
 * log on and send. Results are read from the texts the server received, the program log, the
 * output's status and the send log. Client and output work from the test's event loop, so tests
 * wait with loops that keep it running.
 */
#include "DabTestSupport.h"
#include "LoopGapMeter.h"
#include "TestInstallation.h"

#include "core/FileHelpers.h"
#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/DABOutput.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using DabTest::kHost;
using DabTest::kTimeoutMs;
using DabTest::ServerThread;

namespace {

const QString kService = QStringLiteral("Radio1");
const QString kPassword = QStringLiteral("s3cret-Pass");
// The send log carries the date in its file name and date and time in its lines, so a fixed clock
// makes both predictable.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0, 5));
// The "Service3" in the key has to match the service number that the fixture and the settings
// tests use.
const QString kKey = QStringLiteral("Software\\Tolvane\\ZNT\\Service3\\DAB");

// A DAB output of service 3 with its client control, relayed as the service
// window does; the program log writes every line; the clock stands still.
class DabFixture : public TestInstallation {
public:
    DabFixture() : TestInstallation(kNow) {
        service = std::make_unique<clsZNTService>(m_factory);
        service->SetServiceNumber(3);
        service->LoggingPath = LogFolder();
        auto made = std::make_shared<clsZNTDABOutput>();
        // A plain pointer beside the service's shared one: it is valid only while the service
        // keeps this output, so a test that replaces the output must set it anew.
        output = made.get();
        output->ServerName = kHost;
        output->ServiceName = kService;
        output->ServicePassword = kPassword;
        output->SimpleTextFormat = QStringLiteral("<ZNT_NOW_ITEMNAME>");
        service->AddDABOutput(made);
        // The relay reads the output member when the signal comes, not now, so after a replacement
        // on the same control the new output is the one that logs on.
        QObject::connect(&client, &DabClientControl::Connected,
                         [this] { output->LoginToLumacast(); });
    }
    // Members go in reverse order, which would end m_factory before the service built on it.
    // Closing the service here puts it first, while the client control still exists as well.
    ~DabFixture() { service.reset(); }
    DabFixture(const DabFixture&) = delete;
    DabFixture& operator=(const DabFixture&) = delete;

    QString LogFolder() const { return Path(QStringLiteral("sendlogs")); }

    void SetCurrent(const QString& name) {
        clsZNTItemInfo item;
        item.ItemName = name;
        service->SetCurrentItem(item);
    }
    // One update run of the DAB outputs, to its end.
    void Update() {
        // This call only starts the run. Sending() turns false at its end, and the wait below
        // keeps the event loop going, which the connection and the log-on need.
        service->UpdateOutputType(OutputTypeDAB);
        QVERIFY(QTest::qWaitFor([this] { return !service->Sending(); }, 4 * kTimeoutMs));
    }

    QString Status() {
        qint32 colour = 0;
        return output->GetStatusString(colour);
    }
    QByteArray SendLog() const {
        // The path is made of the service number in two digits, the date, the output kind, and the
        // DAB service name with its host.
        QFile file(QDir(LogFolder())
                       .filePath(QStringLiteral("Service 03/2026-03-14-DAB-Radio1(") + kHost +
                                 QStringLiteral(").log")));
        // The marker tells a log that was never written from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The expected bytes of one entry: short date in the machine's locale, the time of kNow, the
    // text and CR LF.
    static QByteArray SendLogLine(const QString& text) {
        return (QLocale().toString(kNow.date(), QLocale::ShortFormat) +
                QStringLiteral(" 12:00:05 ") + text + QStringLiteral("\r\n"))
            .toLatin1();
    }

    DabClientControl client;
    std::unique_ptr<clsZNTService> service;
    clsZNTDABOutput* output = nullptr;

private:
    OutputFactory m_factory;
};

// Joins copies of a piece, so the ten digits 20 times make the 200 characters used for the length
// limits.
QString Repeat(const QString& piece, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A peer on 127.0.0.1:`port`, on a thread of its own, that holds every
// connection it takes without a word (while holding) or closes it at once
// (once released: what it holds goes too); with `reset` it closes with a
// reset instead of an orderly close.
class ClosingPeer {
public:
    // m_listening is settled before the thread starts, so both threads may read it without a lock.
    // SO_REUSEADDR allows binding to the port the real server has just left, even if old
    // connections on it still linger. If bind or listen fails, Serve returns at once and
    // Listening() tells the test.
    ClosingPeer(quint16 port, bool reset, bool holding) : m_reset(reset), m_holding(holding) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening =
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 8) == 0;
        m_thread = std::thread([this] { Serve(); });
    }
    ~ClosingPeer() { Stop(); }
    ClosingPeer(const ClosingPeer&) = delete;
    ClosingPeer& operator=(const ClosingPeer&) = delete;

    bool Listening() const { return m_listening; }
    int Taken() const { return m_taken; }
    // Flag and list change under one lock, and Serve decides under the same lock, so no connection
    // can be added to the list after it was emptied here.
    void Release() {
        const std::lock_guard lock(m_mutex);
        m_holding = false;
        // Taking the list out leaves it empty, so the Release within Stop doesn't close a
        // descriptor a second time.
        for (const int held : std::exchange(m_held, {}))
            Close(held);
    }
    // Stops listening: the port is free for a real server.
    void Stop() {
        // The thread is joined before the listener closes; otherwise it could still poll or accept
        // on a descriptor number that no longer belongs to it.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        Release();
        if (m_listener >= 0)
            ::close(m_listener);
        // Stop runs again from the destructor; the -1 makes it skip the close then.
        m_listener = -1;
    }

private:
    void Serve() {
        while (m_listening && !m_stop) {
            pollfd listener{m_listener, POLLIN, 0};
            // Waiting 20 ms at a time lets the loop notice m_stop; a plain accept would block
            // until another client came.
            if (::poll(&listener, 1, 20) <= 0)
                continue;
            const int taken = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken < 0)
                continue;
            // Counted whether the connection is then held or closed, so a test can prove that the
            // peer was reached at all.
            ++m_taken;
            const std::lock_guard lock(m_mutex);
            if (m_holding)
                m_held.push_back(taken);
            else
                Close(taken);
        }
    }
    void Close(int descriptor) const {
        if (m_reset) {
            // Lingering switched on with a time of 0 makes close() drop the connection with a
            // reset, where it would otherwise end in order.
            const linger now{1, 0};
            ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        ::close(descriptor);
    }

    int m_listener = -1;
    bool m_listening = false;
    const bool m_reset;
    // m_holding and m_held are shared between the test and the serving thread and are guarded by
    // m_mutex; the stop flag and the counter are atomic instead.
    bool m_holding;
    std::vector<int> m_held;
    std::mutex m_mutex;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_taken = 0;
    std::thread m_thread;
};

} // namespace

class TestDabOutput : public QObject {
    Q_OBJECT

private slots:
    void logOnWithThePassword_data();
    void logOnWithThePassword();
    void dlsTextArrivesWhole_data();
    void dlsTextArrivesWhole();
    void sendLogOnlyWithALoggingPath();
    void sendLogFolderThatCannotBeMadeHoldsNoSend();
    void serverThatNeverAnswersLogOn();
    void restartedServerIsReconnectedOnTheNextUpdate();
    void serverThatClosedAtOnceIsLoggedOnOnceItServes_data();
    void serverThatClosedAtOnceIsLoggedOnOnceItServes();
    void idleConnectionIsKeptAlivePastTheTimeOut();
    void startOutputKeepsOrReplacesTheConnection();
    void controlLetGoOfDuringTheLogOnWait_data();
    void controlLetGoOfDuringTheLogOnWait();
    void stopOutputClosesAndReleases();
    void replacementOfALoggedOnOutputSendsTheCurrentText();
    void settingsStoredAndReadBack();
    void storedValuesReadAsTheKindExpects_data();
    void storedValuesReadAsTheKindExpects();
};

void TestDabOutput::logOnWithThePassword_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedOn");
    QTest::newRow("right password") << kPassword << true;
    QTest::newRow("wrong password") << QStringLiteral("wrong-Pass") << false;
    // The server compares letter case, so the right password in capitals is refused.
    QTest::newRow("password in the wrong letter case") << kPassword.toUpper() << false;
}

void TestDabOutput::logOnWithThePassword() {
    QFETCH(QString, password);
    QFETCH(bool, loggedOn);

    // Declared before the fixture, so the station outlives the client that is connected to it.
    ServerThread station(kService, kPassword);
    DabFixture f;
    f.output->ServerPort = station.port();
    f.output->ServicePassword = password;
    QVERIFY(f.output->StartOutput(&f.client));
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();

    const QStringList log = f.LogLines();
    // Logged in all rows: the connection is made before the password is judged, so a refusal shows
    // only in what follows.
    QVERIFY(log.contains(QStringLiteral("Connected OK")));
    if (loggedOn) {
        QVERIFY(log.contains(QStringLiteral("Connection is logged on")));
        QCOMPARE(f.Status(), QStringLiteral("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{QStringLiteral("Song A")},
                                  kTimeoutMs);
    } else {
        QVERIFY(log.contains(QStringLiteral("Exit as not logged on")));
        qint32 colour = 0;
        QCOMPARE(f.output->GetStatusString(colour), QStringLiteral("Error"));
        QCOMPARE(colour, StatusColorRed);
        // Gives a text sent in spite of the refusal time to arrive before the list is found empty.
        QTest::qWait(50);
        QCOMPARE(station.texts(), QStringList());
        // The send log records texts that went out, so a refused log-on doesn't even create the
        // file.
        QCOMPARE(f.SendLog(), QByteArray("<missing>"));
    }
    // Neither the password nor its upper-case form reaches the program log.
    QVERIFY(!f.ProgramLog().contains(password.toLatin1()));
    QVERIFY(!f.ProgramLog().toUpper().contains(kPassword.toUpper().toLatin1()));
}

void TestDabOutput::dlsTextArrivesWhole_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("alternates");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged"); // in the send log, after date and time

    const QString long200 = Repeat(QStringLiteral("0123456789"), 20);
    QTest::newRow("cut to the initial 128") << long200 << ""
                                            << "" << 128 << long200.left(128) << long200.left(128);
    // A limit of 0 means no limit, not an empty text.
    QTest::newRow("no limit") << long200 << ""
                              << "" << 0 << long200 << long200;
    // The limit covers both parts: of 10 characters " *" takes 2, which leaves 8 for "Hello Wo".
    QTest::newRow("cut includes the appended characters") << "Hello World"
                                                          << ""
                                                          << " *" << 10 << "Hello Wo *"
                                                          << "Hello Wo *";
    // Both breaks go without a blank in their place, so "Now:" and the item name stand side by
    // side.
    QTest::newRow("line breaks of the simple text removed") << "Now:\r\n<ZNT_NOW_ITEMNAME>\r\n"
                                                            << ""
                                                            << "" << 128 << "Now:Song A"
                                                            << "Now:Song A";
    // The item has a name but no artists, so the simple text comes out empty and the alternate
    // string is sent. Its break reaches the server as it is, while the send log writes {0D}{0A} to
    // keep the entry on one line.
    QTest::newRow("line breaks of an alternate string kept") << "<ZNT_NOW_ARTISTS>"
                                                             << "On air\r\n<ZNT_NOW_ITEMNAME>"
                                                             << "" << 128 << "On air\r\nSong A"
                                                             << "On air{0D}{0A}Song A";
    // The opening brace is escaped too, as {7B}. A text that really contains "{0D}" is logged as
    // "{7B}0D}" and can't be mistaken for an escaped CR. The closing brace, comma, bar and quotes
    // stay as they are.
    QTest::newRow("only what breaks a line escaped in the send log")
        << "Coming soon, A|B&C \"D\" {E} {0D}\x7F"
        << ""
        << "" << 128 << "Coming soon, A|B&C \"D\" {E} {0D}\x7F"
        << "Coming soon, A|B&C \"D\" {7B}E} {7B}0D}{7F}";
}

void TestDabOutput::dlsTextArrivesWhole() {
    QFETCH(QString, format);
    QFETCH(QString, alternates);
    QFETCH(QString, appended);
    QFETCH(int, maxChars);
    QFETCH(QString, expected);
    QFETCH(QString, logged);

    ServerThread station(kService, kPassword);
    DabFixture f;
    f.output->ServerPort = station.port();
    f.output->SimpleTextFormat = format;
    f.output->AlternateStrings = alternates;
    f.output->AppendCharsFormat = appended;
    f.output->MaxNumberChars = qint16(maxChars);
    f.output->StartOutput(&f.client);
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    // The server takes the text on its own thread, a little after the run has ended, so the
    // comparison is retried until it holds or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{expected}, kTimeoutMs);
    QCOMPARE(f.SendLog(), DabFixture::SendLogLine(logged));
}

void TestDabOutput::sendLogOnlyWithALoggingPath() {
    ServerThread station(kService, kPassword);
    DabFixture f;
    // Cleared before the run, as the fixture sets a path for all tests. An empty path means that
    // not even the folder is made.
    f.service->LoggingPath.clear();
    f.output->ServerPort = station.port();
    f.output->StartOutput(&f.client);
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{QStringLiteral("Song A")}, kTimeoutMs);
    QVERIFY(!QFileInfo::exists(f.LogFolder()));
}

// The send-log folder cannot be made: each update's text goes out at once
// while one box says so.
void TestDabOutput::sendLogFolderThatCannotBeMadeHoldsNoSend() {
    ServerThread station(kService, kPassword);
    DabFixture f;
    QFile blocker(f.Path(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where a parent folder would have to be, so making the folder fails
    // whatever rights the tests run with.
    f.service->LoggingPath = blocker.fileName() + QStringLiteral("/logs");
    f.output->ServerPort = station.port();
    f.output->StartOutput(&f.client);
    for (const QString& item : {QStringLiteral("Song A"), QStringLiteral("Song B")}) {
        f.SetCurrent(item);
        f.Update();
    }
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), (QStringList{"Song A", "Song B"}), kTimeoutMs);
    QVERIFY(f.prompter.messages.isEmpty());
    // Both updates meet the same failure, but only one notice may come of it.
    QCOMPARE(f.prompter.notices.size(), 1);
    QVERIFY(f.prompter.notices.first().text.startsWith(QStringLiteral(
        "There was a problem While Attempting to Create Directories on Destination Drive.")));
}

void TestDabOutput::serverThatNeverAnswersLogOn() {
    DabTest::ScriptedPeer silent; // takes the connection, answers nothing
    QVERIFY(silent.listen());
    DabFixture f;
    f.output->ServerPort = silent.port();
    f.output->StartOutput(&f.client);
    f.SetCurrent(QStringLiteral("Song A"));
    // Measures how long the event loop goes without a turn. The log-on waits last 3 s each, so a
    // gap under a second shows that they don't block the loop.
    LoopGapMeter meter;
    meter.start();
    f.Update(); // returns after its waits, which let the event loop run
    QVERIFY2(meter.stopAndReport("run") < 1000, "the event loop was held while the output waited");
    // The silent peer (served by this thread) got the log-on during the wait.
    QVERIFY(silent.received.startsWith("LOGON 1 "));
    const QStringList log = f.LogLines();
    QVERIFY(log.contains(QStringLiteral("Connection is connected")));
    // Two waits in the one run go unanswered, and each writes its line.
    QCOMPARE(log.count(QStringLiteral("no answer to the log-on from the DAB server within 3 s")),
             2);
    QVERIFY(log.contains(QStringLiteral("Connection is logging on")));
    QVERIFY(log.contains(QStringLiteral("Exit as not logged on")));
    QVERIFY(!log.contains(QStringLiteral("Connection is logged on")));
    // Silence is not a refusal: the status stays at logging on and doesn't become the "Error" of a
    // wrong password.
    QCOMPARE(f.Status(), QStringLiteral("Logging On"));
    QVERIFY(!log.join('\n').contains(QStringLiteral("Sending DLS")));
    QCOMPARE(f.SendLog(), QByteArray("<missing>"));
    QTRY_VERIFY_WITH_TIMEOUT(silent.received.startsWith("LOGON 1 "), kTimeoutMs);
    QVERIFY(!silent.received.contains("DLS"));
}

void TestDabOutput::restartedServerIsReconnectedOnTheNextUpdate() {
    ServerThread station(kService, kPassword);
    DabFixture f;
    f.output->ServerPort = station.port();
    f.output->StartOutput(&f.client);
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{QStringLiteral("Song A")}, kTimeoutMs);

    // The client has to notice the loss, state 0, before the server returns, so that the next
    // update starts from a closed connection.
    station.stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.client.ConnectionState(), 0, kTimeoutMs);
    QCOMPARE(f.Status(), QStringLiteral("Off"));
    station.start();

    // Empties the log so that the "logged on" line of the first run can't satisfy the checks
    // below.
    f.ClearLog();
    f.SetCurrent(QStringLiteral("Song B"));
    f.Update();
    const QStringList log = f.LogLines();
    QVERIFY(log.contains(QStringLiteral("Connection is closed")));
    QVERIFY(log.contains(QStringLiteral("Connection is logged on")));
    // The station keeps its received texts across the restart, so the list holds the first one
    // too, and a repeated "Song A" would fail here.
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(),
                              (QStringList{QStringLiteral("Song A"), QStringLiteral("Song B")}),
                              kTimeoutMs);
    QCOMPARE(f.Status(), QStringLiteral("OK"));
}

void TestDabOutput::serverThatClosedAtOnceIsLoggedOnOnceItServes_data() {
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("stalledFirst");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("closedRuns");
    QTest::newRow("closed at once, one run") << false << false << false << 1;
    QTest::newRow("closed at once, three runs") << false << false << false << 3;
    QTest::newRow("reset at once, three runs") << true << false << false << 3;
    // Here the peer first holds the connection unanswered through one whole run and then closes
    // it, before the two closed runs begin.
    QTest::newRow("stalled, then released") << false << true << false << 2;
    QTest::newRow("edited while released") << false << true << true << 2;
    QTest::newRow("edited while released, reset") << true << true << true << 2;
}

// A server that closes every connection at once (stalled and released, or
// restarting), then serves again: the next update logs on and sends.
void TestDabOutput::serverThatClosedAtOnceIsLoggedOnOnceItServes() {
    QFETCH(bool, reset);
    QFETCH(bool, stalledFirst);
    QFETCH(bool, edited);
    QFETCH(int, closedRuns);

    ServerThread station(kService, kPassword);
    // The real server picks the port and then gives it up, so the peer can stand in its place and
    // the station can later return to an address the output already knows.
    const auto port = quint16(station.port());
    station.stop();
    ClosingPeer peer(port, reset, stalledFirst);
    QVERIFY(peer.Listening());

    DabFixture f;
    f.output->ServerPort = port;
    f.output->StartOutput(&f.client);
    if (stalledFirst) {
        f.SetCurrent(QStringLiteral("Stalled"));
        f.Update();
        // Closes what the peer held and makes it close each later connection at once.
        peer.Release();
    }

    // The edited output starts on a fresh control while the peer closes at once.
    DabClientControl fresh;
    if (edited) {
        auto replacement = std::make_shared<clsZNTDABOutput>();
        replacement->ServerName = kHost;
        replacement->ServerPort = port;
        replacement->ServiceName = kService;
        replacement->ServicePassword = kPassword;
        replacement->SimpleTextFormat = QStringLiteral("<ZNT_NOW_ITEMNAME>");
        // The old output is stopped while the pointer to it still holds; SetDABOutput may end it,
        // so f.output is set to the replacement straight after.
        f.output->StopOutput();
        f.service->SetDABOutput(1, replacement);
        f.output = replacement.get();
        // The fixture relays only its own client, so the fresh control needs a connection of its
        // own to log the replacement on.
        QObject::connect(&fresh, &DabClientControl::Connected,
                         [output = f.output] { output->LoginToLumacast(); });
        QVERIFY(f.output->StartOutput(&fresh));
    }
    for (int run = 1; run <= closedRuns; ++run) {
        // The station isn't running, so these texts have nowhere to arrive; the last comparison
        // expects "Song B" alone and would show one sent late.
        f.SetCurrent(QStringLiteral("Lost %1").arg(run));
        f.Update();
    }
    QVERIFY(f.LogLines().contains(QStringLiteral("Exit as not logged on")));
    // Shows that the runs failed against a peer that accepted them, not merely because nothing
    // listened.
    QVERIFY(peer.Taken() > 0);

    // The port must be free before the station starts on it again, and the check below makes sure
    // that it got the same one.
    peer.Stop();
    station.start();
    QCOMPARE(station.port(), int(port));
    f.ClearLog();
    f.SetCurrent(QStringLiteral("Song B"));
    f.Update();
    const QStringList log = f.LogLines();
    QVERIFY2(log.contains(QStringLiteral("Connection is logged on")), qPrintable(log.join('\n')));
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{QStringLiteral("Song B")}, kTimeoutMs);
    QCOMPARE(f.Status(), QStringLiteral("OK"));
}

void TestDabOutput::idleConnectionIsKeptAlivePastTheTimeOut() {
    // With a time-out of 2 s and a poll each second, the client speaks up before the server would
    // give it up.
    constexpr int kServerTimeoutSeconds = 2;
    ServerThread station(kService, kPassword, kServerTimeoutSeconds);
    DabFixture f;
    f.output->ServerPort = station.port();
    f.output->PollSeconds = 1;
    f.output->StartOutput(&f.client);
    // StartOutput passes PollSeconds on to the control, so it has to be set before.
    QCOMPARE(f.client.KeepAliveSeconds(), 1);
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{QStringLiteral("Song A")}, kTimeoutMs);

    // Idle for twice the server's time-out, the program's event loop running.
    QTest::qWait(2 * kServerTimeoutSeconds * 1000 + 500);
    // The wait lasted 4500 ms, more than two time-outs, so a client that kept quiet would have
    // been dropped by now.
    QCOMPARE(station.clientsLost(), 0);
    QCOMPARE(f.Status(), QStringLiteral("OK"));

    f.ClearLog();
    f.SetCurrent(QStringLiteral("Song B"));
    f.Update();
    // No reconnection: the second text uses the connection that was kept alive.
    QVERIFY(!f.LogLines().contains(QStringLiteral("Connection is closed")));
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(),
                              (QStringList{QStringLiteral("Song A"), QStringLiteral("Song B")}),
                              kTimeoutMs);
}

void TestDabOutput::startOutputKeepsOrReplacesTheConnection() {
    ServerThread station(kService, kPassword);
    DabFixture f;
    f.output->ServerPort = station.port();
    QVERIFY(f.output->StartOutput(&f.client));
    // No item is set; the run serves only to wait until the log-on is complete, which the state
    // 100 confirms.
    f.Update();
    QCOMPARE(f.client.ConnectionState(), 100);

    // The same server: the connection stays.
    clsZNTDABOutput same;
    // This output belongs to no service and shares only the control. Host and port match the open
    // connection, so StartOutput adopts it.
    same.ServerName = kHost;
    same.ServerPort = station.port();
    f.ClearLog();
    QVERIFY(same.StartOutput(&f.client));
    QVERIFY(f.LogLines().contains(QStringLiteral("Already Connected")));
    QCOMPARE(f.client.ConnectionState(), 100);

    // Another server: the old connection is closed first, then, once it has
    // closed (here at once; else from the event loop), the new one made.
    clsZNTDABOutput other;
    // The same station answers under this name, but the name differs from the connected one, so it
    // counts as another server.
    other.ServerName = QStringLiteral("localhost");
    other.ServerPort = station.port();
    f.ClearLog();
    QVERIFY(other.StartOutput(&f.client));
    QVERIFY(f.LogLines().contains(QStringLiteral("Closing existing connection to ") + kHost));
    QTRY_COMPARE_WITH_TIMEOUT(f.client.ConnectedHost(), QStringLiteral("localhost"), kTimeoutMs);
    QVERIFY(f.LogLines().contains(QStringLiteral("Connected OK")));
    // The name is looked up in the background; let that end before closing.
    QTRY_VERIFY_WITH_TIMEOUT(f.client.ConnectionState() != 20, kTimeoutMs);
    // Lets go of the shared control before this local output ends.
    other.StopOutput();
}

void TestDabOutput::controlLetGoOfDuringTheLogOnWait_data() {
    QTest::addColumn<bool>("closeService");
    QTest::newRow("output stopped") << false;
    QTest::newRow("service closed") << true;
}

// The output lets go of its control while it waits for the log-on answer
// (stopped, or its service closed under the run): the wait ends at once and
// reports no time-out.
void TestDabOutput::controlLetGoOfDuringTheLogOnWait() {
    // Both rows end in the same log line; they differ in whether the service and its output still
    // exist afterwards.
    QFETCH(bool, closeService);
    DabTest::ScriptedPeer silent; // takes the connection, answers nothing
    QVERIFY(silent.listen());
    DabFixture f;
    f.output->ServerPort = silent.port();
    f.output->StartOutput(&f.client);
    f.SetCurrent(QStringLiteral("Song A"));
    // Called directly because Update() would wait for the end of the run, and the test has to step
    // in while it is under way.
    f.service->UpdateOutputType(OutputTypeDAB);
    // Once the peer has the log-on, the output is waiting for an answer that never comes.
    QTRY_VERIFY_WITH_TIMEOUT(silent.received.startsWith("LOGON 1 "), kTimeoutMs);

    QElapsedTimer waited;
    waited.start();
    if (closeService) {
        f.service.reset(); // the run keeps the output until its call has ended
    } else {
        f.output->StopOutput();
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.LogLines().contains(QStringLiteral("Exit as no Control Object")),
                             kTimeoutMs);
    // A full wait would take 3 s, so ending within one second shows that letting go cut it short.
    QVERIFY2(waited.elapsed() < 1000, "the wait went on after the control was let go of");
    // After the service was closed, neither it nor f.output may be used, so these checks are only
    // for the stopped output.
    if (!closeService) {
        QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending(), kTimeoutMs);
        QCOMPARE(f.Status(), QStringLiteral("Off"));
    }
    // Leaves time for a late log line or a late send before their absence is checked.
    QTest::qWait(100);
    const QStringList log = f.LogLines();
    QVERIFY(
        !log.contains(QStringLiteral("no answer to the log-on from the DAB server within 3 s")));
    QVERIFY(!log.join('\n').contains(QStringLiteral("Sending DLS")));
    // In both rows the connection itself must close too, not just the wait.
    QTRY_COMPARE_WITH_TIMEOUT(f.client.ConnectionState(), 0, kTimeoutMs);
}

void TestDabOutput::stopOutputClosesAndReleases() {
    ServerThread station(kService, kPassword);
    DabFixture f;
    f.output->ServerPort = station.port();
    f.output->StartOutput(&f.client);
    f.Update();
    QCOMPARE(f.Status(), QStringLiteral("OK"));
    // The status is "Off" at once, while the connection may take some turns of the event loop to
    // close, hence the retried check.
    QVERIFY(f.output->StopOutput());
    QVERIFY(f.LogLines().contains(QStringLiteral("Closing Connection to ") + kHost));
    QCOMPARE(f.Status(), QStringLiteral("Off"));
    QTRY_COMPARE_WITH_TIMEOUT(f.client.ConnectionState(), 0, kTimeoutMs);

    // Without a control nothing is attempted.
    f.ClearLog();
    // The run still takes place and ends normally. It logs two reasons: there is no control, and
    // so no log-on.
    f.Update();
    QVERIFY(f.LogLines().contains(QStringLiteral("Exit as no Control Object")));
    QVERIFY(f.LogLines().contains(QStringLiteral("Exit as not logged on")));
    QCOMPARE(f.output->GetInformationString(), kService + QStringLiteral(" (") + kHost + ")");
}

// The server shows its default text once the last client logged on for its
// service has gone: a logged-on output replaced by Edit OK leaves the
// output at its place to send the current text again as soon as it is
// logged on, without waiting for the next item.
void TestDabOutput::replacementOfALoggedOnOutputSendsTheCurrentText() {
    ServerThread station(kService, kPassword);
    DabFixture f;
    f.output->ServerPort = station.port();
    f.output->StartOutput(&f.client);
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList{QStringLiteral("Song A")}, kTimeoutMs);

    auto replacement = std::make_shared<clsZNTDABOutput>();
    replacement->ServerName = kHost;
    replacement->ServerPort = station.port();
    replacement->ServiceName = kService;
    replacement->ServicePassword = kPassword;
    replacement->SimpleTextFormat = QStringLiteral("<ZNT_NOW_ITEMNAME>");
    f.output->StopOutput();
    f.service->SetDABOutput(1, replacement);
    // Has to come before StartOutput: the fixture's relay logs on the output this pointer names
    // when the control connects.
    f.output = replacement.get();
    f.output->StartOutput(&f.client);
    // No update is asked for here, so the second "Song A" can only come from the replacement
    // itself. The longer time covers closing, reconnecting, logging on and sending.
    QTRY_COMPARE_WITH_TIMEOUT(station.texts(), QStringList({"Song A", "Song A"}), 3 * kTimeoutMs);
    // The run that the replacement began has to end before the fixture is taken down.
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending(), kTimeoutMs);
}

void TestDabOutput::settingsStoredAndReadBack() {
    DabFixture f;
    clsZNTDABOutput stored;
    // Port, poll seconds and length differ from the initial 4000, 20 and 128, so a value that
    // isn't stored or read shows up as its initial one.
    stored.ServerName = QStringLiteral("dab-host");
    stored.ServerPort = 4100;
    stored.ServiceName = kService;
    stored.ServicePassword = kPassword;
    stored.PollSeconds = 7;
    stored.SimpleTextFormat = QStringLiteral("DLS <ZNT_NOW_ITEMNAME>");
    stored.AppendCharsFormat = QStringLiteral(" *");
    stored.AlternateStrings = QStringLiteral("A|B");
    stored.AlternateStringsWhenEmpty = false;
    stored.MaxNumberChars = 64;
    // Service 3, output 2: the service number chooses the key and the output number ends each
    // value name, as in "ServicePassword2".
    stored.StoreOutputInformation(3, 2);

    // The password is kept scrambled, never as typed.
    const QString kept =
        GetRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServicePassword2"), QString());
    // The stored text must equal the scrambled form, and the next line makes sure that scrambling
    // changed it.
    QCOMPARE(kept, ScramblePassword(kPassword, true));
    QVERIFY(kept != kPassword);

    // A new object, so what is compared below can only come from the store.
    clsZNTDABOutput read;
    read.GetOutputInformation(3, 2);
    QCOMPARE(read.ServerName, stored.ServerName);
    QCOMPARE(read.ServerPort, stored.ServerPort);
    QCOMPARE(read.ServiceName, stored.ServiceName);
    QCOMPARE(read.ServicePassword, kPassword);
    QCOMPARE(read.PollSeconds, stored.PollSeconds);
    QCOMPARE(read.SimpleTextFormat, stored.SimpleTextFormat);
    QCOMPARE(read.AppendCharsFormat, stored.AppendCharsFormat);
    QCOMPARE(read.AlternateStrings, stored.AlternateStrings);
    QCOMPARE(read.AlternateStringsWhenEmpty, false);
    QCOMPARE(read.MaxNumberChars, stored.MaxNumberChars);
    QCOMPARE(read.GetInformationString(), QStringLiteral("Radio1 (dab-host)"));

    // Initial values: the port and poll seconds are written all the same.
    clsZNTDABOutput initial;
    initial.StoreOutputInformation(3, 1);
    QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ServerPort1"), "-"),
             QStringLiteral("4000"));
    QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("PollSeconds1"), "-"),
             QStringLiteral("20"));
    QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("MaxNumberChars1"), "-"),
             QStringLiteral("-"));
}

void TestDabOutput::storedValuesReadAsTheKindExpects_data() {
    QTest::addColumn<QStringList>("values"); // name, text, name, text, ...
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("legacy DefaultText becomes the alternate strings")
        << QStringList{"DefaultText1", "Hello"} << "AlternateStrings"
        << "Hello";
    // An alternate string that is present but empty counts as missing, so the older name is still
    // read.
    QTest::newRow("empty AlternateStrings falls back to DefaultText")
        << QStringList{"AlternateStrings1", "", "DefaultText1", "Hello"} << "AlternateStrings"
        << "Hello";
    QTest::newRow("AlternateStrings wins over DefaultText")
        << QStringList{"AlternateStrings1", "X|Y", "DefaultText1", "Hello"} << "AlternateStrings"
        << "X|Y";
    // An empty text reads as the initial port, not as 0.
    QTest::newRow("empty port reads 4000") << QStringList{"ServerPort1", ""} << "ServerPort"
                                           << "4000";
    // The fraction is rounded, not cut off: 4001.5 gives 4002.
    QTest::newRow("port rounded") << QStringList{"ServerPort1", "4001.5"} << "ServerPort"
                                  << "4002";
    QTest::newRow("empty MaxNumberChars reads 128")
        << QStringList{"MaxNumberChars1", ""} << "MaxNumberChars"
        << "128";
    QTest::newRow("missing PollSeconds reads 20") << QStringList{} << "PollSeconds"
                                                  << "20";
}

void TestDabOutput::storedValuesReadAsTheKindExpects() {
    QFETCH(QStringList, values);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    DabFixture f;
    // Takes the list in pairs of name and text; the empty list of the last row writes nothing.
    // Writing straight to the store allows names and texts that StoreOutputInformation might not
    // produce.
    for (qsizetype i = 0; i + 1 < values.size(); i += 2)
        QVERIFY(SettingsStore::instance().writeString(HKEY_LOCAL_MACHINE, kKey, values[i],
                                                      values[i + 1]));
    clsZNTDABOutput read;
    read.GetOutputInformation(3, 1);
    // Numbers are turned into text so that one expected column serves every field. A field name
    // missing from the map would give an empty string and fail the comparison.
    const QMap<QString, QString> fields{
        {"AlternateStrings", read.AlternateStrings},
        {"ServerPort", QString::number(read.ServerPort)},
        {"MaxNumberChars", QString::number(read.MaxNumberChars)},
        {"PollSeconds", QString::number(read.PollSeconds)},
    };
    QCOMPARE(fields.value(field), expected);
}

// Runs with an event loop but without a GUI, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDabOutput)
#include "tst_daboutput.moc"
