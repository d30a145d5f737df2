/*
 * Checks FtpSession from log-on to log-off, both against an FTP test server with a file tree and
 * against in-process peers that fall silent at a chosen point. Session calls are coroutines;
 * QCoro::waitFor runs the event loop until one finishes, which is also what lets the peers in this
 * thread answer. For normal operation the tests compare the remote files and the commands the
 * server saw. For silence they compare the reported cause, how long the event loop was held and
 * how often it woke. A fresh server is set up before each test row, and the session is dropped
 * before that server.
 */
#include "platform/ftp/FtpSession.h"

#include "ConnectProxy.h"
#include "FtpTestRoot.h"
#include "LoopGapMeter.h"
#include "ScriptedPeer.h"
#include "WakeupCounter.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <algorithm>
#include <memory>

namespace {

// The i / 251 term shifts the sequence slowly, so blocks differ from each other and a swapped or
// repeated one shows up. Without it, i * 7 would repeat every 256 bytes and all 2048-byte blocks
// would be equal. With it, byte 0 is 0 while byte 2048 is (14336 + 8) & 0xFF = 8.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// An FTP server on 127.0.0.1 (served by this thread's event loop) that takes
// a log-on and a passive-mode upload, reads the whole file, and once the
// data connection has ended sends `ending` on the control connection (its
// final reply to STOR, part of one, or nothing), `rest` half a second later,
// and nothing more.
class FinalReplyPeer {
public:
    // The lambdas keep a pointer to this object. The two servers are its members, so the
    // connections end with it.
    explicit FinalReplyPeer(QByteArray ending, QByteArray rest = {})
        : m_ending(std::move(ending)), m_rest(std::move(rest)) {
        QObject::connect(&m_control, &QTcpServer::newConnection, [this] { acceptControl(); });
        QObject::connect(&m_data, &QTcpServer::newConnection, [this] { acceptData(); });
    }
    // Port 0 lets the system choose, so port() and the data port in the EPSV reply mean something
    // only after this has succeeded.
    bool start() {
        return m_control.listen(QHostAddress::LocalHost, 0) &&
               m_data.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_control.serverPort(); }
    // The verbs received, in order.
    QList<QByteArray> verbs() const { return m_verbs; }
    QByteArray received() const { return m_received; }
    // True once the client ended the data connection (the file is complete).
    bool dataEnded() const { return m_dataEnded; }

private:
    void acceptControl() {
        // One newConnection signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket* socket = m_control.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A single readyRead can bring several commands or part of one. Complete lines are
                // taken here, and an unfinished one stays buffered until the rest arrives.
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    // split() returns at least one element even for an empty line, so constFirst()
                    // has something to return.
                    const QByteArray verb = line.split(' ').constFirst().toUpper();
                    m_verbs.append(verb);
                    const QByteArray reply = replyTo(verb);
                    if (!reply.isEmpty())
                        socket->write(reply + "\r\n");
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("220 ready\r\n");
            // The final reply to STOR goes out on this connection, but it is acceptData() that
            // learns when to send it.
            m_controlSocket = socket;
        }
    }
    // Knows just enough for a log-on and a passive upload; other commands, PASV among them, are
    // refused with 502.
    QByteArray replyTo(const QByteArray& verb) const {
        if (verb == "USER")
            return "331 password please";
        if (verb == "PASS")
            return "230 logged on";
        if (verb == "PWD")
            return "257 \"/\"";
        // Field three of the parentheses is the data port; the client connects there on the host
        // it already uses.
        if (verb == "EPSV")
            return "229 passive (|||" + QByteArray::number(m_data.serverPort()) + "|)";
        if (verb == "TYPE")
            return "200 type set";
        // Only the preliminary reply. A 150 tells the client to send, and the transfer stays
        // unfinished until a final reply follows.
        if (verb == "STOR")
            return "150 send the file";
        return verb == "QUIT" ? "221 goodbye" : "502 not here";
    }
    void acceptData() {
        while (QTcpSocket* socket = m_data.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { m_received.append(socket->readAll()); });
            // In an FTP stream upload the closing of the data connection marks the end of the
            // file, so nothing may be said about the result before this point.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_dataEnded = true;
                socket->deleteLater();
                // The session may have gone already, taking the control connection with it; the
                // QPointer is then null.
                if (!m_controlSocket)
                    return;
                // With an empty ending nothing is sent, which is how the tests get a server that
                // takes the file and then stays silent.
                m_controlSocket->write(m_ending);
                // The control socket is the timer's context object. If it is deleted within the
                // half second, the call is dropped, so the lambda never meets a null pointer.
                if (!m_rest.isEmpty())
                    QTimer::singleShot(kRestAfterMs, m_controlSocket.data(),
                                       [this] { m_controlSocket->write(m_rest); });
            });
        }
    }

    static constexpr int kRestAfterMs = 500;

    QByteArray m_ending;
    QByteArray m_rest;
    QTcpServer m_control;
    QTcpServer m_data;
    QPointer<QTcpSocket> m_controlSocket;
    QList<QByteArray> m_verbs;
    QByteArray m_received;
    bool m_dataEnded = false;
};

