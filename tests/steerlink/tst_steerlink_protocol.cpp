// The server's side of the line protocol, seen from plain TCP clients: reply
// bytes, framing, field reading, grant rules and the server's own edge cases.

#include "SteerlinkTestKit.h"

#include "FakePrompter.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace steerlink;
using testkit::RawClient;

namespace {

// The help text line by line, without terminators, as those depend on the server's setting.
// Replies are compared byte for byte, so the blanks at the ends of some lines count.
const char* const kHelpLines[] = {
    "-",
    "-Commands:",
    "-   HELP                 :   Displays this help message",
    "-   LIST                 :   Displays a test message",
    "-   SERVICE_NAME?        :   Displays the service name of VLX ",
    "-   STATUS?              :   Displays the current status of and ",
    "-                            details of other connections",
    "-   VERSION?             :   Displays the current version number ",
    "-",
    "-Network Control Commands:",
    "-   NET_CONTROL?         :   Shows the name of the current Controller ",
    "-   NET_CONTROL_LOGON    :   Request to make yourself the Controller ",
    "-   NET_CONTROL_LOGOFF   :   Request to release yourself as Controller ",
};

// Every line gets the terminator, and one more closes the message as a whole, so the reply ends
// with two of them. With "|" as terminator the breaks inside the text change as well.
QByteArray helpReply(const QByteArray& terminator = "\r") {
    QByteArray reply;
    for (const char* line : kHelpLines)
        reply += QByteArray(line) + terminator;
    return reply + terminator;
}

// Unlike the help reply, this one has no extra terminator after its last line.
QByteArray gamesReply() {
    return "-\r-Chess\r-Draughts\r-Backgammon\r-Tic-Tac-Toe\r-Global Thermonuclear war\r-\r";
}

const QByteArray kVersionReply = "VERSION 2.5.31\r";
const QByteArray kNoOptionReply = "-Currently the only option is to LIST GAMES\r";

// A listening server and plain clients connected to it.
class ServerFixture {
public:
    // Events are recorded from before the server listens, so a test can compare the complete list
    // from the first grant on.
    ServerFixture() {
        testkit::recordEvents(server, events);
        port = testkit::listen(server);
    }

    // Adds a client and returns it once the server has answered it. A TCP connection alone proves
    // little, since the server may still close it for want of a slot. The VERSION? reply is taken
    // out of the received bytes, so tests start with an empty buffer.
    RawClient& connectClient() {
        // Clients are held by pointer so that the references handed out stay valid when the vector
        // grows.
        clients.push_back(std::make_unique<RawClient>());
        RawClient& client = *clients.back();
        if (client.connectTo(port)) // a reply proves the server serves it
            client.send("VERSION?\r");
        // QVERIFY would return without a value on failure, which a function returning a reference
        // cannot do. The plain call records the failure and carries on, so the caller still gets a
        // client.
        QTest::qVerify(client.expect(kVersionReply), "client.expect(kVersionReply)",
                       "client not served", __FILE__, __LINE__);
        return client;
    }

    // A client that logs on and is granted control.
    RawClient& connectController(const QByteArray& logonParameters) {
        // The parameters are sent as given: a name, then the release mode, then the request mode.
        // "bob 2,0" is thus a controller that never releases and asked politely.
        RawClient& client = connectClient();
        client.send("NET_CONTROL_LOGON " + logonParameters + "\r");
        QTest::qVerify(client.expect("NET_CONTROL_START\r"), "client.expect(START)",
                       "no control granted", __FILE__, __LINE__);
        return client;
    }

    QStringList events; // outlives the server, whose unloading raises events
    NetworkControlServer server;
    quint16 port = 0;
    // Declared last, so the clients are destroyed before the server they are connected to.
    std::vector<std::unique_ptr<RawClient>> clients;
};

} // namespace

