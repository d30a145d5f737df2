/*
 * Drives an encoder output against a local HTTP server that records requests and answers with a
 * chosen status, then compares what arrived, the status the output shows and the text it logged.
 * The server, the service and the lent socket live for the whole suite, so init() resets the
 * recorded requests, the answer, the log and the current item before a test begins. A normal send
 * goes through MakeShoutCast, which starts the output, and Run, which takes it through prepare,
 * update and finish. Servers that are closed or stay silent are made inside the tests that need
 * them. The last tests use no server: they check command parsing, the description text and the
 * stored settings.
 */
#include "HttpTestServer.h"
#include "LentSocketElement.h"
#include "LoopGapMeter.h"

#include "core/ItemInfo.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/EncoderOutput.h"
#include "platform/Cp1252.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

QString LogText() {
    QFile file(LogFilePath());
    return file.open(QIODevice::ReadOnly) ? Cp1252::decode(file.readAll()) : QString();
}

// The query parameters of a request line "GET <target> HTTP/1.1", each
// value percent-decoded and read as windows-1252.
struct ParsedRequestLine {
    QByteArray path;
    // A list and not a map, so that comparing it also checks the order of the parameters and shows
    // repeated ones.
    QList<QPair<QByteArray, QString>> parameters;
};

// Anything but three words split by single spaces gives an empty result. A space left unencoded in
// the target therefore makes a fourth word, and the caller's comparison fails.
ParsedRequestLine ParseRequestLine(const QByteArray& line) {
    ParsedRequestLine parsed;
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 3 || words[0] != "GET" || words[2] != "HTTP/1.1")
        return parsed;
    // For "/admin.cgi?pass=x" the question mark is at index 10: the path is the 10 characters
    // before it and the parameters start at index 11.
    const qsizetype question = words[1].indexOf('?');
    parsed.path = words[1].left(question);
    // The split on '&' comes before the decoding, so a value holding %26 stays in one piece.
    for (const QByteArray& pair : words[1].mid(question + 1).split('&')) {
        // The first '=' ends the name; later ones belong to the value. The decoding leaves '+' as
        // it is, so a space sent as '+' would show up as a wrong value.
        const qsizetype equals = pair.indexOf('=');
        parsed.parameters.append({pair.left(equals), Cp1252::decode(QByteArray::fromPercentEncoding(
                                                         pair.mid(equals + 1)))});
    }
    return parsed;
}

// The songs the server was sent, in order.
QStringList Songs(const QList<HttpTestServer::Request>& requests) {
    QStringList songs;
    for (const HttpTestServer::Request& request : requests) {
        // A request without a song adds nothing, while an empty song adds an empty entry. That is
        // how the tests tell a command with an empty value from no command.
        for (const auto& [name, value] : ParseRequestLine(request.requestLine).parameters) {
            if (name == "song")
                songs << value;
        }
    }
    return songs;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data supplies the
// rows for the test of the same name. init() runs again for every row, so rows don't see each
// other's requests or log.
class TestEncoderOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void shoutCastTitleArrivesIntact_data();
    void shoutCastTitleArrivesIntact();
    void preCueCommandKeepsTheRequestWhole();
    void commandsOfAFormat_data();
    void commandsOfAFormat();
    void defaultFormatSendsOneCommand();
    void shoutCastErrorAnswerShowsErrorUntilASuccess_data();
    void shoutCastErrorAnswerShowsErrorUntilASuccess();
    void failureEarlierInARunStaysShown();
    void shoutCastServerDownShowsUnknown();
    void silentShoutCastServerIsWaitedForOnce();
    void encoderLetGoOfDuringASend_data();
    void encoderLetGoOfDuringASend();
    void unavailableEncoderKindShowsItsStatus_data();
    void unavailableEncoderKindShowsItsStatus();
    void parseScriptCommand_data();
    void parseScriptCommand();
    void informationString_data();
    void informationString();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void missingSettingsReadAsDefaults();

private:
    std::unique_ptr<clsZNTEncoderOutput> MakeShoutCast(const QString& format);
    void Run(clsZNTEncoderOutput& output);
    void SetCurrentItem(const QString& name, const QString& artists = QString());

    // Declared first and so destroyed last: the directory is removed after the server that was
    // given a path in it.
    QTemporaryDir m_home;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<clsZNTService> m_service;
    // One socket is lent to the outputs of many tests, so a test that leaves it open would disturb
    // the next one.
    LentSocketElement m_socket;
};

