#include "FakePrompter.h"
#include "HttpTestServer.h"
#include "LentSocketElement.h"
#include "LoopGapMeter.h"

#include "core/ItemInfo.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/HTTPOutput.h"
#include "platform/Cp1252.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kPassword = "Secr3t-Pw";

// The header lines every request carries before its own ones.
QList<QByteArray> CommonHeaders(quint16 port) {
    // The order matters, because requestArrivesExactly compares this list with the received header
    // lines one by one and appends the request's own headers after it.
    return {"User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)",
            "Accept: */*",
            "Accept-Language: en-gb,en;q=0.5",
            "Accept-Encoding: gzip,deflate",
            "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7",
            "Host: 127.0.0.1:" + QByteArray::number(port)};
}

// A log that does not exist yet reads as empty text, so a check for a missing message also passes
// when nothing was logged at all.
QString LogText() {
    QFile file(LogFilePath());
    return file.open(QIODevice::ReadOnly) ? Cp1252::decode(file.readAll()) : QString();
}

// Connections that a silent server accepted, and what they received.
struct SilentServer {
    QTcpServer server;
    QByteArray received;

    bool listen() {
        // The accepted sockets are children of the server and go with it. All of them append to
        // the same buffer, so a second connection would show up as extra bytes.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { received += socket->readAll(); });
            }
        });
        return HttpTestServer::ListenOnShortPort(server);
    }
};

} // namespace

class TestHttpOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestArrivesExactly_data();
    void requestArrivesExactly();
    void hostNamesThePortUnlessItIs80_data();
    void hostNamesThePortUnlessItIs80();
    void piecesAreSentOneRequestEach_data();
    void piecesAreSentOneRequestEach();
    void errorAnswerShowsErrorUntilASuccess_data();
    void errorAnswerShowsErrorUntilASuccess();
    void refusedConnectionShowsConnecting();
    void silentServerLeavesTheProgramResponsive();
    void lettingGoOfTheSocketDuringAWait_data();
    void lettingGoOfTheSocketDuringAWait();
    void serviceGoneWhileTheRequestWaits();
    void replacedOutputLeavesTheSocketToItsSuccessor();
    void blankCredentialWarnsAndSendsNoAuthorization_data();
    void blankCredentialWarnsAndSendsNoAuthorization();
    void passwordReachesNeitherLogNorStoreInClear();
    void statusFollowsTheLentSocket();
    void unknownRequestTypeSendsNothing();
    void settingsRoundTrip();
    void storedPortReadsBack_data();
    void storedPortReadsBack();

private:
    // An output aimed at the recording server, started on the lent socket.
    std::unique_ptr<clsZNTHTTPOutput> MakeOutput(const QString& url, const QString& format);
    // One update run as the service makes it.
    void Run(clsZNTHTTPOutput& output);

    // Declared first and therefore destroyed last, after the server that works in a folder inside
    // it. The lent socket goes first, which is fine because the outputs that borrow it are locals
    // of the tests.
    QTemporaryDir m_home;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<clsZNTService> m_service;
    LentSocketElement m_socket;
};

void TestHttpOutput::initTestCase() {
    QVERIFY(m_home.isValid());
    // Set before the service is created and before init first asks for the log path, so code that
    // reads the variable from then on finds the temporary folder.
    qputenv("TOLVANE_HOME", m_home.path().toUtf8());
    m_server = std::make_unique<HttpTestServer>(m_home.filePath(QStringLiteral("http")));
    QVERIFY2(m_server->start(), "the HTTP test server did not start");
    m_service = std::make_unique<clsZNTService>();
    clsZNTItemInfo item;
    item.Artists = QStringLiteral("Tom & Jerry");
    item.ItemName = QStringLiteral("\u00C7a va");
    m_service->SetCurrentItem(item);
}

void TestHttpOutput::init() {
    // Requests, answer status and log outlive a test, so each test and data row starts by
    // resetting them. With the old log removed, LogText holds only lines of the running test.
    m_server->clearRequests();
    m_server->setAnswerStatus(200);
    LogLevel = -1;
    QFile::remove(LogFilePath());
}

