// Who takes control from whom: every release mode of the controller against
// every request mode of a second client, with the events on the server and
// on both clients, in order, and the statuses and labels they end with.

#include "SteerlinkTestKit.h"

#include <QTest>

using namespace steerlink;

namespace {

// What an asker raises, in order, when its request is granted.
const QStringList kConnectAndTake = {"ConnectingToNetworkMaster", "ConnectedToNetworkMaster",
                                     "TakingNetworkControl", "NetworkControlTaken"};
// The same sequence up to the request itself. The rows for refused requests append whatever the
// refusal adds.
const QStringList kConnectAndAsk = {"ConnectingToNetworkMaster", "ConnectedToNetworkMaster",
                                    "TakingNetworkControl"};

// Lets a row chain literals onto a constant list. The list is taken by value, so kConnectAndAsk
// itself stays unchanged, and a chain of several items works from left to right.
QStringList operator+(QStringList list, const char* item) {
    list << QString::fromLatin1(item);
    return list;
}

// A server, the client holding control ("HOLDER") and a client that asks
// for it ("ASKER"). Each side's events are recorded on their own: the order
// between sides depends on the network, the order within a side does not.
struct GrantFixture {
    // The lists are declared before the server and the clients because members are destroyed in
    // reverse order: an event raised during destruction still finds its list alive.
    QStringList serverEvents;
    QStringList holderEvents;
    QStringList askerEvents;
    NetworkControlServer server;
    NetworkControlClient holder;
    NetworkControlClient asker;
    quint16 port = 0;

    // Recording starts before the server listens and before either client connects, so no early
    // event is missed.
    GrantFixture() {
        testkit::recordEvents(server, serverEvents);
        testkit::recordEvents(holder, holderEvents);
        testkit::recordEvents(asker, askerEvents);
        port = testkit::listen(server);
    }

    // Puts the holder in control with the given release mode and returns false if that takes
    // longer than the wait allows. Control is free at this point, so a polite request is enough.
    bool holderTakesControl(enQNetworkRelMode release) {
        holder.ConnectToNetworkController(testkit::kLocalHost, port, qsrqPolite, release,
                                          QStringLiteral("holder"));
        const bool taken = QTest::qWaitFor(
            [this] { return holder.Status() == nccHasControl; }, testkit::kWaitMs);
        // The events of the holder's own log-on are forgotten, so the table lists only what the
        // asker's request causes.
        holderEvents.clear();
        serverEvents.clear();
        return taken;
    }
};

} // namespace

// The table holds all nine pairs of three release modes and three request modes. For each row the
// test builds a fresh fixture, gives control to the holder, lets the asker request it and compares
// what all three sides recorded and show.
class TestSteerlinkGrant : public QObject {
    Q_OBJECT

private slots:
    void grantTable_data();
    void grantTable();
};