// Most tests build a ServerFixture, send raw bytes from one or more clients and compare both the
// bytes that come back and the events the host sees. Where nothing should come back, a VERSION?
// sent afterwards serves as a marker: replies come in order, so a stray one would stand before it.
class TestSteerlinkProtocol : public QObject {
    Q_OBJECT

private slots:
    void repliesToQueries_data();
    void repliesToQueries();
    void linesSplitAcrossChunksAreJoined();
    void lineFeedsAreStrippedOnlyWhenAsked_data();
    void lineFeedsAreStrippedOnlyWhenAsked();
    void usesTheConfiguredTerminator();
    void hostMayReplaceHelpAndStatusTexts();
    void logonReadsItsFields_data();
    void logonReadsItsFields();
    void statusAndQueryNameTheController();
    void controllerLinesReachTheHostOthersAreIgnored();
    void politeRequestIsRefusedByWaitingController();
    void forceRequestTakesOverNeverReleasingController();
    void repeatedLogonOfTheControllerIsGrantedAgain();
    void logoffEndsControlAndTellsEveryone();
    void partialLineIsDroppedWhenItsConnectionCloses();
    void sixthClientIsNotServedUntilASlotFrees();
    void controllerDropTellsEveryoneLeft();
    void listenPortKeepsItsValueWhileListening();
    void listenOnBusyPortShowsFailure();
    void sendToControllerNeedsAController();
    void bootEndsControlSilentlyAndKeepsListening();
    void unloadTellsTheControllerItsControlEnded();
};

void TestSteerlinkProtocol::repliesToQueries_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("HELP") << QByteArray("HELP\r") << helpReply();
    QTest::newRow("help in lower case") << QByteArray("help\r") << helpReply();
    QTest::newRow("HELP with parameters") << QByteArray("Help me\r") << helpReply();
    // The text ends with its own carriage return and the message adds another, hence the two at
    // the end.
    QTest::newRow("STATUS? without controller")
        << QByteArray("STATUS?\r") << QByteArray("-\r-No Current Controller\r-\r\r");
    QTest::newRow("VERSION?") << QByteArray("VERSION?\r") << kVersionReply;
    // With no controller the reply is the command word and a blank, with neither name nor mode.
    QTest::newRow("NET_CONTROL? without controller")
        << QByteArray("NET_CONTROL?\r") << QByteArray("NET_CONTROL \r");
    QTest::newRow("LIST GAMES") << QByteArray("LIST GAMES\r") << gamesReply();
    QTest::newRow("list games in lower case") << QByteArray("list games\r") << gamesReply();
    // Blanks before and after the argument are dropped, and its case does not matter.
    QTest::newRow("LIST argument trimmed") << QByteArray("LIST   Games  \r") << gamesReply();
    QTest::newRow("LIST without argument") << QByteArray("LIST\r") << kNoOptionReply;
    QTest::newRow("LIST other argument") << QByteArray("LIST CHESS\r") << kNoOptionReply;
    // One chunk may hold several lines; each is answered in turn.
    QTest::newRow("two commands in one chunk")
        << QByteArray("HELP\rNET_CONTROL?\r") << helpReply() + "NET_CONTROL \r";
    QTest::newRow("LIST GAMES twice in one chunk")
        << QByteArray("LIST GAMES\rLIST GAMES\r") << gamesReply() + gamesReply();
    // Lines that get no reply are followed by VERSION? so that only its
    // reply may arrive.
    QTest::newRow("SERVICE_NAME? is no command")
        << QByteArray("SERVICE_NAME?\rVERSION?\r") << kVersionReply;
    // Logging off without having control is ignored: no NET_CONTROL_END comes back and no event is
    // raised.
    QTest::newRow("LOGOFF without control")
        << QByteArray("NET_CONTROL_LOGOFF\rVERSION?\r") << kVersionReply;
    QTest::newRow("free text without control")
        << QByteArray("TITLE=Song\rVERSION?\r") << kVersionReply;
    QTest::newRow("empty lines") << QByteArray("\r\r\rVERSION?\r") << kVersionReply;
    // The question mark belongs to the command, so VERSION alone matches nothing.
    QTest::newRow("unknown command") << QByteArray("VERSION\rVERSION?\r") << kVersionReply;
    // Bytes above 127 must not upset the reading of the lines that follow. In the literal, the
    // blank after \xE9 also ends the escape, which would otherwise take in any hex digit behind
    // it.
    QTest::newRow("windows-1252 text") << QByteArray("caf\xE9 \x80\rVERSION?\r") << kVersionReply;
}