void TestHttpOutput::cleanupTestCase() {
    LogLevel = 0;
    m_server->stop();
}

// Callers may still change port, request type and credentials after this returns, because the
// output uses them when it makes a request and not when it starts.
std::unique_ptr<clsZNTHTTPOutput> TestHttpOutput::MakeOutput(const QString& url,
                                                             const QString& format) {
    auto output = std::make_unique<clsZNTHTTPOutput>();
    output->ServerName = QStringLiteral("127.0.0.1");
    // ServerPort is a signed 16-bit field, so this cast needs a port of at most 32767; a higher
    // one would turn negative.
    output->ServerPort = qint16(m_server->port());
    output->URL = url;
    output->SimpleTextFormat = format;
    output->StartOutput(&m_socket.control);
    return output;
}

// Each step is finished before the next begins. The results are dropped, and the tests judge a run
// by the server's record, the status and the log.
void TestHttpOutput::Run(clsZNTHTTPOutput& output) {
    QCoro::waitFor(output.PrepareOutput(*m_service));
    QCoro::waitFor(output.UpdateOutput(*m_service));
    QCoro::waitFor(output.FinishOutput(*m_service));
}

void TestHttpOutput::requestArrivesExactly_data() {
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("authorization"); // "" for none

    const QString query = QStringLiteral("?a=<ZNT_NOW_ARTISTS>&t=<ZNT_NOW_ITEMNAME>");
    const QString form = QStringLiteral("a=<ZNT_NOW_ARTISTS>&t=<ZNT_NOW_ITEMNAME>");
    // 40 + 1 + 30 = 71 bytes become 96 Base64 characters, more than the 76 after which MIME
    // encoders break the line. A break would split the header, so the value has to stay in one
    // piece.
    const QString longUser = QString(40, QLatin1Char('u'));
    const QString longPassword = QString(30, QLatin1Char('p'));

    QTest::newRow("GET with encoded values")
        << 0 << query << QString() << QString()
        << QByteArray("GET /np.php?a=Tom+%26+Jerry&t=%C7a+va HTTP/1.1") << QByteArray()
        << QByteArray();
    QTest::newRow("POST with encoded values")
        << 1 << form << QString() << QString() << QByteArray("POST /np.php HTTP/1.1")
        << QByteArray("a=Tom+%26+Jerry&t=%C7a+va") << QByteArray();
    // The credentials are encoded as single bytes, E4 and F6, and not as UTF-8 pairs, which would
    // give a different Base64 text.
    QTest::newRow("GET with Basic authorization")
        << 0 << query << QStringLiteral("dj") << QStringLiteral("p\u00E4ssw\u00F6rd")
        << QByteArray("GET /np.php?a=Tom+%26+Jerry&t=%C7a+va HTTP/1.1") << QByteArray()
        << "Basic " + QByteArray("dj:p\xE4ssw\xF6rd").toBase64();
    QTest::newRow("POST with credentials longer than one Base64 line")
        << 1 << form << longUser << longPassword << QByteArray("POST /np.php HTTP/1.1")
        << QByteArray("a=Tom+%26+Jerry&t=%C7a+va")
        << "Basic " + (longUser + QLatin1Char(':') + longPassword).toLatin1().toBase64();
    // In a GET the text is part of the request line, where a raw line break would end the line
    // early and turn the rest into a header. It is therefore sent as %0D%0A.
    QTest::newRow("GET carries line breaks encoded")
        << 0 << QStringLiteral("?x=1\r\ny=2\n") << QString() << QString()
        << QByteArray("GET /np.php?x=1%0D%0Ay=2%0A HTTP/1.1") << QByteArray() << QByteArray();
    // A body is delimited by Content-Length, so line breaks can pass unchanged; they count towards
    // the length, which is 8 here.
    QTest::newRow("POST carries line breaks as they are")
        << 1 << QStringLiteral("x=1\r\ny=2") << QString() << QString()
        << QByteArray("POST /np.php HTTP/1.1") << QByteArray("x=1\r\ny=2") << QByteArray();
    // A text that is empty as a whole still makes one request for the bare URL, unlike an empty
    // piece between separators, which is skipped.
    QTest::newRow("GET of an empty text")
        << 0 << QString() << QString() << QString() << QByteArray("GET /np.php HTTP/1.1")
        << QByteArray() << QByteArray();
}