// Whether an upload went through, for a test that treats every call alike.
QCoro::Task<bool> Succeeded(QCoro::Task<FtpSession::UploadResult> upload) {
    // The task is a by-value parameter, so it lives in this coroutine's frame while the upload is
    // suspended. Any result other than Done becomes false.
    co_return co_await std::move(upload) == FtpSession::UploadResult::Done;
}

// The FTP test root; sessions use short limits, so the failure cases end
// quickly.
struct Fixture : FtpTestRoot {
    // Returns a fresh settings object, which tests change freely, for example to point it at
    // another port or to set other limits.
    FtpSessionSettings settings(bool passive = true) const { return sessionSettings(3, passive); }
};

} // namespace

// Qt Test calls init() and cleanup() around each row of each test, so rows share neither server
// nor session.
class TestFtpSession : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uploadArrivesCompleteInBlocks_data();
    void uploadArrivesCompleteInBlocks();
    void passiveOrActiveDataConnection_data();
    void passiveOrActiveDataConnection();
    void renameMovesAndDeleteRemoves();
    void refusedCommandsFailWithTheServersReply();
    void exists_data();
    void exists();
    void wrongPasswordFailsWithTheServersReply();
    void closedPortFails();
    void uploadSendsTheSameCommands_data();
    void uploadSendsTheSameCommands();
    void silentServerEndsTheSessionWithItsCause_data();
    void silentServerEndsTheSessionWithItsCause();
    void limitsCountFromTheLastReply();
    void aSilentServerWakesNothing_data();
    void aSilentServerWakesNothing();
    void endingALoggedOnSessionNeverHoldsTheEventLoop_data();
    void endingALoggedOnSessionNeverHoldsTheEventLoop();
    void finalReplyIsAwaitedOnTheEventLoop_data();
    void finalReplyIsAwaitedOnTheEventLoop();
    void endingTheSessionDuringACallFailsThatCall_data();
    void endingTheSessionDuringACallFailsThatCall();
    void shrinkingSourceStopsTheUpload();
    void growingSourceStopsAfterTheBlockPassingTheLength();
    void blockCallbackCancels();
    void oneControlConnectionForTheWholeRun();
    void namesWithLineBreaksNeverReachTheServer();
    void callsOnAClosedSessionFail();
    void proxyTunnelsTheSession();

private:
    std::unique_ptr<Fixture> m_fixture;
    std::unique_ptr<FtpSession> m_session;

    // Replaces any earlier session with a new one on the fixture's server. It returns the result
    // of the log-on, so callers wrap it in QVERIFY.
    bool openSession(bool passive = true) {
        m_session = std::make_unique<FtpSession>();
        return QCoro::waitFor(m_session->Open(m_fixture->settings(passive)));
    }
};

void TestFtpSession::init() {
    m_fixture = std::make_unique<Fixture>();
    QVERIFY2(m_fixture->server.start(), "the FTP test server did not start");
}

void TestFtpSession::cleanup() {
    // The session goes first, so that it never outlives the server it is connected to.
    m_session.reset();
    m_fixture.reset();
}

void TestFtpSession::uploadArrivesCompleteInBlocks_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blocks");
    // The upload works in blocks of 2048 bytes. An empty file needs none, so the callback is not
    // called; 2049 bytes need two; 100,000 need 49, since 48 blocks cover only 98,304.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("one whole block") << 2048 << 1;
    QTest::newRow("one byte more") << 2049 << 2;
    QTest::newRow("several blocks") << 100000 << 49;
}

void TestFtpSession::uploadArrivesCompleteInBlocks() {
    QFETCH(int, size);
    QFETCH(int, blocks);
    QVERIFY(openSession());
    QByteArray data = Pattern(size);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QList<qint64> progress;
    const auto result = QCoro::waitFor(
        m_session->Upload(QStringLiteral("page.htm"), source, size, [&](qint64 sent) {
            progress.append(sent);
            return true;
        }));
    QVERIFY2(result == FtpSession::UploadResult::Done, qPrintable(m_session->LastError()));
    QVERIFY(m_fixture->remoteExists("page.htm"));
    QCOMPARE(m_fixture->remoteBytes("page.htm"), data);
    QCOMPARE(progress.size(), blocks);
    // For 2049 bytes the expected totals are 2048 and 2049: whole blocks, with the last value cut
    // to the file size.
    for (qsizetype i = 0; i < progress.size(); ++i)
        QCOMPARE(progress.at(i), std::min<qint64>((i + 1) * 2048, size));
    // 226 is the server's final word on the transfer, so Done was reported after the reply and not
    // merely after the last byte.
    QVERIFY2(m_session->LastResponse().startsWith("226"), qPrintable(m_session->LastResponse()));
}

void TestFtpSession::passiveOrActiveDataConnection_data() {
    QTest::addColumn<bool>("passive");
    QTest::newRow("passive") << true;
    QTest::newRow("active") << false;
}