void TestSteerlinkProtocol::repliesToQueries() {
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, reply);
    ServerFixture fixture;
    RawClient& client = fixture.connectClient();
    client.send(sent);
    QVERIFY2(client.expect(reply), client.received.constData());
    // Queries, and lines from a client without control, raise none of the recorded host events.
    QVERIFY(fixture.events.isEmpty());
}

void TestSteerlinkProtocol::linesSplitAcrossChunksAreJoined() {
    ServerFixture fixture;
    QStringList raw;
    // Connected before the client, so the VERSION? that connectClient sends is counted as the
    // first chunk.
    connect(&fixture.server, &NetworkControlServer::RawNetworkMessage, this,
            [&raw](const QString& text) { raw << text; });
    RawClient& client = fixture.connectClient();
    client.send("VERS");
    // The rest of the line is held back until the server has reported the first part. Without this
    // wait TCP could deliver both parts as one chunk and nothing would be split.
    QVERIFY(QTest::qWaitFor([&] { return raw.size() == 2; }, testkit::kWaitMs));
    QCOMPARE(raw.last(), QStringLiteral("VERS")); // reported before any line is complete
    client.send("ION?\r");
    QVERIFY(client.expect(kVersionReply));
}

void TestSteerlinkProtocol::lineFeedsAreStrippedOnlyWhenAsked_data() {
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QByteArray>("reply");
    // Once the line feed is gone, the text after HELP is a proper VERSION?, so both version
    // requests are answered.
    QTest::newRow("stripped") << true << helpReply() + kVersionReply + kVersionReply;
    // The line after CR LF begins with the line feed and matches nothing.
    QTest::newRow("kept") << false << helpReply() + kVersionReply;
}

void TestSteerlinkProtocol::lineFeedsAreStrippedOnlyWhenAsked() {
    QFETCH(bool, strip);
    QFETCH(QByteArray, reply);
    ServerFixture fixture;
    fixture.server.setStripLineFeeds(strip);
    RawClient& client = fixture.connectClient();
    client.send("HELP\r\nVERSION?\rVERSION?\r");
    QVERIFY2(client.expect(reply), client.received.constData());
}

void TestSteerlinkProtocol::usesTheConfiguredTerminator() {
    ServerFixture fixture;
    fixture.server.setEndMessageCharacter(QStringLiteral("|"));
    // Connected by hand, because connectClient ends its VERSION? with a carriage return, which no
    // longer ends a line here.
    RawClient client;
    QVERIFY(client.connectTo(fixture.port));
    client.send("VERSION?\r|HELP|");
    // The carriage return is now part of the line, which matches nothing.
    QVERIFY(client.expect(helpReply("|")));
    // The reply ends with the configured character too, not with a carriage return.
    client.send("version?|");
    QVERIFY(client.expect("VERSION 2.5.31|"));
}