void TestHttpOutput::requestArrivesExactly() {
    QFETCH(int, requestType);
    QFETCH(QString, format);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, authorization);

    auto output = MakeOutput(QStringLiteral("/np.php"), format);
    output->HTTPRequestType = requestType;
    output->bAuthentication = !user.isEmpty();
    output->mstrUsername = user;
    output->mstrPassword = password;
    Run(*output);

    const QList<HttpTestServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].requestLine, requestLine);
    // Comparing the whole list checks order and completeness at once. The two content headers of a
    // POST follow the common ones, and Authorization comes last.
    QList<QByteArray> headers = CommonHeaders(m_server->port());
    if (requestType == 1) {
        headers << "Content-Type: application/x-www-form-urlencoded"
                << "Content-Length: " + QByteArray::number(body.size());
    }
    if (!authorization.isEmpty())
        headers << "Authorization: " + authorization;
    QCOMPARE(requests[0].headerLines, headers);
    QCOMPARE(requests[0].body, body);
    QCOMPARE(output->Status(), qint32(OutputStatusOK));
}

void TestHttpOutput::hostNamesThePortUnlessItIs80_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("80") << 80 << QByteArray("Host: example.org");
    QTest::newRow("8080") << 8080 << QByteArray("Host: example.org:8080");
}

void TestHttpOutput::hostNamesThePortUnlessItIs80() {
    QFETCH(int, port);
    QFETCH(QByteArray, host);
    clsZNTHTTPOutput output;
    output.ServerName = QStringLiteral("example.org");
    output.ServerPort = qint16(port);
    // BuildRequest needs no started output and no socket. Cutting at the line feed leaves the
    // carriage return on each line, so the match proves the line ending and also that no ":80"
    // follows the name.
    const QList<QByteArray> lines = output.BuildRequest(QStringLiteral("?a=1")).split('\n');
    QVERIFY(lines.contains(host + '\r'));
}

void TestHttpOutput::piecesAreSentOneRequestEach_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<QByteArray>>("requestLines");
    QTest::newRow("leading separator, two pieces")
        << QStringLiteral("####?a=1####?b=2")
        << QList<QByteArray>{"GET /u?a=1 HTTP/1.1", "GET /u?b=2 HTTP/1.1"};
    // This splits into "?a=1", two empty pieces and "?b=2"; the piece of two blanks has become
    // empty because leading blanks are skipped.
    QTest::newRow("empty pieces send nothing")
        << QStringLiteral("?a=1########  ####?b=2")
        << QList<QByteArray>{"GET /u?a=1 HTTP/1.1", "GET /u?b=2 HTTP/1.1"};
    QTest::newRow("separator and blanks at the end")
        << QStringLiteral("?a=1####   ") << QList<QByteArray>{"GET /u?a=1 HTTP/1.1"};
    QTest::newRow("leading blanks of a piece are skipped")
        << QStringLiteral("####   ?a=1") << QList<QByteArray>{"GET /u?a=1 HTTP/1.1"};
}

void TestHttpOutput::piecesAreSentOneRequestEach() {
    QFETCH(QString, format);
    QFETCH(QList<QByteArray>, requestLines);
    auto output = MakeOutput(QStringLiteral("/u"), format);
    Run(*output);
    QList<QByteArray> received;
    // The requests have to arrive in the order of the pieces, not just in the right number.
    for (const HttpTestServer::Request& request : m_server->requests())
        received << request.requestLine;
    QCOMPARE(received, requestLines);
}