void TestFtpSession::passiveOrActiveDataConnection() {
    QFETCH(bool, passive);
    QVERIFY(openSession(passive));
    QByteArray data = Pattern(5000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(QCoro::waitFor(m_session->Upload(QStringLiteral("a.bin"), source, data.size())),
             FtpSession::UploadResult::Done);
    QCOMPARE(m_fixture->remoteBytes("a.bin"), data);

    const QStringList commands = m_fixture->server.commands();
    auto sent = [&](const char* verb) {
        return std::any_of(commands.begin(), commands.end(),
                           [&](const QString& c) { return c.startsWith(verb); });
    };
    // Either form, extended or classic, is accepted. What counts is that commands of the one kind
    // appear and those of the other do not.
    QCOMPARE(sent("EPSV") || sent("PASV"), passive);
    QCOMPARE(sent("EPRT") || sent("PORT"), !passive);
}

void TestFtpSession::renameMovesAndDeleteRemoves() {
    m_fixture->putRemote("pages/index.tmp", "new page");
    QVERIFY(openSession());

    QVERIFY(QCoro::waitFor(
        m_session->Rename(QStringLiteral("pages/index.tmp"), QStringLiteral("pages/index.htm"))));
    QVERIFY(!m_fixture->remoteExists("pages/index.tmp"));
    QCOMPARE(m_fixture->remoteBytes("pages/index.htm"), QByteArray("new page"));

    QVERIFY(QCoro::waitFor(m_session->Delete(QStringLiteral("pages/index.htm"))));
    QVERIFY(!m_fixture->remoteExists("pages/index.htm"));
}

void TestFtpSession::refusedCommandsFailWithTheServersReply() {
    QVERIFY(openSession());
    QVERIFY(!QCoro::waitFor(
        m_session->Rename(QStringLiteral("missing.htm"), QStringLiteral("other.htm"))));
    // Any permanent failure will do for the rename, whereas the delete and the upload below must
    // give 550.
    QVERIFY2(m_session->LastResponse().startsWith("5"), qPrintable(m_session->LastResponse()));
    QVERIFY(!QCoro::waitFor(m_session->Delete(QStringLiteral("missing.htm"))));
    QVERIFY2(m_session->LastResponse().startsWith("550"), qPrintable(m_session->LastResponse()));

    // A refused upload: the folder does not exist.
    QByteArray data("x");
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The result has to be TransferFailed and not NotOpen, because the session itself is fine and
    // it is the server that refused.
    QCOMPARE(QCoro::waitFor(m_session->Upload(QStringLiteral("nofolder/a.htm"), source, 1)),
             FtpSession::UploadResult::TransferFailed);
    QVERIFY2(m_session->LastResponse().startsWith("550"), qPrintable(m_session->LastResponse()));

    // The session goes on working after refusals.
    m_fixture->putRemote("there.htm", "x");
    QVERIFY(QCoro::waitFor(m_session->Exists(QStringLiteral("there.htm"))));
}

void TestFtpSession::exists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("file") << "index.htm" << true;
    QTest::newRow("file in a folder") << "pages/pic.jpg" << true;
    QTest::newRow("absolute path") << "/pages/pic.jpg" << true;
    QTest::newRow("blank in the name") << "my page.htm" << true;
    // An empty file must count as existing, so the answer may not depend on a size above zero.
    QTest::newRow("empty file") << "empty.txt" << true;
    QTest::newRow("missing") << "missing.htm" << false;
    // A folder of that name exists on the server, yet the answer is false: Exists() is about
    // files.
    QTest::newRow("folder") << "pages" << false;
}

void TestFtpSession::exists() {
    QFETCH(QString, name);
    QFETCH(bool, expected);
    m_fixture->putRemote("index.htm", "a");
    m_fixture->putRemote("pages/pic.jpg", "b");
    m_fixture->putRemote("my page.htm", "c");
    m_fixture->putRemote("empty.txt", "");
    QVERIFY(openSession());
    QCOMPARE(QCoro::waitFor(m_session->Exists(name)), expected);
}

void TestFtpSession::wrongPasswordFailsWithTheServersReply() {
    FtpSessionSettings settings = m_fixture->settings();
    settings.password = QStringLiteral("wrong-pw-9876");
    // The server delays its refusal by a few seconds; the login is part of
    // connecting.
    settings.limits.connectSeconds = 15;
    settings.limits.responseSeconds = 15;
    FtpSession session;
    QVERIFY(!QCoro::waitFor(session.Open(settings)));
    QVERIFY(!session.IsOpen());
    // 530 is the FTP reply for a failed log-on. It must survive as the last response even though
    // the session never opened.
    QVERIFY2(session.LastResponse().startsWith("530"), qPrintable(session.LastResponse()));
    // Both texts are meant to be shown or logged, so the password that was sent may not turn up in
    // either of them.
    QVERIFY(!session.LastResponse().contains(settings.password));
    QVERIFY(!session.LastError().contains(settings.password));
}

void TestFtpSession::closedPortFails() {
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = FtpTestServer::FreePort();
    FtpSession session;
    QVERIFY(!QCoro::waitFor(session.Open(settings)));
    QVERIFY(!session.IsOpen());
    QVERIFY(!session.LastResponse().isEmpty());
    // No server ever replied, so the last response carries the local error text instead of staying
    // empty.
    QCOMPARE(session.LastResponse(), session.LastError());
}

void TestFtpSession::uploadSendsTheSameCommands_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("small") << 300;
    QTest::newRow("larger than the client's upload buffer") << 200000;
}