void TestSteerlinkProtocol::hostMayReplaceHelpAndStatusTexts() {
    ServerFixture fixture;
    // Both signals pass the text by reference, already filled with the server's own wording, and
    // the server sends what the handlers leave in it. This handler replaces the text; the next one
    // adds to it.
    connect(&fixture.server, &NetworkControlServer::GetStatusMessageText, this,
            [](QString& text) { text = QStringLiteral("All is well"); });
    connect(&fixture.server, &NetworkControlServer::GetHelpMessageText, this,
            [](QString& text) { text += QStringLiteral("-More\r"); });
    RawClient& client = fixture.connectClient();
    client.send("STATUS?\rHELP\r");
    // chopped(1) takes off the terminator that closes the message, leaving the help text proper.
    // The host's line follows it, and the closing terminator comes last, hence the two carriage
    // returns after "-More".
    QVERIFY2(client.expect("All is well\r" + helpReply().chopped(1) + "-More\r\r"),
             client.received.constData());
}

void TestSteerlinkProtocol::logonReadsItsFields_data() {
    QTest::addColumn<QByteArray>("logon");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("queryReply");

    // The query shows only the first number, the release mode: "2,1" gives 2, and the request mode
    // 1 does not appear.
    QTest::newRow("name and modes")
        << QByteArray("NET_CONTROL_LOGON bob 2,1") << "BOB" << QByteArray("NET_CONTROL BOB 2\r");
    // Blanks around the name, the numbers and the comma are ignored, and the name is turned to
    // upper case.
    QTest::newRow("blanks and letter case") << QByteArray("net_control_logon   Bob   1 , 0")
                                            << "BOB" << QByteArray("NET_CONTROL BOB 1\r");
    // A fraction is rounded to the nearest mode, so 1.6 becomes 2 and is not cut to 1.
    QTest::newRow("mode rounded") << QByteArray("NET_CONTROL_LOGON bob 1.6,0") << "BOB"
                                  << QByteArray("NET_CONTROL BOB 2\r");
    // Missing modes count as 0, which means wait for release and polite request.
    QTest::newRow("modes missing")
        << QByteArray("NET_CONTROL_LOGON bob") << "BOB" << QByteArray("NET_CONTROL BOB 0\r");
    // Text that is no number counts as 0 as well and does not make the log-on fail.
    QTest::newRow("modes not numbers")
        << QByteArray("NET_CONTROL_LOGON bob x,y") << "BOB" << QByteArray("NET_CONTROL BOB 0\r");
    // Without a name the query names the address.
    QTest::newRow("nothing") << QByteArray("NET_CONTROL_LOGON") << ""
                             << QByteArray("NET_CONTROL 127.0.0.1 0\r");
    // Blanks alone are the same as no parameters.
    QTest::newRow("only blanks") << QByteArray("NET_CONTROL_LOGON    ") << ""
                                 << QByteArray("NET_CONTROL 127.0.0.1 0\r");
}

void TestSteerlinkProtocol::logonReadsItsFields() {
    QFETCH(QByteArray, logon);
    QFETCH(QString, name);
    QFETCH(QByteArray, queryReply);
    ServerFixture fixture;
    RawClient& client = fixture.connectClient();
    // Both lines go out together, so the grant must be complete by the time the query behind it is
    // read.
    client.send(logon + "\rNET_CONTROL?\r");
    QVERIFY2(client.expect("NET_CONTROL_START\r" + queryReply), client.received.constData());
    QCOMPARE(fixture.events,
             QStringList{QStringLiteral("NetworkControlGranted(%1,127.0.0.1)").arg(name)});
    QCOMPARE(fixture.server.NetworkController(), name);
    QCOMPARE(fixture.server.NetworkControllerIP(), QStringLiteral("127.0.0.1"));
}