void TestHttpOutput::errorAnswerShowsErrorUntilASuccess_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("401") << 401;
    QTest::newRow("500") << 500;
}

void TestHttpOutput::errorAnswerShowsErrorUntilASuccess() {
    QFETCH(int, answer);
    auto output = MakeOutput(QStringLiteral("/u"), QStringLiteral("?a=1"));
    m_server->setAnswerStatus(answer);
    Run(*output);

    qint32 colour = 0;
    QCOMPARE(output->GetStatusString(colour), QStringLiteral("Error"));
    QCOMPARE(colour, StatusColorRed);
    QVERIFY2(LogText().contains(QString::number(answer)), qPrintable(LogText()));

    // The output is neither restarted nor changed before the second run; the successful answer
    // alone has to clear the error.
    m_server->setAnswerStatus(200);
    Run(*output);
    QCOMPARE(output->GetStatusString(colour), QStringLiteral("OK"));
    // One request for each run: a failed one is not sent again by itself.
    QCOMPARE(m_server->requests().size(), 2);
}

void TestHttpOutput::refusedConnectionShowsConnecting() {
    // Listening and closing again yields a port on which nothing listens, so the connection is
    // refused at once instead of timing out.
    QTcpServer probe;
    QVERIFY(HttpTestServer::ListenOnShortPort(probe));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    auto output = MakeOutput(QStringLiteral("/u"), QStringLiteral("?a=1"));
    output->ServerPort = qint16(closedPort);
    Run(*output);

    qint32 colour = 0;
    QCOMPARE(output->GetStatusString(colour), QStringLiteral("Connecting"));
    QCOMPARE(colour, StatusColorYellow);
    QVERIFY2(LogText().contains(QStringLiteral("no connection")), qPrintable(LogText()));
    // After the failure the lent socket must be closed, so that the next update can connect with
    // it.
    QCOMPARE(m_socket.control.State(), int(SocketControl::StateClosed));
}

void TestHttpOutput::silentServerLeavesTheProgramResponsive() {
    SilentServer silent;
    QVERIFY(silent.listen());
    // Three requests: the server's silence is waited for once, not three times.
    auto output = MakeOutput(QStringLiteral("/silent"), QStringLiteral("?a=1####?b=2####?c=3"));
    output->ServerPort = qint16(silent.server.serverPort());

    // The silence lasts 5 s, far above the limit checked below, so a wait that blocked the event
    // loop would be caught.
    LoopGapMeter meter;
    meter.start();
    Run(*output);
    QVERIFY2(meter.stopAndReport("run") < 1000, "the event loop was held while the output waited");
    // Only the first of the three requests may have reached the server. A second one would add its
    // bytes to the same buffer.
    QCOMPARE(silent.received, QByteArray(output->BuildRequest(QStringLiteral("?a=1"))));
    QCOMPARE(output->Status(), qint32(OutputStatusError));
    const QString log = LogText();
    QVERIFY2(log.contains(QStringLiteral(": no status line from the server within 5 s")),
             qPrintable(log));
    // The requests that were not sent must be mentioned in the log and not vanish silently.
    QVERIFY2(log.contains(QStringLiteral("left out: the server did not answer in time")),
             qPrintable(log));
    QCOMPARE(m_socket.control.State(), int(SocketControl::StateClosed));
}

void TestHttpOutput::lettingGoOfTheSocketDuringAWait_data() {
    QTest::addColumn<bool>("destroySocket");
    QTest::newRow("output stopped") << false;
    QTest::newRow("socket destroyed") << true;
}

