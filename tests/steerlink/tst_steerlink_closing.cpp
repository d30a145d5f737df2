// A peer that sends its lines and closes at once, as playout systems do for a
// one-shot update: every finished line it sent is handled, in order, before
// its connection ends and its control is released; an unfinished last line
// is dropped.

#include "SteerlinkTestKit.h"

#include <QTest>

#include <algorithm>

using namespace steerlink;
using testkit::RawClient;

namespace {

const QString kGranted = QStringLiteral("NetworkControlGranted(CASTREL,127.0.0.1)");
const QString kEnded = QStringLiteral("NetworkControlEnded(CASTREL,127.0.0.1)");

// `count` item lines, numbered from 1, each with its terminator.
QByteArray itemLines(int count, const QByteArray& prefix = "SET_CURRENT_ITEM ItemName=") {
    QByteArray lines;
    for (int k = 1; k <= count; ++k)
        lines += prefix + "\"Item " + QByteArray::number(k) + "\"\r";
    return lines;
}

// The host events those lines raise, in order.
QStringList itemEvents(int count) {
    QStringList events;
    for (int k = 1; k <= count; ++k)
        events << QStringLiteral("MessageFromController(SET_CURRENT_ITEM ItemName=\"Item %1\")")
                      .arg(k);
    return events;
}

// A listening server whose host events are recorded, with an onlooker
// client (on slot 1, unless left out) that hears when control becomes free.
class Fixture {
public:
    explicit Fixture(bool withOnlooker = true) {
        testkit::recordEvents(server, events);
        port = testkit::listen(server);
        if (withOnlooker)
            onlooker.connectTo(port);
    }
    bool controlEnded() {
        return QTest::qWaitFor([this] { return events.contains(kEnded); }, testkit::kWaitMs);
    }

    QStringList events; // outlives the server, whose unloading raises events
    NetworkControlServer server;
    quint16 port = 0;
    RawClient onlooker;
};

} // namespace

class TestSteerlinkClosing : public QObject {
    Q_OBJECT

private slots:
    void linesBeforeACloseAreHandled_data();
    void linesBeforeACloseAreHandled();
    void twoConnectionsBurstingAndClosingAreBothHandled();
    void closeDuringAWaitingLineEndsControlOnceAllLinesAreHandedOver();
    void slotTakenAgainDuringAWaitingLineServesTheNewcomer();
};

void TestSteerlinkClosing::linesBeforeACloseAreHandled_data() {
    QTest::addColumn<bool>("logonInBurst");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("unfinished");

    QTest::newRow("20 lines") << false << 20 << QByteArray();
    QTest::newRow("20 lines and an unfinished one")
        << false << 20 << QByteArray("SET_CURRENT_ITEM ItemName=Cut");
    QTest::newRow("log-on and 18 lines") << true << 18 << QByteArray();
    // More than the socket reads at a time, so the close is seen late.
    QTest::newRow("6000 lines and an unfinished one")
        << false << 6000 << QByteArray("SET_CURRENT_ITEM ItemName=Cut");
}

void TestSteerlinkClosing::linesBeforeACloseAreHandled() {
    QFETCH(bool, logonInBurst);
    QFETCH(int, count);
    QFETCH(QByteArray, unfinished);
    Fixture fixture;
    RawClient playout;
    QVERIFY(playout.connectTo(fixture.port));
    const QByteArray logon = "NET_CONTROL_LOGON castrel 0,0\r";
    if (!logonInBurst) {
        playout.send(logon);
        QVERIFY(playout.expect("NET_CONTROL_START\r"));
    }

    playout.send((logonInBurst ? logon : QByteArray()) + itemLines(count) + unfinished);
    playout.close();

    QVERIFY(fixture.controlEnded());
    QVERIFY(fixture.onlooker.expect("NET_CONTROL_AVAILABLE\r"));
    QCOMPARE(fixture.events, QStringList{kGranted} + itemEvents(count) + QStringList{kEnded});
}

// Both peers' bursts are handled whole, whichever is taken up first. The
// second peer asks for control in every line under a name of its own: each
// line is refused while the first peer holds control, and granted once the
// first peer's lines are all handled and its control is free.
void TestSteerlinkClosing::twoConnectionsBurstingAndClosingAreBothHandled() {
    Fixture fixture;
    constexpr int kLines = 500;
    RawClient first;
    QVERIFY(first.connectTo(fixture.port));
    first.send("NET_CONTROL_LOGON castrel 0,0\r");
    QVERIFY(first.expect("NET_CONTROL_START\r"));
    RawClient second;
    QVERIFY(second.connectTo(fixture.port));
    QByteArray requests;
    for (int k = 1; k <= kLines; ++k)
        requests += "NET_CONTROL_LOGON second" + QByteArray::number(k) + " 0,0\r";

    first.send(itemLines(kLines));
    second.send(requests);
    first.close();
    second.close();

    const auto isRequest = [](const QString& event) {
        return event.contains(QLatin1String("(SECOND")) &&
               !event.startsWith(QLatin1String("NetworkControlEnded"));
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            return fixture.events.contains(kEnded) &&
                   std::count_if(fixture.events.cbegin(), fixture.events.cend(), isRequest) ==
                       kLines;
        },
        testkit::kWaitMs));
    QStringList firstEvents;
    QStringList secondNames;
    for (const QString& event : std::as_const(fixture.events)) {
        if (isRequest(event))
            secondNames << event.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0);
        else if (!event.contains(QLatin1String("(SECOND")))
            firstEvents << event;
    }
    QCOMPARE(firstEvents, QStringList{kGranted} + itemEvents(kLines) + QStringList{kEnded});
    QStringList expectedNames;
    for (int k = 1; k <= kLines; ++k)
        expectedNames << QStringLiteral("SECOND%1").arg(k);
    QCOMPARE(secondNames, expectedNames);
}