void TestSteerlinkProtocol::statusAndQueryNameTheController() {
    ServerFixture fixture;
    fixture.connectController("bob 0,0");
    RawClient& other = fixture.connectClient();
    other.send("STATUS?\rNET_CONTROL?\r");
    // The status text names address and controller on lines of their own, and its extra carriage
    // return closes the message before the query's reply begins.
    QVERIFY(other.expect("-\r-Current Controller    :127.0.0.1\r"
                         "-                      :BOB\r-\r\r"
                         "NET_CONTROL BOB 0\r"));
    QCOMPARE(int(fixture.server.Status()), ncsListening | ncsControlled);
    QCOMPARE(fixture.server.statusLabelText(), QStringLiteral("Cont : 127.0.0.1 BOB"));
    QCOMPARE(fixture.server.statusLabelColour(), StatusColour::Green);
    QCOMPARE(fixture.server.NetworkControllerMode(), qsrlWaitRelease);

    // A second server whose controller gave no name: the status then has the address line only.
    ServerFixture unnamed;
    unnamed.connectController("");
    RawClient& asking = unnamed.connectClient();
    asking.send("STATUS?\r");
    QVERIFY(asking.expect("-\r-Current Controller    :127.0.0.1\r-\r\r"));
}

void TestSteerlinkProtocol::controllerLinesReachTheHostOthersAreIgnored() {
    ServerFixture fixture;
    RawClient& controller = fixture.connectController("bob 0,0");
    RawClient& other = fixture.connectClient();
    // Only the controller's free text reaches the host, so this line must leave no event.
    other.send("TITLE=Not mine\r");
    // Lines that are no server command go to the host unchanged. That includes the empty line
    // between the two carriage returns and NET_CONTROL_START, which is a reply of the server and
    // no request.
    controller.send("SERVICE_NAME?\rTITLE=Song\r\rNET_CONTROL_START\r");
    // One grant and four lines make five events.
    QVERIFY(QTest::qWaitFor([&] { return fixture.events.size() == 5; }, testkit::kWaitMs));
    QCOMPARE(fixture.events, (QStringList{
                                 "NetworkControlGranted(BOB,127.0.0.1)",
                                 "MessageFromController(SERVICE_NAME?)",
                                 "MessageFromController(TITLE=Song)",
                                 "MessageFromController()",
                                 "MessageFromController(NET_CONTROL_START)",
                             }));
    controller.send("VERSION?\r"); // and none of them was answered
    QVERIFY(controller.expect(kVersionReply));
}

void TestSteerlinkProtocol::politeRequestIsRefusedByWaitingController() {
    ServerFixture fixture;
    fixture.connectController("bob 0,0");
    RawClient& second = fixture.connectClient();
    second.send("NET_CONTROL_LOGON amy 0,0\r");
    // The refusal names the present controller and its release mode, here 0, so the asker can tell
    // whether waiting makes sense.
    QVERIFY(second.expect("NET_CONTROL_FAIL BOB 0\r"));
    QCOMPARE(fixture.events, (QStringList{"NetworkControlGranted(BOB,127.0.0.1)",
                                          "NetworkControlDenied(AMY,127.0.0.1)"}));
    QCOMPARE(int(fixture.server.Status()), ncsListening | ncsControlled);
    QCOMPARE(fixture.server.NetworkController(), QStringLiteral("BOB"));
}

void TestSteerlinkProtocol::forceRequestTakesOverNeverReleasingController() {
    ServerFixture fixture;
    RawClient& first = fixture.connectController("bob 2,0");
    RawClient& second = fixture.connectClient();
    // The second number, 2, is the force request, which beats the first client's release mode 2.
    second.send("NET_CONTROL_LOGON amy 0,2\r");
    QVERIFY(second.expect("NET_CONTROL_START\r"));
    // The ousted controller is told that its control has ended.
    QVERIFY(first.expect("NET_CONTROL_END\r"));
    QCOMPARE(fixture.events, (QStringList{"NetworkControlGranted(BOB,127.0.0.1)",
                                          "NetworkControlEnded(BOB,127.0.0.1)",
                                          "NetworkControlGranted(AMY,127.0.0.1)"}));
    QCOMPARE(fixture.server.NetworkController(), QStringLiteral("AMY"));
}