// What a healthy server sees of an upload published as a temporary file and
// renamed: the same commands in the same order, the file exactly, and each
// command answered before the next.
void TestFtpSession::uploadSendsTheSameCommands() {
    QFETCH(int, size);
    QVERIFY(openSession());
    // Leaves out the commands of the log-on; the comparison below starts after them.
    const qsizetype before = m_fixture->server.commands().size();
    QByteArray data = Pattern(size);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(QCoro::waitFor(m_session->Upload(QStringLiteral("page.tmp"), source, size)),
             FtpSession::UploadResult::Done);
    QVERIFY2(m_session->LastResponse().startsWith("226"), qPrintable(m_session->LastResponse()));
    QVERIFY(
        QCoro::waitFor(m_session->Rename(QStringLiteral("page.tmp"), QStringLiteral("page.htm"))));
    QCoro::waitFor(m_session->Close());

    QCOMPARE(m_fixture->remoteBytes("page.htm"), data);
    QVERIFY(!m_fixture->remoteExists("page.tmp"));
    // Retried because the server may record QUIT a little after Close() has returned. The list is
    // exact: an extra command, such as a second TYPE or a NOOP, would fail the test.
    QTRY_COMPARE(
        m_fixture->server.commands().mid(before),
        (QStringList{"EPSV", "TYPE I", "STOR page.tmp", "RNFR page.tmp", "RNTO page.htm", "QUIT"}));
}

void TestFtpSession::silentServerEndsTheSessionWithItsCause_data() {
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<bool>("logsOn");
    QTest::addColumn<QString>("cause");
    // With an empty greeting the connect limit of 1 s applies; the other rows run into the
    // response limit of 2 s.
    QTest::newRow("never greets") << QByteArray() << QList<QByteArray>() << false
                                  << "no greeting from the FTP server within 1 s";
    // The peer has one reply, which answers USER, so PASS is the command left waiting.
    QTest::newRow("silent at the password")
        << QByteArray("220 ready") << QList<QByteArray>{"331 password please"} << false
        << "no reply to PASS from the FTP server within 2 s";
    // Three replies cover USER, PASS and PWD. The log-on succeeds, and TYPE, sent by the following
    // Exists(), gets no answer.
    QTest::newRow("silent after log-on")
        << QByteArray("220 ready")
        << QList<QByteArray>{"331 password please", "230 logged on", "257 \"/\""} << true
        << "no reply to TYPE from the FTP server within 2 s";
}

// A silent server costs one time limit: the session ends with the cause as
// its last response, every later call fails at once, and it never logs on a
// second time. The event loop runs throughout.
void TestFtpSession::silentServerEndsTheSessionWithItsCause() {
    QFETCH(QByteArray, greeting);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(bool, logsOn);
    QFETCH(QString, cause);
    ScriptedPeer peer(greeting, replies);
    QVERIFY(peer.start());
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = peer.port();
    settings.limits.connectSeconds = 1;
    settings.limits.responseSeconds = 2;
    FtpSession session;
    LoopGapMeter meter;
    meter.start();

    QCOMPARE(QCoro::waitFor(session.Open(settings)), logsOn);
    if (logsOn) {
        // This call runs into the silence and closes the session. The upload after it therefore
        // reports NotOpen, and the rename fails without contacting the server.
        QVERIFY(!QCoro::waitFor(session.Exists(QStringLiteral("index.htm"))));
        QVERIFY(!session.IsOpen());
        QByteArray data("x");
        QBuffer source(&data);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(QCoro::waitFor(session.Upload(QStringLiteral("index.htm"), source, 1)),
                 FtpSession::UploadResult::NotOpen);
        QVERIFY(!QCoro::waitFor(session.Rename(QStringLiteral("a"), QStringLiteral("b"))));
    }
    // The shortest limit is 1 s, so a wait that blocked the thread for that long would show as a
    // gap of at least 1000 ms.
    QVERIFY2(meter.stopAndReport("session") < 1000, "the event loop was held while it waited");
    QCOMPARE(session.LastResponse(), cause);
    QCOMPARE(session.LastError(), cause);
    // A single connection proves that no later call tried to log on again.
    QCOMPARE(peer.connections(), 1);
}

// The limits count from the server's last sign of life: a server that
// takes most of the limit for every reply keeps a call of several commands
// going longer than one limit.
void TestFtpSession::limitsCountFromTheLastReply() {
    // The replies serve USER, PASS and PWD for the log-on, then RNFR and RNTO for the rename.
    ScriptedPeer peer("220 ready", {"331 password please", "230 logged on", "257 \"/\"",
                                    "350 ready for RNTO", "250 renamed"});
    // Each reply takes 1.2 s, within the 2 s limit, but three of them make the log-on last 3.6 s
    // and two make the rename last 2.4 s. Both calls would fail if a limit covered the whole call.
    // Together they need about 6 s, well over the 4 s checked below.
    peer.setReplyDelayMs(1200);
    QVERIFY(peer.start());
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = peer.port();
    settings.limits = {2, 2, 2};
    FtpSession session;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(QCoro::waitFor(session.Open(settings)), qPrintable(session.LastError()));
    QVERIFY2(QCoro::waitFor(session.Rename(QStringLiteral("a.tmp"), QStringLiteral("a.htm"))),
             qPrintable(session.LastError()));
    QVERIFY(clock.elapsed() > 4000);
    QCOMPARE(peer.connections(), 1);
}