void TestHttpOutput::lettingGoOfTheSocketDuringAWait() {
    QFETCH(bool, destroySocket);
    SilentServer silent;
    QVERIFY(silent.listen());
    // Held by pointer so that one of the rows can destroy the socket while the output still
    // borrows it.
    auto element = std::make_unique<LentSocketElement>();
    clsZNTHTTPOutput output;
    output.ServerPort = qint16(silent.server.serverPort());
    output.StartOutput(&element->control);

    QCoro::waitFor(output.PrepareOutput(*m_service));
    // The update returns to its caller at its first wait.
    QCoro::Task<bool> update = output.UpdateOutput(*m_service);
    QVERIFY(!update.isReady());
    // Fires inside the event loop that waitFor runs below. 200 ms is well before the 5 s limit for
    // an answer, so the request is still waiting when its socket goes.
    QTimer::singleShot(200, this, [&] {
        if (destroySocket)
            element.reset();
        else
            output.StopOutput();
    });
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!QCoro::waitFor(update));
    // 2 s lies between the 200 ms of the timer and the 5 s limit, so it tells an update that was
    // woken from one that ran into its timeout.
    QVERIFY2(waited.elapsed() < 2000, "the request went on after the socket was let go of");

    // Letting go is not a failure of the server: the status is Off instead of an error, and no
    // missing answer is logged.
    QCOMPARE(output.Status(), qint32(OutputStatusOff));
    QVERIFY2(!LogText().contains(QStringLiteral("no status line")), qPrintable(LogText()));
}

// The request is made before its first wait; the service may be destroyed
// while it waits and is not touched again.
void TestHttpOutput::serviceGoneWhileTheRequestWaits() {
    auto service = std::make_unique<clsZNTService>();
    clsZNTItemInfo item;
    item.ItemName = QStringLiteral("Gone");
    service->SetCurrentItem(item);
    auto output = MakeOutput(QStringLiteral("/u"), QStringLiteral("?t=<ZNT_NOW_ITEMNAME>"));
    QCoro::Task<bool> update = output->UpdateOutput(*service);
    // An update that was already finished here would make the rest pointless, since the service is
    // meant to disappear in the middle of it.
    QVERIFY(!update.isReady());
    service.reset();
    QVERIFY(QCoro::waitFor(update));
    const QList<HttpTestServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].requestLine, QByteArray("GET /u?t=Gone HTTP/1.1"));
    QCOMPARE(output->Status(), qint32(OutputStatusOK));
}

// An output edited during its request: the old one lets go of the socket and
// the new one sends on it at once; the answer is the new one's alone.
void TestHttpOutput::replacedOutputLeavesTheSocketToItsSuccessor() {
    SilentServer silent;
    QVERIFY(silent.listen());
    clsZNTHTTPOutput old;
    old.ServerPort = qint16(silent.server.serverPort());
    old.StartOutput(&m_socket.control);
    QCoro::Task<bool> oldUpdate = old.UpdateOutput(*m_service);
    // Waits until the old request has reached the silent server, so that the old output is
    // certainly waiting for an answer when it loses the socket.
    QTRY_VERIFY_WITH_TIMEOUT(!silent.received.isEmpty(), 5000);

    old.StopOutput();
    auto replacement = MakeOutput(QStringLiteral("/new"), QStringLiteral("?a=1"));
    QCoro::Task<bool> newUpdate = replacement->UpdateOutput(*m_service);
    // The new update is waited for first, while the old one may still be unfinished on the same
    // socket. It has to succeed regardless, and the old one then ends with false.
    QVERIFY(QCoro::waitFor(newUpdate));
    QVERIFY(!QCoro::waitFor(oldUpdate));
    QCOMPARE(replacement->Status(), qint32(OutputStatusOK));
    // The old update ends after StopOutput and must not overwrite the Off that StopOutput left.
    QCOMPARE(old.Status(), qint32(OutputStatusOff));
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY2(!LogText().contains(QStringLiteral("HTTP request to")), qPrintable(LogText()));
}

void TestHttpOutput::blankCredentialWarnsAndSendsNoAuthorization_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("blank user name")
        << QString() << QStringLiteral("pw")
        << QStringList{QStringLiteral("The username for HTTP Authentication is blank")};
    QTest::newRow("blank password")
        << QStringLiteral("dj") << QString()
        << QStringList{QStringLiteral("The password for HTTP Authentication is blank")};
    // With both blank there is nothing to warn about; the request simply goes out without the
    // header.
    QTest::newRow("both blank") << QString() << QString() << QStringList();
}