void TestEncoderOutput::initTestCase() {
    QVERIFY(m_home.isValid());
    // Set before the service is created and before any test asks for the log path, so that code
    // reading the variable from then on gets this temporary directory.
    qputenv("TOLVANE_HOME", m_home.path().toUtf8());
    m_server = std::make_unique<HttpTestServer>(m_home.filePath(QStringLiteral("http")));
    QVERIFY2(m_server->start(), "the HTTP test server did not start");
    m_service = std::make_unique<clsZNTService>();
}

void TestEncoderOutput::init() {
    m_server->clearRequests();
    m_server->setAnswerStatus(200);
    LogLevel = -1;
    // Tests count log entries and check that some are absent, so text from an earlier row must not
    // remain.
    QFile::remove(LogFilePath());
    SetCurrentItem(QString());
}

void TestEncoderOutput::cleanupTestCase() {
    LogLevel = 0;
    m_server->stop();
}

// Returns an output that is already started on the shared socket. Some tests change the port
// afterwards and rely on it being read when a command is sent, not when the output starts.
std::unique_ptr<clsZNTEncoderOutput> TestEncoderOutput::MakeShoutCast(const QString& format) {
    auto output = std::make_unique<clsZNTEncoderOutput>();
    output->EncoderType = EncoderKindShoutCast;
    output->SHOUTCastServerName = QStringLiteral("127.0.0.1");
    // The field is a signed 16-bit number, so only ports up to 32767 keep their value; 40000 would
    // turn into -25536. This is why the other servers in these tests listen through
    // ListenOnShortPort.
    output->SHOUTCastServerPort = qint16(m_server->port());
    // The ampersand, space, hash and non-ASCII letter would each damage a query string if they
    // were sent without encoding.
    output->SHOUTCastServerPassword = QStringLiteral("p&ss w\u00F6rd#1");
    output->SimpleTextFormat = format;
    output->StartOutput(&m_socket.control);
    return output;
}

// One complete run. waitFor keeps the event loop turning until the coroutine has ended, so the
// three steps follow each other strictly while sockets and timers still work.
void TestEncoderOutput::Run(clsZNTEncoderOutput& output) {
    QCoro::waitFor(output.PrepareOutput(*m_service));
    QCoro::waitFor(output.UpdateOutput(*m_service));
    QCoro::waitFor(output.FinishOutput(*m_service));
}

void TestEncoderOutput::SetCurrentItem(const QString& name, const QString& artists) {
    clsZNTItemInfo item;
    item.ItemName = name;
    item.Artists = artists;
    m_service->SetCurrentItem(item);
}

void TestEncoderOutput::shoutCastTitleArrivesIntact_data() {
    QTest::addColumn<QString>("title");
    // Left unencoded, '&' would begin a new parameter and '#' would start a fragment, so the title
    // would arrive cut.
    QTest::newRow("ampersand, hash and question mark") << QStringLiteral("Tom & Jerry #1? mode=x");
    QTest::newRow("non-ASCII letters")
        << QStringLiteral("Bj\u00F6rk \u2013 J\u00F3ga (\u00C7a va)");
    // The percent sign has to travel as %25, and the spaces as %20 rather than '+', because the
    // parser decodes nothing but percent sequences.
    QTest::newRow("percent and plus") << QStringLiteral("100% + more");
}