void TestFtpSession::aSilentServerWakesNothing_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("cause");
    QTest::newRow("log-on") << "log-on"
                            << "no greeting from the FTP server within 2 s";
    // TYPE is the first command of Exists() that the peer has no reply for.
    QTest::newRow("command") << "command"
                             << "no reply to TYPE from the FTP server within 2 s";
    QTest::newRow("final reply of an upload") << "final reply of an upload"
                                              << "no reply to STOR from the FTP server within 2 s";
}

// While its server is silent a call sleeps: nothing wakes it until its time
// limit has passed, and then it ends with that limit as its cause.
void TestFtpSession::aSilentServerWakesNothing() {
    QFETCH(QString, call);
    QFETCH(QString, cause);
    const QList<QByteArray> logOn{"331 password please", "230 logged on", "257 \"/\""};
    // For the log-on case the peer accepts the connection but sends no greeting; otherwise it
    // answers the log-on and then falls silent.
    ScriptedPeer peer(call == "log-on" ? QByteArray() : QByteArray("220 ready"), logOn);
    FinalReplyPeer uploadPeer{QByteArray()};
    const bool upload = call == "final reply of an upload";
    // Both peers are constructed, but only the one this row talks to is started.
    QVERIFY(upload ? uploadPeer.start() : peer.start());
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = upload ? uploadPeer.port() : peer.port();
    settings.limits = {2, 2, 2};
    FtpSession session;
    if (call != "log-on")
        QVERIFY2(QCoro::waitFor(session.Open(settings)), qPrintable(session.LastError()));

    QByteArray data = Pattern(5000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // A QCoro task starts running when it is created, so the call is already under way here and
    // waitFor() only collects its result. The buffer is passed by reference and therefore has to
    // outlive the task. Succeeded() turns the upload into a Task<bool> like the others.
    QCoro::Task<bool> task =
        call == "log-on" ? session.Open(settings)
        : upload ? Succeeded(session.Upload(QStringLiteral("page.tmp"), source, data.size()))
                 : session.Exists(QStringLiteral("index.htm"));
    // From the moment the server has nothing more to say.
    QVERIFY(QTest::qWaitFor([&] {
        // The point of silence differs by call: the end of the data connection for the upload, the
        // accepted connection for the log-on, the arrival of TYPE for the command. Counting from
        // any earlier would include wake-ups caused by real network traffic.
        return upload ? uploadPeer.dataEnded()
                      : (call == "log-on" ? peer.connections() == 1
                                          : peer.received().contains("TYPE I"));
    }));
    QElapsedTimer clock;
    clock.start();
    const WakeupCounter counter;
    QVERIFY(!QCoro::waitFor(task));
    qInfo("%d wake-ups in %lld ms of silence", counter.wakeups(), clock.elapsed());
    // Leaves room for a few unrelated wake-ups but not for polling: checking every 100 ms would
    // already give about 20 in the 2 s of silence.
    QVERIFY2(counter.wakeups() <= 15, "the call woke while its server was silent");
    QCOMPARE(session.LastResponse(), cause);
    // Tells a limit that ran out apart from other failures; a session closed during a call must
    // not report this.
    QVERIFY(session.TimedOut());
}

void TestFtpSession::endingALoggedOnSessionNeverHoldsTheEventLoop_data() {
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("answersQuit");
    QTest::addColumn<QList<QByteArray>>("received");
    // The full lines as the peer gets them. User name and password are set in the test so that
    // they match.
    const QList<QByteArray> logOn{"USER znt", "PASS pw", "PWD"};
    QTest::newRow("closed, server silent") << true << false << logOn + QList<QByteArray>{"QUIT"};
    QTest::newRow("closed, server answers QUIT and stays")
        << true << true << logOn + QList<QByteArray>{"QUIT"};
    // Without Close() no QUIT is sent, so whether the server would answer it makes no difference
    // to what it receives.
    QTest::newRow("destroyed, server silent") << false << false << logOn;
    QTest::newRow("destroyed, server would answer") << false << true << logOn;
}

// Ending a session whose server is still connected: Close() logs out on the
// event loop within its limit; a session destroyed while open goes without
// QUIT. Neither lets the client library wait for the server on its own.
void TestFtpSession::endingALoggedOnSessionNeverHoldsTheEventLoop() {
    QFETCH(bool, closed);
    QFETCH(bool, answersQuit);
    QFETCH(QList<QByteArray>, received);
    QList<QByteArray> replies{"331 password please", "230 logged on", "257 \"/\""};
    // The fourth reply is the one QUIT gets. The peer keeps the connection open afterwards, so
    // Close() may not depend on the server hanging up.
    if (answersQuit)
        replies << "221 goodbye";
    ScriptedPeer peer("220 ready", replies);
    QVERIFY(peer.start());
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = peer.port();
    settings.userName = QStringLiteral("znt");
    settings.password = QStringLiteral("pw");
    auto session = std::make_unique<FtpSession>();
    QVERIFY(QCoro::waitFor(session->Open(settings)));

    // Started after the log-on, so only the ending of the session is measured.
    LoopGapMeter meter;
    meter.start();
    if (closed) {
        QCoro::waitFor(session->Close());
        QVERIFY(!session->IsOpen());
    } else {
        // The destructor cannot wait on the event loop. It has to drop the connection without a
        // farewell, or it would block the thread.
        session.reset();
    }
    QVERIFY2(meter.stopAndReport("ending the session") < 500,
             "the event loop was held while the session ended");
    // The peer answers on this thread: whatever reached it shows now.
    QTest::qWait(200);
    // An exact match: QUIT appears once at the end for a closed session and not at all for a
    // destroyed one.
    QCOMPARE(peer.received(), received);
    QCOMPARE(peer.connections(), 1);
}

void TestFtpSession::finalReplyIsAwaitedOnTheEventLoop_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<FtpSession::UploadResult>("result");
    QTest::addColumn<QString>("response");
    const auto failed = FtpSession::UploadResult::TransferFailed;
    const auto done = FtpSession::UploadResult::Done;
    const QString silent = QStringLiteral("no reply to STOR from the FTP server within 2 s");
    QTest::newRow("no reply, empty file") << 0 << QByteArray() << QByteArray() << failed << silent;
    QTest::newRow("no reply, one block")
        << 2048 << QByteArray() << QByteArray() << failed << silent;
    QTest::newRow("no reply, larger than the client's upload buffer")
        << 200000 << QByteArray() << QByteArray() << failed << silent;
    // Without its line end the text is not yet a reply, so the limit still runs out and the cause
    // names STOR instead of quoting the fragment.
    QTest::newRow("part of a reply, then silence")
        << 2048 << QByteArray("226 Transfer compl") << QByteArray() << failed << silent;
    QTest::newRow("transfer complete") << 200000 << QByteArray("226 Transfer complete\r\n")
                                       << QByteArray() << done << "226 Transfer complete";
    // The second piece follows after 500 ms. That is within the 2 s limit and within the 1.5 s a
    // successful upload may take here, so the reply must be noticed when it is completed and not
    // when the limit expires.
    QTest::newRow("a reply in two pieces")
        << 2048 << QByteArray("226 Transfer compl") << QByteArray("ete\r\n") << done
        << "226 Transfer complete";
    // The server refuses after taking all the data: the upload fails, but the server did answer,
    // so the session stays open.
    QTest::newRow("refused after the data")
        << 2048 << QByteArray("552 disk full\r\n") << QByteArray() << failed << "552 disk full";
}