// The warning is a box that holds nobody: every request goes out while it
// is open, and an output shows one such box at a time, not one per request.
void TestHttpOutput::blankCredentialWarnsAndSendsNoAuthorization() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, warnings);
    // Declared before the guard that installs it, so the prompter is still alive when the guard is
    // destroyed at the end of the test.
    FakePrompter prompter;
    ScopedPrompter installed(prompter);

    auto output = MakeOutput(QStringLiteral("/u"), QStringLiteral("?a=1"));
    output->bAuthentication = true;
    output->mstrUsername = user;
    output->mstrPassword = password;
    for (int run = 0; run < 3; ++run)
        Run(*output);

    // Two records are kept apart: messages has to stay empty, and the warning has to be found
    // among the notices.
    QVERIFY(prompter.messages.isEmpty());
    QCOMPARE(prompter.noticeTexts(), warnings);
    const QList<HttpTestServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    for (const HttpTestServer::Request& request : requests)
        QVERIFY(request.header("Authorization").isEmpty());
    // Without a warning there is no notice, and first() below must not be called on an empty list.
    if (warnings.isEmpty())
        return;
    QCOMPARE(prompter.notices.first().icon, PromptIcon::Exclamation);
    // Once read, the next request warns again.
    QVERIFY(prompter.noticeOpen(prompter.notices.first().key));
    // Ends the notice, as when the user has read it. The next run may then add a second one, so
    // the same text is expected twice.
    prompter.endNotice(prompter.notices.first().key);
    Run(*output);
    QCOMPARE(prompter.noticeTexts(), warnings + warnings);
}

void TestHttpOutput::passwordReachesNeitherLogNorStoreInClear() {
    auto output = MakeOutput(QStringLiteral("/u"), QStringLiteral("?a=1"));
    output->bAuthentication = true;
    output->mstrUsername = QStringLiteral("dj");
    output->mstrPassword = QString::fromLatin1(kPassword);
    // A refused login takes the path that writes to the log, which is where the credentials could
    // leak.
    m_server->setAnswerStatus(401);
    Run(*output);
    output->StoreOutputInformation(7, 1);

    const QString log = LogText();
    QVERIFY2(log.contains(QStringLiteral("401")), qPrintable(log));
    QVERIFY(!log.contains(QString::fromLatin1(kPassword)));
    // Base64 can be decoded by anyone, so the encoded pair in the log would give the password away
    // as much as the clear text.
    QVERIFY(!log.contains(QString::fromLatin1(("dj:" + kPassword).toBase64())));
    // The numbers passed to StoreOutputInformation become part of the place: 7 selects the
    // Service7 key, and 1 is the suffix of the value's name.
    const QString stored = GetRegistryString(
        HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT\\Service7\\HTTPRequest"),
        QStringLiteral("HTTPPassword1"), QString());
    // Needed for the next check to mean anything: an empty value would differ from the password
    // too, merely because nothing was stored.
    QVERIFY(!stored.isEmpty());
    QVERIFY(stored != QString::fromLatin1(kPassword));
}

// Borrowing the socket is enough to change the status from Off to OK; no connection is made in
// this test. GetStatusString also returns the matching colour through its argument.
void TestHttpOutput::statusFollowsTheLentSocket() {
    clsZNTHTTPOutput output;
    qint32 colour = 0;
    QCOMPARE(output.GetStatusString(colour), QStringLiteral("Off"));
    QCOMPARE(colour, StatusColorYellow);
    QVERIFY(output.StartOutput(&m_socket.control));
    QCOMPARE(output.GetStatusString(colour), QStringLiteral("OK"));
    QCOMPARE(colour, StatusColorWindow);
    QVERIFY(output.StopOutput());
    QCOMPARE(output.Status(), qint32(OutputStatusOff));
    QCOMPARE(output.GetShortTypeDescription(), QStringLiteral("HTTP"));
    QCOMPARE(output.GetInformationString(), QStringLiteral("(127.0.0.1:80)"));
    // A server name of blanks counts as none, so there is no address to show, not even the port.
    output.ServerName = QStringLiteral("  ");
    QCOMPARE(output.GetInformationString(), QString());
}