void TestSteerlinkGrant::grantTable_data() {
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("serverEvents");
    QTest::addColumn<QStringList>("holderEvents");
    QTest::addColumn<QStringList>("askerEvents");
    QTest::addColumn<int>("askerStatus");
    QTest::addColumn<QString>("askerLabel");
    QTest::addColumn<StatusColour>("askerColour");
    QTest::addColumn<QString>("serverLabel");

    // The clients log on with names in lower case; the server reports them in upper case.
    const QStringList deniedOnServer = {"NetworkControlDenied(ASKER,127.0.0.1)"};
    // The old controller's end is reported before the new grant, so a host never sees two
    // controllers at once.
    const QStringList takenOnServer = {"NetworkControlEnded(HOLDER,127.0.0.1)",
                                       "NetworkControlGranted(ASKER,127.0.0.1)"};
    // A polite holder whose control is taken away disconnects.
    const QStringList holderLosesControl = {
        "NetworkControlEnded(false)", "NetworkControlEnded(true)", "DisconnectedFromNetworkMaster"};
    const QString holderLabel = QStringLiteral("Cont : 127.0.0.1 HOLDER");
    const QString askerLabel = QStringLiteral("Cont : 127.0.0.1 ASKER");

    // Five of the nine rows end the same way, with the asker in control and the holder
    // disconnected; only the modes differ between them.
    const auto taken = [&](const char* row, int release, int request) {
        QTest::newRow(row) << release << request << takenOnServer << holderLosesControl
                           << kConnectAndTake << int(nccHasControl)
                           << QStringLiteral("Have Network Control") << StatusColour::Green
                           << askerLabel;
    };

    // A polite asker is told who holds control and stays connected.
    QTest::newRow("wait release, polite request")
        << int(qsrlWaitRelease) << int(qsrqPolite) << deniedOnServer << QStringList()
        << kConnectAndAsk + "NetworkControlFail(HOLDER)" << int(nccConnected)
        << QStringLiteral("Connected") << StatusColour::ButtonFace << holderLabel;
    // The server reports the refusal as before, but a silent asker raises no failure event. Only
    // its label tells that it is still waiting, since its status is plain nccConnected.
    QTest::newRow("wait release, silent request")
        << int(qsrlWaitRelease) << int(qsrqSilent) << deniedOnServer << QStringList()
        << kConnectAndAsk << int(nccConnected) << QStringLiteral("Awaiting Control Release")
        << StatusColour::ButtonFace << holderLabel;
    taken("wait release, force request", qsrlWaitRelease, qsrqForce);

    // A holder that releases at once gives way to every request mode, even a silent one.
    taken("immediate release, polite request", qsrlImmedRelease, qsrqPolite);
    taken("immediate release, silent request", qsrlImmedRelease, qsrqSilent);
    taken("immediate release, force request", qsrlImmedRelease, qsrqForce);

    // Against a holder that never releases, a polite asker does not stay: after the failure it
    // ends its connection, so its final status is nccDisconnected.
    QTest::newRow("never release, polite request")
        << int(qsrlNeverRelease) << int(qsrqPolite) << deniedOnServer << QStringList()
        << kConnectAndAsk + "NetworkControlFail(HOLDER)" + "NetworkControlEnded(true)" +
               "DisconnectedFromNetworkMaster"
        << int(nccDisconnected) << QStringLiteral("Disconnected") << StatusColour::ButtonFace
        << holderLabel;
    QTest::newRow("never release, silent request")
        << int(qsrlNeverRelease) << int(qsrqSilent) << deniedOnServer << QStringList()
        << kConnectAndAsk << int(nccConnected) << QStringLiteral("Awaiting Control Release")
        << StatusColour::ButtonFace << holderLabel;
    // Force wins even over a holder that never releases.
    taken("never release, force request", qsrlNeverRelease, qsrqForce);
}

void TestSteerlinkGrant::grantTable() {
    QFETCH(int, release);
    QFETCH(int, request);
    QFETCH(QStringList, serverEvents);
    QFETCH(QStringList, holderEvents);
    QFETCH(QStringList, askerEvents);
    QFETCH(int, askerStatus);
    QFETCH(QString, askerLabel);
    QFETCH(StatusColour, askerColour);
    QFETCH(QString, serverLabel);

    GrantFixture fixture;
    QVERIFY(fixture.port != 0);
    QVERIFY(fixture.holderTakesControl(enQNetworkRelMode(release)));

    // The asker's own release mode is the same in every row, as nobody requests control from it
    // here.
    fixture.asker.ConnectToNetworkController(testkit::kLocalHost, fixture.port,
                                             enQNetworkReqMode(request), qsrlWaitRelease,
                                             QStringLiteral("asker"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Sizes are compared with >= so that a surplus event ends the wait and then shows up
            // in the comparisons below, instead of passing for a timeout. The label is awaited
            // too, because a silent asker raises no event when it is refused.
            return fixture.serverEvents.size() >= serverEvents.size() &&
                   fixture.holderEvents.size() >= holderEvents.size() &&
                   fixture.askerEvents.size() >= askerEvents.size() &&
                   fixture.asker.statusLabelText() == askerLabel;
        },
        testkit::kWaitMs));

    QCOMPARE(fixture.serverEvents, serverEvents);
    QCOMPARE(fixture.holderEvents, holderEvents);
    QCOMPARE(fixture.askerEvents, askerEvents);
    QCOMPARE(int(fixture.asker.Status()), askerStatus);
    QCOMPARE(fixture.asker.statusLabelColour(), askerColour);
    // Status is a set of flags: listening (1) and controlled (2) together give 3, whoever holds
    // control.
    QCOMPARE(int(fixture.server.Status()), ncsListening | ncsControlled);
    QCOMPARE(fixture.server.statusLabelText(), serverLabel);
    QCOMPARE(fixture.server.statusLabelColour(), StatusColour::Green);

    // The holder's final state follows from the asker's: it is disconnected exactly when the asker
    // has control, and otherwise keeps control untouched.
    const bool takenOver = askerStatus == nccHasControl;
    QCOMPARE(int(fixture.holder.Status()), int(takenOver ? nccDisconnected : nccHasControl));
    QCOMPARE(fixture.holder.statusLabelText(),
             takenOver ? QStringLiteral("Disconnected") : QStringLiteral("Have Network Control"));
    QCOMPARE(fixture.holder.statusLabelColour(),
             takenOver ? StatusColour::ButtonFace : StatusColour::Green);
}

QTEST_GUILESS_MAIN(TestSteerlinkGrant)
#include "tst_steerlink_grant.moc"