// The server's final reply to an upload is awaited on the event loop: a
// server that takes the whole file and then stays silent costs one time
// limit, like any silent command, and ends the session without QUIT; a reply
// that comes is taken as before. Either way the server sees the whole file
// and the end of its data connection.
void TestFtpSession::finalReplyIsAwaitedOnTheEventLoop() {
    QFETCH(int, size);
    QFETCH(QByteArray, ending);
    QFETCH(QByteArray, rest);
    QFETCH(FtpSession::UploadResult, result);
    QFETCH(QString, response);
    FinalReplyPeer peer(ending, rest);
    QVERIFY(peer.start());
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = peer.port();
    settings.limits.responseSeconds = 2;
    FtpSession session;
    QVERIFY2(QCoro::waitFor(session.Open(settings)), qPrintable(session.LastError()));

    QByteArray data = Pattern(size);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Covers the whole upload, so neither sending the data nor waiting for the reply may hold the
    // loop for half a second.
    LoopGapMeter meter;
    meter.start();
    QCOMPARE(QCoro::waitFor(session.Upload(QStringLiteral("page.tmp"), source, size)), result);
    QVERIFY2(meter.stopAndReport("the upload") < 500,
             "the event loop was held while the final reply was awaited");
    // A reply is taken as soon as it is whole.
    if (result == FtpSession::UploadResult::Done)
        QVERIFY2(meter.elapsedMs() < 1500, "the whole reply was not seen when it came");
    QCOMPARE(session.LastResponse(), response);
    // Derived from the expected text, and it decides the rest: after a time-out the session must
    // be closed, while after 226 or 552 it stays open.
    const bool timedOut =
        response == QStringLiteral("no reply to STOR from the FTP server within 2 s");
    QCOMPARE(session.TimedOut(), timedOut);
    QCOMPARE(session.IsOpen(), !timedOut);
    // In the time-out rows the session has already ended, and this call must not add a QUIT.
    QCoro::waitFor(session.Close());

    // Gives the peer, which runs on this thread, time to read a QUIT that was sent, or to show
    // that none was.
    QTest::qWait(200);
    QVERIFY(peer.dataEnded());
    QCOMPARE(peer.received(), data);
    const QList<QByteArray> upload{"USER", "PASS", "PWD", "EPSV", "TYPE", "STOR"};
    // QUIT is expected only where the session was still open when Close() was called.
    QCOMPARE(peer.verbs(), timedOut ? upload : upload + QList<QByteArray>{"QUIT"});
}

void TestFtpSession::endingTheSessionDuringACallFailsThatCall_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("destroyed");
    // Three kinds of waiting call, each ended in two ways, give six rows.
    for (const char* call : {"log-on", "command", "final reply of an upload"}) {
        QTest::addRow("%s, session closed", call) << QString::fromLatin1(call) << false;
        QTest::addRow("%s, session destroyed", call) << QString::fromLatin1(call) << true;
    }
}