void TestEncoderOutput::shoutCastTitleArrivesIntact() {
    QFETCH(QString, title);
    SetCurrentItem(title);
    auto output = MakeShoutCast(QStringLiteral("TEXT:<ZNT_NOW_ITEMNAME>"));
    Run(*output);

    const QList<HttpTestServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    const ParsedRequestLine line = ParseRequestLine(requests[0].requestLine);
    QCOMPARE(line.path, QByteArray("/admin.cgi"));
    // Names, values and order must all match, and an extra parameter fails too.
    const QList<QPair<QByteArray, QString>> expected = {{"pass", output->SHOUTCastServerPassword},
                                                        {"mode", QStringLiteral("updinfo")},
                                                        {"song", title}};
    QCOMPARE(line.parameters, expected);
    // Compared exactly and in order; the odd blanks in "en -gb" and "gzip , deflate" are part of
    // what is expected.
    const QList<QByteArray> headers = {
        "Accept: */*", "Accept-Language: en -gb", "Accept-Encoding: gzip , deflate",
        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)",
        "Host: 127.0.0.1:" + QByteArray::number(m_server->port())};
    QCOMPARE(requests[0].headerLines, headers);
    QCOMPARE(output->Status(), qint32(OutputStatusOK));
}

// Sends a single command between prepare and finish, with no update. Its value ends in CR LF,
// which would end the request line early if it were not encoded.
void TestEncoderOutput::preCueCommandKeepsTheRequestWhole() {
    auto output = MakeShoutCast(QStringLiteral("TEXT:x"));
    QCoro::waitFor(output->PrepareOutput(*m_service));
    QCoro::waitFor(output->SendScriptCommand(QStringLiteral("CMD"), QStringLiteral("SAE\r\n")));
    QCoro::waitFor(output->FinishOutput(*m_service));

    const QList<HttpTestServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    // With " HTTP/1.1" directly after the encoded line break, song is shown to be the last
    // parameter and the request line to be unbroken.
    QVERIFY(requests[0].requestLine.contains("&song=SAE%0D%0A HTTP/1.1"));
    // The same number of headers as in an ordinary update, so nothing from the value has spilled
    // into them.
    QCOMPARE(requests[0].headerLines.size(), 5);
}

void TestEncoderOutput::commandsOfAFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("sendEmptyStrings");
    QTest::addColumn<QStringList>("songs");
    // Splits at "####" into an empty piece, "TEXT:a", "TEXT:", "  b" and ":c". The empty first
    // piece is no command, "TEXT:" is a command with an empty value, "  b" loses its blanks, and
    // ":c" has the value c. The songs are a, b, c, with an empty one after a when empty values are
    // sent.
    const QString pieces = QStringLiteral("####TEXT:a####TEXT:####  b####:c");
    QTest::newRow("empty value skipped")
        << pieces << 0
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("empty value sent")
        << pieces << 1
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("one command without separator, empty, skipped")
        << QStringLiteral("TEXT:") << 0 << QStringList();
    QTest::newRow("one command without separator, empty, sent")
        << QStringLiteral("TEXT:") << 1 << QStringList{QString()};
    // Sending empty values is switched on here, yet the blank piece gives no song: a piece without
    // content is not a command with an empty value.
    QTest::newRow("trailing separator and blanks make no command")
        << QStringLiteral("TEXT:a####   ") << 1 << QStringList{QStringLiteral("a")};
}

void TestEncoderOutput::commandsOfAFormat() {
    QFETCH(QString, format);
    QFETCH(int, sendEmptyStrings);
    QFETCH(QStringList, songs);
    auto output = MakeShoutCast(format);
    output->SendEmptyStrings = qint16(sendEmptyStrings);
    Run(*output);
    QCOMPARE(Songs(m_server->requests()), songs);
}

void TestEncoderOutput::defaultFormatSendsOneCommand() {
    SetCurrentItem(QStringLiteral("Hello"), QStringLiteral("Band"));
    auto output = MakeShoutCast(clsZNTEncoderOutput::DefaultFormat);
    Run(*output);
    const QStringList songs = Songs(m_server->requests());
    // The default format holds no separator that yields a second command, so one run makes one
    // request.
    QCOMPARE(songs.size(), 1);
    QVERIFY2(songs[0].contains(QStringLiteral("Hello")), qPrintable(songs[0]));
}