// A log-on from the connection that already has control only replaces its name and modes. It is
// answered with a new start, and no end is reported for the old name.
void TestSteerlinkProtocol::repeatedLogonOfTheControllerIsGrantedAgain() {
    ServerFixture fixture;
    RawClient& controller = fixture.connectController("bob 0,0");
    controller.send("NET_CONTROL_LOGON amy 2,0\r");
    QVERIFY(controller.expect("NET_CONTROL_START\r"));
    QCOMPARE(fixture.events, (QStringList{"NetworkControlGranted(BOB,127.0.0.1)",
                                          "NetworkControlGranted(AMY,127.0.0.1)"}));
    // The mode comes from the second log-on, "2,0"; the first one gave 0.
    QCOMPARE(fixture.server.NetworkControllerMode(), qsrlNeverRelease);
}

void TestSteerlinkProtocol::logoffEndsControlAndTellsEveryone() {
    ServerFixture fixture;
    RawClient& controller = fixture.connectController("bob 0,0");
    RawClient& other = fixture.connectClient();
    controller.send("NET_CONTROL_LOGOFF\r");
    // The client that logs off stays connected, so it hears both that its own control ended and,
    // like everyone else, that control is free.
    QVERIFY(controller.expect("NET_CONTROL_END\rNET_CONTROL_AVAILABLE\r"));
    QVERIFY(other.expect("NET_CONTROL_AVAILABLE\r"));
    QCOMPARE(fixture.events, (QStringList{"NetworkControlGranted(BOB,127.0.0.1)",
                                          "NetworkControlEnded(BOB,127.0.0.1)"}));
    QCOMPARE(int(fixture.server.Status()), ncsListening);
    // The stored address is cleared along with the control.
    QCOMPARE(fixture.server.NetworkControllerIP(), QString());
    QCOMPARE(fixture.server.statusLabelText(), QStringLiteral("Listening"));
    QCOMPARE(fixture.server.statusLabelColour(), StatusColour::Yellow);
}

// The unfinished line of a closed connection never becomes the start of the
// next connection's first line on that slot.
void TestSteerlinkProtocol::partialLineIsDroppedWhenItsConnectionCloses() {
    ServerFixture fixture;
    RawClient& first = fixture.connectController("bob 0,0"); // slot 1
    first.send("VERS");
    first.close();
    // The second event is the end of control, which shows that the server has noticed the close
    // and the slot is free before the next client connects.
    QVERIFY(QTest::qWaitFor([&] { return fixture.events.size() == 2; }, testkit::kWaitMs));

    RawClient next; // slot 1 again
    QVERIFY(next.connectTo(fixture.port));
    // Had "VERS" been kept, "ION?" would complete it and a version reply would come before the
    // help. On its own "ION?" matches nothing.
    next.send("ION?\rHELP\r");
    QVERIFY2(next.expect(helpReply()), next.received.constData());
}

void TestSteerlinkProtocol::sixthClientIsNotServedUntilASlotFrees() {
    ServerFixture fixture;
    // The client that will leave is the controller, because its going raises an event the test can
    // wait for. With the four clients below it fills all five slots.
    RawClient& leaving = fixture.connectController("bob 0,0");
    for (int i = 0; i < 4; ++i)
        fixture.connectClient();

    RawClient sixth;
    // The connection itself succeeds, so only the server's closing it without a byte shows the
    // refusal. connectClient cannot be used here, as it expects a reply.
    QVERIFY(sixth.connectTo(fixture.port));
    sixth.send("VERSION?\r");
    QVERIFY(sixth.waitForPeerClose());
    QCOMPARE(sixth.received, QByteArray());

    leaving.close();
    // Grant and end make two events; after the second, the slot can be taken again.
    QVERIFY(QTest::qWaitFor([&] { return fixture.events.size() == 2; }, testkit::kWaitMs));
    fixture.connectClient(); // takes the freed slot
    // The version reply has been consumed already, so an empty buffer means that nothing else was
    // sent to the newcomer.
    QCOMPARE(fixture.clients.back()->received, QByteArray());
    QVERIFY(!fixture.clients.back()->closedByPeer);
}