// A session closed or destroyed while one of its calls waits on a silent
// server ends that call at once with failure (no time limit runs out, no
// QUIT is sent, and the call touches nothing of a destroyed session). While
// the call waits, another call of the same session fails at once.
void TestFtpSession::endingTheSessionDuringACallFailsThatCall() {
    QFETCH(QString, call);
    QFETCH(bool, destroyed);
    const QList<QByteArray> logOn{"331 password please", "230 logged on", "257 \"/\""};
    // In the log-on case only USER is answered, so Open() is left waiting for the reply to PASS.
    // In the others the log-on completes and a later command waits.
    ScriptedPeer peer("220 ready", call == "log-on" ? logOn.mid(0, 1) : logOn);
    FinalReplyPeer uploadPeer{QByteArray()};
    const bool upload = call.startsWith("final reply");
    QVERIFY(upload ? uploadPeer.start() : peer.start());
    FtpSessionSettings settings = m_fixture->settings();
    settings.port = upload ? uploadPeer.port() : peer.port();
    // Ten times the second allowed below, so a call that ends in time cannot have ended through
    // its limit.
    settings.limits.connectSeconds = 10;
    settings.limits.responseSeconds = 10;
    // Held by pointer so that it can be destroyed while one of its coroutines is suspended.
    auto session = std::make_unique<FtpSession>();
    if (call != "log-on")
        QVERIFY2(QCoro::waitFor(session->Open(settings)), qPrintable(session->LastError()));

    QByteArray data = Pattern(5000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCoro::Task<bool> task =
        call == "log-on" ? session->Open(settings)
        : upload ? Succeeded(session->Upload(QStringLiteral("page.tmp"), source, data.size()))
                 : session->Exists(QStringLiteral("index.htm"));
    // Runs the event loop long enough for the call to reach its silent point; the check after it
    // shows that the call is still waiting there.
    QTest::qWait(500);
    QVERIFY(!task.isReady());
    // A session runs one call at a time. The second one is refused instead of queued, and the
    // first must still be pending afterwards.
    QVERIFY(!QCoro::waitFor(session->Exists(QStringLiteral("other.htm"))));
    QVERIFY(!QCoro::waitFor(session->Open(settings)));
    QVERIFY(!task.isReady());

    QElapsedTimer clock;
    clock.start();
    if (destroyed) {
        // Destroys the session underneath its suspended call. The task object belongs to the test,
        // so it can still be awaited, and it has to finish without reading any member of the
        // session.
        session.reset();
    } else {
        QCoro::waitFor(session->Close());
        QVERIFY(!session->IsOpen());
    }
    // Must yield false in both cases; ending the session is reported as an ordinary failure.
    QVERIFY(!QCoro::waitFor(task));
    QVERIFY2(clock.elapsed() < 1000, "the call waited on after its session ended");
    // The pointer is null after a destruction. A closed session must not claim that a limit ran
    // out.
    if (session)
        QVERIFY(!session->TimedOut());
    QTest::qWait(200);
    // One peer records only verbs, the other whole command lines; for QUIT, which has no argument,
    // the two look the same.
    QVERIFY(!(upload ? uploadPeer.verbs() : peer.received()).contains("QUIT"));
    // The file had been sent completely before the wait began, so the data connection must have
    // ended.
    if (upload)
        QVERIFY(uploadPeer.dataEnded());
}

void TestFtpSession::shrinkingSourceStopsTheUpload() {
    QVERIFY(openSession());
    QByteArray data = Pattern(3000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    int blocks = 0;
    // The source holds 3000 bytes although 10,000 are announced. Blocks of 2048 and 952 go out,
    // then there is nothing left to read, which gives LocalDataEnded after two callbacks. The
    // bound of 100 stops the upload should it ever go on without data.
    const auto result = QCoro::waitFor(m_session->Upload(QStringLiteral("short.htm"), source, 10000,
                                                         [&](qint64) { return ++blocks < 100; }));
    QCOMPARE(result, FtpSession::UploadResult::LocalDataEnded);
    QCOMPARE(blocks, 2);
    // The server may keep part of the file, but never more than the source contained.
    QVERIFY(m_fixture->remoteBytes("short.htm").size() <= 3000);

    // The session is still usable.
    m_fixture->putRemote("there.htm", "x");
    QVERIFY(QCoro::waitFor(m_session->Exists(QStringLiteral("there.htm"))));
}

void TestFtpSession::growingSourceStopsAfterTheBlockPassingTheLength() {
    QVERIFY(openSession());
    QByteArray data = Pattern(10000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The announced length decides when to stop, not where to cut. After the first block 2048 is
    // below 3000, so a second whole block follows; 4096 passes the length and the upload ends as
    // Done with 4096 bytes sent.
    QCOMPARE(QCoro::waitFor(m_session->Upload(QStringLiteral("grown.htm"), source, 3000)),
             FtpSession::UploadResult::Done);
    QCOMPARE(m_fixture->remoteBytes("grown.htm"), data.left(4096));
}

void TestFtpSession::blockCallbackCancels() {
    QVERIFY(openSession());
    QByteArray data = Pattern(10000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    int blocks = 0;
    // The callback returns true for block one and false for block two. It must not be called again
    // after that, though 10,000 bytes would make five blocks.
    QCOMPARE(QCoro::waitFor(m_session->Upload(QStringLiteral("c.htm"), source, data.size(),
                                              [&](qint64) { return ++blocks < 2; })),
             FtpSession::UploadResult::Cancelled);
    QCOMPARE(blocks, 2);
}

void TestFtpSession::oneControlConnectionForTheWholeRun() {
    // Read before the session opens, so the difference at the end counts only this test's
    // connections.
    const int before = m_fixture->server.sessionsOpened();
    QVERIFY(openSession());
    for (int i = 0; i < 3; ++i) {
        // The sizes differ by one byte per round, and each file goes through an upload and a
        // lookup on the same connection.
        QByteArray data = Pattern(3000 + i);
        QBuffer source(&data);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString name = QStringLiteral("f%1.tmp").arg(i);
        QCOMPARE(QCoro::waitFor(m_session->Upload(name, source, data.size())),
                 FtpSession::UploadResult::Done);
        QVERIFY(QCoro::waitFor(m_session->Exists(name)));
    }
    // A negative answer is included because it must not cost the session its connection either.
    QVERIFY(!QCoro::waitFor(m_session->Exists(QStringLiteral("nothing.htm"))));
    QVERIFY(QCoro::waitFor(m_session->Rename(QStringLiteral("f0.tmp"), QStringLiteral("f0.htm"))));
    QVERIFY(QCoro::waitFor(m_session->Delete(QStringLiteral("f1.tmp"))));
    QCoro::waitFor(m_session->Close());

    QCOMPARE(m_fixture->server.sessionsOpened() - before, 1);
    QCOMPARE(m_session->ConnectionsMade(), 1);
    // The server records the password masked, so this counts log-ons without knowing it.
    QCOMPARE(m_fixture->server.commands().count(QStringLiteral("PASS ******")), 1);
    // Logged off once, by the session itself.
    QTRY_COMPARE(m_fixture->server.commands().count(QStringLiteral("QUIT")), 1);
}

void TestFtpSession::namesWithLineBreaksNeverReachTheServer() {
    m_fixture->putRemote("victim.htm", "keep");
    m_fixture->putRemote("a.htm", "a");
    QVERIFY(openSession());
    // FTP commands end at CR LF. Sent as it stands, this name would end the first command early
    // and make the server run DELE victim.htm as a second one.
    const QString injected = QStringLiteral("a.htm\r\nDELE victim.htm");
    QVERIFY(!QCoro::waitFor(m_session->Delete(injected)));
    QVERIFY(!QCoro::waitFor(m_session->Rename(QStringLiteral("a.htm"), injected)));
    QVERIFY(!QCoro::waitFor(m_session->Exists(injected)));
    QByteArray data("x");
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // A name that is turned down reports NotOpen even though the session is open: the result here
    // means that the upload was never started.
    QCOMPARE(QCoro::waitFor(m_session->Upload(injected, source, 1)),
             FtpSession::UploadResult::NotOpen);
    // The surviving file shows that no DELE got through, and a.htm still being in place shows that
    // the rename had no effect.
    QCOMPARE(m_fixture->remoteBytes("victim.htm"), QByteArray("keep"));
    QVERIFY(m_fixture->remoteExists("a.htm"));
}

void TestFtpSession::callsOnAClosedSessionFail() {
    // Never opened at all, so each call has to fail without a connection to use. The second half
    // repeats the check on a session that was open and then closed.
    FtpSession session;
    QVERIFY(!session.IsOpen());
    QVERIFY(!QCoro::waitFor(session.Exists(QStringLiteral("a"))));
    QVERIFY(!QCoro::waitFor(session.Delete(QStringLiteral("a"))));
    QVERIFY(!QCoro::waitFor(session.Rename(QStringLiteral("a"), QStringLiteral("b"))));
    QByteArray data("x");
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(QCoro::waitFor(session.Upload(QStringLiteral("a"), source, 1)),
             FtpSession::UploadResult::NotOpen);

    QVERIFY(openSession());
    QCoro::waitFor(m_session->Close());
    QVERIFY(!m_session->IsOpen());
    QVERIFY(!QCoro::waitFor(m_session->Exists(QStringLiteral("a"))));
}

void TestFtpSession::proxyTunnelsTheSession() {
    ConnectProxy proxy(m_fixture->Path());
    QVERIFY2(proxy.start(), "the proxy did not start");

    FtpSessionSettings settings = m_fixture->settings();
    // The proxy is given as host and port in one string, without a scheme.
    settings.proxy = QStringLiteral("127.0.0.1:") + QString::number(proxy.port());
    FtpSession session;
    QVERIFY2(QCoro::waitFor(session.Open(settings)), qPrintable(session.LastError()));
    QByteArray data = Pattern(5000);
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(QCoro::waitFor(session.Upload(QStringLiteral("via-proxy.htm"), source, data.size())),
             FtpSession::UploadResult::Done);
    QCoro::waitFor(session.Close());
    QCOMPARE(m_fixture->remoteBytes("via-proxy.htm"), data);

    const QByteArray requests = proxy.requests();
    // The upload alone would also succeed over a direct connection; the CONNECT request for the
    // server's control port shows that the proxy was used. The trailing blank ends the port
    // number, so a longer one that begins with the same digits does not match.
    QVERIFY2(requests.contains("CONNECT 127.0.0.1:" + QByteArray::number(settings.port) + ' '),
             requests.constData());
}

// A QCoreApplication is enough here: sockets, timers and coroutines need an event loop but no
// display.
QTEST_GUILESS_MAIN(TestFtpSession)
#include "tst_ftpsession.moc"