void TestEncoderOutput::shoutCastErrorAnswerShowsErrorUntilASuccess_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("401") << 401;
    QTest::newRow("500") << 500;
}

// An HTTP error must show as a red "Error" after the run, and a later successful run on the same
// output must clear it.
void TestEncoderOutput::shoutCastErrorAnswerShowsErrorUntilASuccess() {
    QFETCH(int, answer);
    auto output = MakeShoutCast(QStringLiteral("TEXT:x"));
    m_server->setAnswerStatus(answer);
    Run(*output);

    qint32 colour = 0;
    QCOMPARE(output->GetStatusString(colour), QStringLiteral("Error"));
    QCOMPARE(colour, StatusColorRed);
    const QString log = LogText();
    QVERIFY2(log.contains(QString::number(answer)), qPrintable(log));
    // The log may name the failure but not the password. This looks for the plain form, the next
    // check for the percent-encoded one.
    QVERIFY(!log.contains(QStringLiteral("w\u00F6rd")));
    QVERIFY(!log.contains(QStringLiteral("p%26ss")));

    m_server->setAnswerStatus(200);
    Run(*output);
    QCOMPARE(output->GetStatusString(colour), QStringLiteral("OK"));
}

void TestEncoderOutput::failureEarlierInARunStaysShown() {
    // The first command goes to a server that refuses it; the second, in the
    // same run, succeeds: the run still shows its failure.
    auto output = MakeShoutCast(QStringLiteral("####TEXT:a####TEXT:b"));
    // The statuses are given out in turn: 500 answers the first command and 200 the second. Only a
    // new run may clear an error, not a later command of the same run.
    m_server->setAnswerStatuses({500, 200});
    Run(*output);
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(output->Status(), qint32(OutputStatusError));
}

void TestEncoderOutput::shoutCastServerDownShowsUnknown() {
    // Listening briefly finds a port that is free and fits the 16-bit field; closing it again
    // leaves nothing there to accept the connection.
    QTcpServer probe;
    QVERIFY(HttpTestServer::ListenOnShortPort(probe));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    auto output = MakeShoutCast(QStringLiteral("TEXT:x"));
    output->SHOUTCastServerPort = qint16(closedPort);
    Run(*output);
    qint32 colour = 0;
    // A failed connection is kept apart from a bad answer: it shows a yellow "Unknown", where an
    // HTTP error or a silent server gives "Error".
    QCOMPARE(output->Status(), qint32(OutputStatusConnecting));
    QCOMPARE(output->GetStatusString(colour), QStringLiteral("Unknown"));
    QCOMPARE(colour, StatusColorYellow);
    QVERIFY2(LogText().contains(QStringLiteral("no connection")), qPrintable(LogText()));
}