void TestSteerlinkProtocol::controllerDropTellsEveryoneLeft() {
    ServerFixture fixture;
    RawClient& controller = fixture.connectController("bob 0,0");
    RawClient& first = fixture.connectClient();
    RawClient& second = fixture.connectClient();
    // The controller goes without logging off, and the clients that remain are told just as after
    // a log-off.
    controller.close();
    QVERIFY(first.expect("NET_CONTROL_AVAILABLE\r"));
    QVERIFY(second.expect("NET_CONTROL_AVAILABLE\r"));
    QCOMPARE(fixture.events, (QStringList{"NetworkControlGranted(BOB,127.0.0.1)",
                                          "NetworkControlEnded(BOB,127.0.0.1)"}));
    QCOMPARE(int(fixture.server.Status()), ncsListening);
}

void TestSteerlinkProtocol::listenPortKeepsItsValueWhileListening() {
    NetworkControlServer server;
    QCOMPARE(server.statusLabelText(), QStringLiteral("Off"));
    QCOMPARE(server.listenButtonCaption(), QStringLiteral("Listen"));
    const quint16 port = testkit::listen(server);
    QVERIFY(port != 0);
    QCOMPARE(server.ListenPort(), int(port));
    QCOMPARE(server.statusLabelText(), QStringLiteral("Listening"));
    QCOMPARE(server.listenButtonCaption(), QStringLiteral("Deafen"));

    // The port cannot be changed while the server listens: the call is ignored without a message,
    // and the old value stays.
    server.setListenPort(1234);
    QCOMPARE(server.ListenPort(), int(port));
    server.clickListenButton(); // Deafen
    QCOMPARE(int(server.Status()), ncsOff);
    QCOMPARE(server.statusLabelText(), QStringLiteral("Off"));
    QCOMPARE(server.statusLabelColour(), StatusColour::ButtonFace);
    // Once the server is off, the same call takes effect.
    server.setListenPort(1234);
    QCOMPARE(server.ListenPort(), 1234);

    server.setListenPort(port);
    // The button listens on the stored port, so the original port has to be set again first for
    // the client below to reach the server.
    server.clickListenButton(); // Listen on ListenPort
    QCOMPARE(int(server.Status()), ncsListening);
    RawClient client;
    QVERIFY(client.connectTo(port));
    client.send("VERSION?\r");
    QVERIFY(client.expect(kVersionReply));

    // Ports end at 65535. The failed call also stops the listening that was under way, so the
    // server ends up off and not on its former port.
    QVERIFY(!server.Listen(70000)); // no TCP port
    QCOMPARE(int(server.Status()), ncsOff);
}

void TestSteerlinkProtocol::listenOnBusyPortShowsFailure() {
    QTcpServer other;
    // Without a port number the system picks a free one, which this socket then keeps busy.
    QVERIFY(other.listen(QHostAddress::Any));
    FakePrompter prompter;
    // The prompter has to be in place before Listen, which reports its failure through it; the
    // test then reads the message back.
    ScopedPrompter installed(prompter);
    NetworkControlServer server;
    QVERIFY(!server.Listen(other.serverPort()));
    QCOMPARE(prompter.texts(),
             QStringList{"There was a problem starting the Network Control Server.\n"
                         "The error was Address already in use(10048)"});
    QCOMPARE(prompter.lastMessage().buttons, PromptButtons::Ok);
    QCOMPARE(prompter.lastMessage().caption, QString());
    QCOMPARE(int(server.Status()), ncsOff);
    QCOMPARE(server.statusLabelText(), QStringLiteral("Off"));
    // The port that was asked for is stored even though listening on it failed.
    QCOMPARE(server.ListenPort(), int(other.serverPort()));
}