// The host's handling of a line waits on a nested event loop (an output run)
// and the peer closes meanwhile: the lines behind it are still taken up
// during the wait, and control ends as soon as they are, so that the playout
// system, coming back during the run, gets control at once.
void TestSteerlinkClosing::closeDuringAWaitingLineEndsControlOnceAllLinesAreHandedOver() {
    Fixture fixture;
    RawClient playout;
    RawClient returning;
    bool controlAgainDuringTheRun = false;
    QObject::connect(&fixture.server, &NetworkControlServer::MessageFromController, &fixture.server,
                     [&](const QString& text) {
                         if (!text.contains(QLatin1String("Item 1\"")))
                             return;
                         (void)QTest::qWaitFor([&] { return !fixture.onlooker.received.isEmpty(); },
                                               testkit::kWaitMs);
                         if (returning.connectTo(fixture.port)) {
                             returning.send("NET_CONTROL_LOGON castrel 0,0\r");
                             controlAgainDuringTheRun = returning.expect("NET_CONTROL_START\r");
                         }
                         fixture.events << QStringLiteral("run ended");
                     });
    QVERIFY(playout.connectTo(fixture.port));
    playout.send("NET_CONTROL_LOGON castrel 0,0\r");
    QVERIFY(playout.expect("NET_CONTROL_START\r"));

    playout.send(itemLines(5));
    playout.close();

    QVERIFY(QTest::qWaitFor([&] { return fixture.events.contains(QStringLiteral("run ended")); },
                            testkit::kWaitMs));
    QVERIFY(controlAgainDuringTheRun);
    const QStringList expected = QStringList{kGranted} + itemEvents(5) +
                                 QStringList{kEnded, kGranted, QStringLiteral("run ended")};
    QCOMPARE(fixture.events, expected);
}

// The host boots every connection while it handles a line of the controller
// on slot 1 (an output run that waits), and a newcomer takes slot 1, sends
// its burst and closes, all during that wait. The newcomer's lines are
// handled and its control ends, though the booted connection's line is
// still in hand; nothing of the booted connection follows.
void TestSteerlinkClosing::slotTakenAgainDuringAWaitingLineServesTheNewcomer() {
    Fixture fixture(false);
    RawClient newcomer;
    bool booted = false;
    const QString newcomerEnded = QStringLiteral("NetworkControlEnded(NEWCOMER,127.0.0.1)");
    QObject::connect(&fixture.server, &NetworkControlServer::MessageFromController, &fixture.server,
                     [&](const QString& text) {
                         if (booted || !text.contains(QLatin1String("Item 1\"")))
                             return;
                         booted = true;
                         fixture.server.TerminateConnections();
                         if (newcomer.connectTo(fixture.port)) {
                             newcomer.send("NET_CONTROL_LOGON newcomer 0,0\r" + itemLines(20));
                             newcomer.close();
                         }
                         (void)QTest::qWaitFor(
                             [&] { return fixture.events.contains(newcomerEnded); },
                             testkit::kWaitMs);
                         fixture.events << QStringLiteral("run ended");
                     });
    RawClient playout;
    QVERIFY(playout.connectTo(fixture.port));
    playout.send("NET_CONTROL_LOGON castrel 0,0\r");
    QVERIFY(playout.expect("NET_CONTROL_START\r"));

    playout.send(itemLines(3));

    QVERIFY(QTest::qWaitFor([&] { return fixture.events.contains(QStringLiteral("run ended")); },
                            testkit::kWaitMs));
    QTest::qWait(200); // nothing of the booted connection may follow
    const QStringList expected =
        QStringList{kGranted} + itemEvents(1) + QStringList{kEnded} +
        QStringList{QStringLiteral("NetworkControlGranted(NEWCOMER,127.0.0.1)")} + itemEvents(20) +
        QStringList{newcomerEnded, QStringLiteral("run ended")};
    QCOMPARE(fixture.events, expected);
}

QTEST_GUILESS_MAIN(TestSteerlinkClosing)
#include "tst_steerlink_closing.moc"