void TestEncoderOutput::silentShoutCastServerIsWaitedForOnce() {
    // Accepted by the system, never read or answered.
    QTcpServer silent;
    QVERIFY(HttpTestServer::ListenOnShortPort(silent));
    auto output = MakeShoutCast(QStringLiteral("####TEXT:a####TEXT:b"));
    output->SHOUTCastServerPort = qint16(silent.serverPort());

    LoopGapMeter meter;
    meter.start();
    Run(*output);
    // The run lasts about 5 s waiting for a status line, so a gap under 1000 ms shows that the
    // wait gives control back to the event loop.
    QVERIFY2(meter.stopAndReport("run") < 1000, "the event loop was held while the output waited");
    QCOMPARE(output->Status(), qint32(OutputStatusError));
    int connections = 0;
    while (QTcpSocket* accepted = silent.nextPendingConnection()) {
        ++connections;
        delete accepted;
    }
    // The format has two commands but one connection was made: after the first timeout the rest
    // are left out, so a silent server costs 5 s and not 10.
    QCOMPARE(connections, 1);
    const QString log = LogText();
    QVERIFY2(log.contains(QStringLiteral("ShoutCast update to 127.0.0.1:") +
                          QString::number(silent.serverPort()) +
                          QStringLiteral(": no status line from the server within 5 s")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Commands left out: the encoder did not answer in time")),
             qPrintable(log));
}

void TestEncoderOutput::encoderLetGoOfDuringASend_data() {
    QTest::addColumn<bool>("startedAgain");
    QTest::newRow("stopped") << false;
    QTest::newRow("started again on another socket") << true;
}

// The output stops (or starts again) while its encoder waits on a silent
// server: the encoder in use stays alive until its send has ended, the run
// sends nothing more and reports nothing.
void TestEncoderOutput::encoderLetGoOfDuringASend() {
    QFETCH(bool, startedAgain);
    QTcpServer silent;
    QVERIFY(HttpTestServer::ListenOnShortPort(silent));
    auto output = MakeShoutCast(QStringLiteral("####TEXT:a####TEXT:b"));
    output->SHOUTCastServerPort = qint16(silent.serverPort());
    LentSocketElement other;

    QCoro::waitFor(output->PrepareOutput(*m_service));
    // The coroutine starts at once and returns here at its first wait, so the test can act while
    // the send is still in progress.
    QCoro::Task<bool> update = output->UpdateOutput(*m_service);
    QVERIFY(!update.isReady());
    // Waiting for the connection makes sure the stop comes while the encoder waits for an answer,
    // not before it has connected.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 5000);
    output->StopOutput();
    if (startedAgain)
        output->StartOutput(&other.control);
    QElapsedTimer waited;
    waited.start();
    QCoro::waitFor(update);
    // The limit is well below the 5 s answer timeout, so passing shows that letting go of the
    // encoder ended the wait.
    QVERIFY2(waited.elapsed() < 2000, "the run went on after the encoder was let go of");

    // The status belongs to the latest start or stop. If the abandoned run still wrote its result,
    // a restarted output would show an error here.
    QCOMPARE(output->Status(), startedAgain ? qint32(OutputStatusOK) : qint32(OutputStatusOff));
    int connections = 0;
    while (QTcpSocket* accepted = silent.nextPendingConnection()) {
        ++connections;
        delete accepted;
    }
    // One connection means that the second command was not sent, neither through the old encoder
    // nor through the new one.
    QCOMPARE(connections, 1);
    QVERIFY2(!LogText().contains(QStringLiteral("ShoutCast update to")), qPrintable(LogText()));
    QCOMPARE(other.control.State(), int(SocketControl::StateClosed));
    // The socket the output let go of is the window's again; it closes it.
    m_socket.control.Close();
}

void TestEncoderOutput::unavailableEncoderKindShowsItsStatus_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("word");
    QTest::addColumn<qint32>("colour");
    QTest::newRow("RealProducer") << 1 << QStringLiteral("RealProducerControl.ProducerControl")
                                  << QStringLiteral("Error") << StatusColorRed;
    QTest::newRow("ASF real-time encoder")
        << 4 << QStringLiteral("Asf.RealTimeEncoder") << QStringLiteral("Error") << StatusColorRed;
    // This kind shows a yellow "Off", unlike the red "Error" of the other two.
    QTest::newRow("Windows Media Encoder 7") << 7 << QStringLiteral("WMEncAgt.WMEncoderAgent")
                                             << QStringLiteral("Off") << StatusColorYellow;
}