// Only 0 and 1 are request types. For any other number the output must not fall back to GET; it
// sends nothing, shows the error and logs the number.
void TestHttpOutput::unknownRequestTypeSendsNothing() {
    auto output = MakeOutput(QStringLiteral("/u"), QStringLiteral("?a=1"));
    output->HTTPRequestType = 2;
    Run(*output);
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(output->Status(), qint32(OutputStatusError));
    QVERIFY2(LogText().contains(QStringLiteral("request type 2")), qPrintable(LogText()));
}

void TestHttpOutput::settingsRoundTrip() {
    clsZNTHTTPOutput written;
    written.ServerName = QStringLiteral("news.example.org");
    written.ServerPort = 8080;
    written.HTTPRequestType = clsZNTHTTPOutput::RequestPOST;
    written.bAuthentication = true;
    written.mstrUsername = QStringLiteral("dj");
    // Holds a character outside ASCII and a colon, the sign that separates name and password in
    // Basic authorization. Both have to survive being stored and read back.
    written.mstrPassword = QStringLiteral("p\u00E4ss:w");
    written.URL = QStringLiteral("/np.php");
    written.SimpleTextFormat = QStringLiteral("t=<ZNT_NOW_ITEMNAME>");
    written.StoreOutputInformation(4, 2);

    // A second object, so the values compared below can only have come from the store.
    clsZNTHTTPOutput read;
    read.GetOutputInformation(4, 2);
    QCOMPARE(read.ServerName, written.ServerName);
    QCOMPARE(read.ServerPort, written.ServerPort);
    QCOMPARE(read.HTTPRequestType, written.HTTPRequestType);
    QCOMPARE(read.bAuthentication, written.bAuthentication);
    QCOMPARE(read.mstrUsername, written.mstrUsername);
    QCOMPARE(read.mstrPassword, written.mstrPassword);
    QCOMPARE(read.URL, written.URL);
    QCOMPARE(read.SimpleTextFormat, written.SimpleTextFormat);

    // Nothing was stored for output 9 of this service, so each value has to fall back to its
    // default.
    clsZNTHTTPOutput fresh;
    fresh.GetOutputInformation(4, 9);
    QCOMPARE(fresh.ServerName, clsZNTHTTPOutput::DefaultServerName);
    QCOMPARE(fresh.ServerPort, clsZNTHTTPOutput::DefaultServerPort);
    QCOMPARE(fresh.SimpleTextFormat, clsZNTHTTPOutput::DefaultFormat);
    QCOMPARE(fresh.HTTPRequestType, clsZNTHTTPOutput::RequestGET);
    QVERIFY(!fresh.bAuthentication);
}

void TestHttpOutput::storedPortReadsBack_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("a port") << 8080 << 8080;
    QTest::newRow("0") << 0 << 80;
    // The field ends at 32767, and a plain cast of 40000 would give -25536. Such a value is
    // replaced by the default port, as 0 is.
    QTest::newRow("above what the field holds") << 40000 << 80;
}

void TestHttpOutput::storedPortReadsBack() {
    QFETCH(int, stored);
    QFETCH(int, read);
    // Written straight to the registry, because ServerPort could not hold 40000 and storing
    // through an output would never produce this case.
    SaveRegistryLong(HKEY_LOCAL_MACHINE,
                     QStringLiteral("Software\\Tolvane\\ZNT\\Service5\\HTTPRequest"),
                     QStringLiteral("ServerPort1"), stored, -1);
    clsZNTHTTPOutput output;
    output.GetOutputInformation(5, 1);
    QCOMPARE(int(output.ServerPort), read);
}

QTEST_GUILESS_MAIN(TestHttpOutput)
#include "tst_httpoutput.moc"