void TestSteerlinkProtocol::sendToControllerNeedsAController() {
    ServerFixture fixture;
    QSignalSpy progress(&fixture.server, &NetworkControlServer::SendProgress);
    QSignalSpy complete(&fixture.server, &NetworkControlServer::SendComplete);
    RawClient& other = fixture.connectClient();
    // Without a controller the text goes nowhere: no client receives it, and neither signal is
    // raised.
    fixture.server.SendActiveNetworkController(QStringLiteral("GET_INFORMATION"));
    // The reply to this must be the first thing to arrive, which shows that the text above was not
    // sent to a client without control.
    other.send("VERSION?\r");
    QVERIFY(other.expect(kVersionReply));
    QCOMPARE(progress.count(), 0);
    QCOMPARE(complete.count(), 0);

    RawClient& controller = fixture.connectController("bob 0,0");
    fixture.server.SendActiveNetworkController(QStringLiteral("GET_INFORMATION"));
    QVERIFY(controller.expect("GET_INFORMATION\r"));
    // Completion is reported later from the event loop, so it is awaited and not checked at once.
    QVERIFY(QTest::qWaitFor([&] { return complete.count() == 1; }, testkit::kWaitMs));
    QVERIFY(progress.count() >= 1);
    // The second argument of the last progress signal has come down to 0 by the time the send is
    // complete.
    QCOMPARE(progress.last().at(1).toLongLong(), 0);
}

void TestSteerlinkProtocol::bootEndsControlSilentlyAndKeepsListening() {
    ServerFixture fixture;
    RawClient& controller = fixture.connectController("bob 0,0");
    RawClient& other = fixture.connectClient();
    fixture.server.clickBootButton();
    // Checked without waiting, so the end of control must be reported before clickBootButton
    // returns.
    QCOMPARE(fixture.events, (QStringList{"NetworkControlGranted(BOB,127.0.0.1)",
                                          "NetworkControlEnded(BOB,127.0.0.1)"}));
    QVERIFY(controller.waitForPeerClose());
    QVERIFY(other.waitForPeerClose());
    // Booted clients get neither NET_CONTROL_END nor NET_CONTROL_AVAILABLE, unlike after a
    // log-off; their connections are simply closed.
    QCOMPARE(controller.received, QByteArray());
    QCOMPARE(other.received, QByteArray());
    QCOMPARE(int(fixture.server.Status()), ncsListening);
    QCOMPARE(fixture.server.statusLabelText(), QStringLiteral("Listening"));
    fixture.connectClient(); // still served
}

void TestSteerlinkProtocol::unloadTellsTheControllerItsControlEnded() {
    // Held by pointer so that the server can be destroyed in the middle of the test.
    auto fixture = std::make_unique<ServerFixture>();
    // Both clients live outside the fixture. Its own clients would be destroyed together with it,
    // and their last bytes could not be read.
    RawClient controller;
    QVERIFY(controller.connectTo(fixture->port));
    controller.send("NET_CONTROL_LOGON bob 0,0\r");
    QVERIFY(controller.expect("NET_CONTROL_START\r"));
    RawClient other;
    QVERIFY(other.connectTo(fixture->port));
    // The fixture's event list goes with the fixture, so the end of control is recorded in a list
    // of the test's own. The handler takes only the signal's first argument, the name.
    QStringList ended;
    connect(&fixture->server, &NetworkControlServer::NetworkControlEnded, this,
            [&ended](const QString& name) { ended << name; });
    fixture.reset();
    QCOMPARE(ended, QStringList{"BOB"});
    QVERIFY(controller.waitForPeerClose());
    // The controller is told before its connection closes, unlike after a boot. The other client
    // is closed without a word, not even that control is free.
    QCOMPARE(controller.received, QByteArray("NET_CONTROL_END\r"));
    QVERIFY(other.waitForPeerClose());
    QCOMPARE(other.received, QByteArray());
}

QTEST_GUILESS_MAIN(TestSteerlinkProtocol)
#include "tst_steerlink_protocol.moc"