void TestEncoderOutput::unavailableEncoderKindShowsItsStatus() {
    QFETCH(int, kind);
    QFETCH(QString, className);
    QFETCH(QString, word);
    QFETCH(qint32, colour);
    clsZNTEncoderOutput output;
    output.EncoderType = kind;
    // Aimed at the recording server, which must see nothing.
    output.SHOUTCastServerPort = qint16(m_server->port());
    output.SimpleTextFormat = QStringLiteral("TEXT:x");

    // The start reports failure, and the calls that follow must be harmless: a full run and a
    // single command send nothing and leave the socket closed.
    QVERIFY(!output.StartOutput(&m_socket.control));
    Run(output);
    QCoro::waitFor(output.PrepareOutput(*m_service));
    QCoro::waitFor(output.SendScriptCommand(QStringLiteral("CMD"), QStringLiteral("SAE\r\n")));
    QCoro::waitFor(output.FinishOutput(*m_service));

    qint32 shownColour = 0;
    QCOMPARE(output.GetStatusString(shownColour), word);
    QCOMPARE(shownColour, colour);
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(m_socket.control.State(), int(SocketControl::StateClosed));
    const QString log = LogText();
    // The output is used several times after the failed start, but the missing class is logged
    // once and not at every use.
    QCOMPARE(log.count(className), 1);
    QCOMPARE(log.count(QStringLiteral("not available")), 1);
}

void TestEncoderOutput::parseScriptCommand_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    // Only the first colon separates type from value; the second stays in the value.
    QTest::newRow("type and value") << QStringLiteral("CAPTION:Hi: there")
                                    << QStringLiteral("CAPTION") << QStringLiteral("Hi: there");
    QTest::newRow("no colon") << QStringLiteral("Hi there") << QStringLiteral("TEXT")
                              << QStringLiteral("Hi there");
    QTest::newRow("leading colon")
        << QStringLiteral(":rest") << QStringLiteral("TEXT") << QStringLiteral("rest");
    QTest::newRow("leading separator")
        << QStringLiteral("####URL:x") << QStringLiteral("URL") << QStringLiteral("x");
    // The colon counts as a separator up to position 50, counted from 1. After 49 letters it is at
    // position 50 and splits the text; after 50 letters it is at 51, so the whole text becomes the
    // value with the type TEXT.
    QTest::newRow("colon at position 50") << QString(49, QLatin1Char('t')) + QStringLiteral(":v")
                                          << QString(49, QLatin1Char('t')) << QStringLiteral("v");
    QTest::newRow("colon after position 50")
        << QString(50, QLatin1Char('t')) + QStringLiteral(":v") << QStringLiteral("TEXT")
        << QString(50, QLatin1Char('t')) + QStringLiteral(":v");
    QTest::newRow("empty") << QString() << QStringLiteral("TEXT") << QString();
}

void TestEncoderOutput::parseScriptCommand() {
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QString parsedType;
    QString parsedValue;
    clsZNTEncoderOutput::ParseScriptCommand(text, parsedType, parsedValue);
    QCOMPARE(parsedType, type);
    QCOMPARE(parsedValue, value);
}

void TestEncoderOutput::informationString_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("firstField");
    QTest::addColumn<QString>("information");
    QTest::newRow("none") << 0 << QString() << QStringLiteral("No Encoder type selected");
    QTest::newRow("RealProducer") << 1 << QString() << QString();
    // The port is not set by the test, so 8000 comes from the output's own default.
    QTest::newRow("ShoutCast") << 2 << QStringLiteral("radio.example")
                               << QStringLiteral("(radio.example:8000)");
    // A server name of blanks counts as none and gives an empty description.
    QTest::newRow("ShoutCast without server") << 2 << QStringLiteral(" ") << QString();
    QTest::newRow("ASF") << 4 << QStringLiteral("C:\\a.asd") << QStringLiteral("(C:\\a.asd)");
    QTest::newRow("WME7") << 7 << QStringLiteral("studio") << QStringLiteral("(studio/live)");
    QTest::newRow("WME7 without computer") << 7 << QString() << QString();
    QTest::newRow("other") << 3 << QStringLiteral("x") << QString();
}

void TestEncoderOutput::informationString() {
    QFETCH(int, kind);
    QFETCH(QString, firstField);
    QFETCH(QString, information);
    clsZNTEncoderOutput output;
    output.EncoderType = kind;
    // The same text goes into the fields of three encoder kinds, so the result shows which one the
    // selected kind reads.
    output.SHOUTCastServerName = firstField;
    output.ASDFileLocation = firstField;
    output.WME7ComputerName = firstField;
    output.WME7StreamIDName = QStringLiteral("live");
    QCOMPARE(output.GetInformationString(), information);
    QCOMPARE(output.GetShortTypeDescription(), QStringLiteral("Encoder"));
}

void TestEncoderOutput::settingsRoundTrip_data() {
    QTest::addColumn<int>("sendEmptyStrings");
    // Both values are needed: a missing setting reads as 1, so a lost value would be noticed only
    // in the row that stores 0.
    QTest::newRow("send empty strings") << 1;
    QTest::newRow("skip empty strings") << 0;
}

void TestEncoderOutput::settingsRoundTrip() {
    QFETCH(int, sendEmptyStrings);
    clsZNTEncoderOutput written;
    written.EncoderType = EncoderKindShoutCast;
    written.ASDFileLocation = QStringLiteral("C:\\a.asd");
    written.WME7ComputerName = QStringLiteral("studio");
    written.WME7StreamIDName = QStringLiteral("live");
    written.SHOUTCastServerName = QStringLiteral("radio.example");
    // Different from the default port, so reading back a default cannot pass for a stored value.
    written.SHOUTCastServerPort = 8010;
    written.SHOUTCastServerPassword = QStringLiteral("p&ss w\u00F6rd");
    written.SendEmptyStrings = qint16(sendEmptyStrings);
    written.SimpleTextFormat = QStringLiteral("TEXT:<ZNT_NOW_ITEMNAME>");
    // The two numbers pick the storage place: 6 goes into the key name "Service6" and 3 is
    // appended to the value names.
    written.StoreOutputInformation(6, 3);

    clsZNTEncoderOutput read;
    read.GetOutputInformation(6, 3);
    QCOMPARE(read.EncoderType, written.EncoderType);
    QCOMPARE(read.ASDFileLocation, written.ASDFileLocation);
    QCOMPARE(read.WME7ComputerName, written.WME7ComputerName);
    QCOMPARE(read.WME7StreamIDName, written.WME7StreamIDName);
    QCOMPARE(read.SHOUTCastServerName, written.SHOUTCastServerName);
    QCOMPARE(read.SHOUTCastServerPort, written.SHOUTCastServerPort);
    QCOMPARE(read.SHOUTCastServerPassword, written.SHOUTCastServerPassword);
    QCOMPARE(read.SendEmptyStrings, written.SendEmptyStrings);
    QCOMPARE(read.SimpleTextFormat, written.SimpleTextFormat);

    const QString stored = GetRegistryString(
        HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT\\Service6\\Encoder"),
        QStringLiteral("SHOUTCastServerPassword3"), QString());
    QVERIFY(!stored.isEmpty());
    // The password must be stored in some changed form, while the comparison above shows that
    // reading gives back the original.
    QVERIFY(stored != written.SHOUTCastServerPassword);
}

void TestEncoderOutput::missingSettingsReadAsDefaults() {
    clsZNTEncoderOutput read;
    // No test here stores anything for output 9 of service 6, so each value read must come from
    // its fallback.
    read.GetOutputInformation(6, 9);
    QCOMPARE(read.EncoderType, qint32(EncoderKindNone));
    QCOMPARE(read.SimpleTextFormat, clsZNTEncoderOutput::DefaultFormat);
    QCOMPARE(read.SimpleTextFormat.size(), 200);
    QCOMPARE(read.SendEmptyStrings, qint16(1));
    QCOMPARE(read.SHOUTCastServerName, clsZNTEncoderOutput::DefaultServerName);
    QCOMPARE(read.SHOUTCastServerPort, clsZNTEncoderOutput::DefaultShoutCastPort);
    QCOMPARE(read.WME7ComputerName, QString());
    QCOMPARE(read.SHOUTCastServerPassword, QString());
}

// Makes a main function with an event loop but no GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEncoderOutput)
#include "tst_encoderoutput.moc"
