#include "ServiceWindowTestKit.h"

#include "steerlink/NetworkControlClient.h"

#include <QTcpServer>
#include <QtTest>

#include <algorithm>

using steerlink::NetworkControlClient;

// A bounce link that leads back to this program (its own control port, or
// another service's, on this machine) would relay every message to this
// program for ever: it is not connected, and its panel and one log line say
// why. A link to a port that no service of this program listens on, or to
// another computer, connects as before.
class BounceLinkTest : public QObject {
    Q_OBJECT

private:
    static void Bounce(int service, const QString& server, int port) {
        kit::SetNumber(service, "UseBounce", 1);
        kit::SetText(service, "BounceServer", server);
        kit::SetNumber(service, "BouncePort", port);
    }
    static QString Panel(kit::Window& window) {
        return window.core.StatusBar1.Text("bouncecontrol");
    }
    static QString Refused(int port) {
        return QStringLiteral("Bounce Not Connected: own Port %1..").arg(port);
    }
    static int Count(const QStringList& lines, const QString& part) {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& line) { return line.contains(part); }));
    }
    // A controller that holds control of port 6900 + `number`.
    static std::unique_ptr<NetworkControlClient> Controller(int number) {
        auto client = std::make_unique<NetworkControlClient>();
        client->ConnectToNetworkController("127.0.0.1", 6900 + number, steerlink::qsrqPolite,
                                           steerlink::qsrlWaitRelease, "Castrel");
        return client;
    }

private slots:
    // The service's own port, by address and by name.
    void ownPortIsNotConnected_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost, looked up") << "localhost";
        QTest::newRow("0.0.0.0") << "0.0.0.0";
    }
    void ownPortIsNotConnected() {
        QFETCH(QString, server);
        kit::Environment env;
        kit::SetText(1, "ServiceName", "Radio One");
        kit::Window window(env, 1);
        const int own = kit::ListenOnFreeControlPort(window);
        QVERIFY(own > 0);
        Bounce(1, server, own);
        window.core.LoadSettings();

        QTRY_COMPARE(Panel(window), Refused(own));
        QVERIFY(window.core.StatusBar1.PanelVisible("bouncecontrol"));
        QCOMPARE(window.core.steerlinkBounceClient().Status(), steerlink::nccDisconnected);
        const QString line = QStringLiteral("Service 1: bounce link to %1 on port %2 not "
                                            "connected: that is a control port of this ZNT")
                                 .arg(server)
                                 .arg(6900 + own);
        QCOMPARE(Count(env.LogLines(), line), 1);

        // A controller's message is handled once, and the port still answers.
        auto castrel = Controller(own);
        QTRY_COMPARE(castrel->Status(), steerlink::nccHasControl);
        castrel->SendMessageToNetwork("SET_CURRENT_ITEM ItemName=Once");
        QTRY_COMPARE(window.core.ServiceInfo().CurrentItem()->ItemName, QString("Once"));
        QTest::qWait(300);
        QCOMPARE(Count(env.LogLines(), "Started MessageFromController (1) :SET_CURRENT_ITEM"), 1);
        QCOMPARE(Count(env.LogLines(), "Bouncing to Client ZNT"), 0);
    }

    // Two services bouncing to each other: neither link is connected, and a
    // message reaches the first service once and the second never.
    void servicesBouncingToEachOther() {
        kit::Environment env;
        SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices", 2, 0);
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetText(2, "ServiceName", "Radio Two");
        kit::Window first(env, 1);
        kit::Window second(env, 2);
        const int port1 = kit::ListenOnFreeControlPort(first);
        const int port2 = kit::ListenOnFreeControlPort(second);
        QVERIFY(port1 > 0 && port2 > 0);
        Bounce(1, "localhost", port2);
        Bounce(2, "127.0.0.1", port1);
        first.core.LoadSettings();
        second.core.LoadSettings();

        QTRY_COMPARE(Panel(first), Refused(port2));
        QTRY_COMPARE(Panel(second), Refused(port1));
        auto castrel = Controller(port1);
        QTRY_COMPARE(castrel->Status(), steerlink::nccHasControl);
        castrel->SendMessageToNetwork("SET_CURRENT_ITEM ItemName=Once");
        QTRY_COMPARE(first.core.ServiceInfo().CurrentItem()->ItemName, QString("Once"));
        QTest::qWait(300);
        QCOMPARE(Count(env.LogLines(), "Started MessageFromController (1) :SET_CURRENT_ITEM"), 1);
        QCOMPARE(Count(env.LogLines(), "Started MessageFromController (2)"), 0);
    }

    // A port that no service of this program listens on (another program's)
    // and another computer are connected as before.
    void otherPeersAreConnected_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("otherProgram");
        QTest::newRow("another program, by name") << "localhost" << true;
        QTest::newRow("another program, by address") << "127.0.0.1" << true;
        QTest::newRow("another computer, own port number") << "192.0.2.7" << false;
    }
    void otherPeersAreConnected() {
        QFETCH(QString, server);
        QFETCH(bool, otherProgram);
        kit::Environment env;
        kit::SetText(1, "ServiceName", "Radio One");
        kit::Window window(env, 1);
        const int own = kit::ListenOnFreeControlPort(window);
        QVERIFY(own > 0);
        ControlNumbers lease(1);
        QCOMPARE(lease.Count(), 1);
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(6900 + lease.At(0))));
        Bounce(1, server, otherProgram ? lease.At(0) : own);
        window.core.LoadSettings();

        QCOMPARE(window.core.steerlinkBounceClient().Status(), steerlink::nccConnecting);
        if (otherProgram)
            QTRY_VERIFY(other.hasPendingConnections());
        QVERIFY(!Panel(window).startsWith("Bounce Not Connected"));
        QCOMPARE(Count(env.LogLines(), "bounce link to"), 0);
    }

    // This program's control ports change while service 1's link leads to
    // a port of this machine that none of its services listened on: a
    // service added on that port (its settings stored, as Add Service
    // finds them), also while that service's playout waits for it, or
    // another service's settings OK that moves it there. The link is shut
    // at once, its panel and one log line say why; the service's own
    // playout gets control, and a message to service 1 is handled there
    // only.
    void portsChangeShutsALinkToThisProgram_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("change");
        for (const char* server : {"127.0.0.1", "localhost"}) {
            for (const char* change :
                 {"service added", "service added, its playout waiting", "settings OK"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(change, server)))
                    << server << change;
            }
        }
    }
    void portsChangeShutsALinkToThisProgram() {
        QFETCH(QString, server);
        QFETCH(QString, change);
        const bool added = change.startsWith("service added");
        kit::Environment env;
        ControlNumbers numbers(2);
        QCOMPARE(numbers.Count(), 2);
        const int target = numbers.At(0);
        SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices",
                         added ? 1 : 2, 0);
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetText(2, "ServiceName", "Radio Two");
        kit::SetNumber(2, "CastrelTCPControlPort", added ? target : numbers.At(1));
        kit::Window first(env, 1);
        const int own = kit::ListenOnFreeControlPort(first);
        QVERIFY(own > 0);
        Bounce(1, server, target);
        first.core.LoadSettings();
        std::unique_ptr<kit::Window> second;
        if (!added) {
            second = std::make_unique<kit::Window>(env, 2);
            second->core.Load();
        }
        QTest::qWait(300); // the link tries the port in vain
        QCOMPARE(first.core.steerlinkBounceClient().Status(), steerlink::nccConnecting);
        std::unique_ptr<NetworkControlClient> playout;
        if (change.endsWith("waiting"))
            playout = Controller(target);

        if (added) {
            SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices", 2, 0);
            second = std::make_unique<kit::Window>(env, 2);
            second->core.Load();
        } else {
            second->dialogs.settings = [target] {
                kit::SetNumber(2, "CastrelTCPControlPort", target);
                return true;
            };
            second->core.EditProperties();
        }
        QCOMPARE(second->core.steerlinkServer().ListenPort(), 6900 + target);

        QTRY_COMPARE(Panel(first), Refused(target));
        QCOMPARE(first.core.steerlinkBounceClient().Status(), steerlink::nccDisconnected);
        if (!playout)
            playout = Controller(target);
        QTRY_COMPARE(playout->Status(), steerlink::nccHasControl);
        auto castrel = Controller(own);
        QTRY_COMPARE(castrel->Status(), steerlink::nccHasControl);
        castrel->SendMessageToNetwork("SET_CURRENT_ITEM ItemName=Once");
        QTRY_COMPARE(first.core.ServiceInfo().CurrentItem()->ItemName, QString("Once"));
        QTest::qWait(300);
        const QStringList log = env.LogLines();
        QCOMPARE(Count(log, "Started MessageFromController (1) :SET_CURRENT_ITEM"), 1);
        QCOMPARE(Count(log, "Started MessageFromController (2)"), 0);
        QCOMPARE(Count(log, "Bouncing to Client ZNT"), 0);
        QCOMPARE(Count(log, QStringLiteral("Service 1: bounce link to %1 on port %2 not connected")
                                .arg(server)
                                .arg(6900 + target)),
                 1);
        QCOMPARE(Panel(first), Refused(target));
    }

    // A port that became one of this program's without a service loaded or
    // reloaded (its settings stored meanwhile) is found before the link's
    // next reconnect: the link never reaches what listens there.
    void eachReconnectChecksTheLinkFirst_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost, looked up") << "localhost";
    }
    void eachReconnectChecksTheLinkFirst() {
        QFETCH(QString, server);
        kit::Environment env;
        ControlNumbers lease(1);
        QCOMPARE(lease.Count(), 1);
        const int target = lease.At(0);
        kit::SetText(1, "ServiceName", "Radio One");
        kit::Window window(env, 1);
        QVERIFY(kit::ListenOnFreeControlPort(window) > 0);
        Bounce(1, server, target);
        window.core.LoadSettings();
        QTest::qWait(300); // the link tries the port in vain
        QCOMPARE(window.core.steerlinkBounceClient().Status(), steerlink::nccConnecting);

        SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices", 2, 0);
        kit::SetText(2, "ServiceName", "Radio Two");
        kit::SetNumber(2, "CastrelTCPControlPort", target);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, quint16(6900 + target)));

        QTRY_COMPARE(Panel(window), Refused(target));
        QTest::qWait(300);
        QVERIFY(!listener.hasPendingConnections());
        QCOMPARE(window.core.steerlinkBounceClient().Status(), steerlink::nccDisconnected);
        QCOMPARE(Count(env.LogLines(), "bounce link to"), 1);
    }

    // A service removed gives its port back: a link to it that was refused
    // connects, as to any port that no service of this program listens on.
    void removedServiceGivesItsPortBack() {
        kit::Environment env;
        ControlNumbers lease(1);
        QCOMPARE(lease.Count(), 1);
        const int target = lease.At(0);
        SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices", 2, 0);
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetText(2, "ServiceName", "Radio Two");
        kit::SetNumber(2, "CastrelTCPControlPort", target);
        kit::Window first(env, 1);
        QVERIFY(kit::ListenOnFreeControlPort(first) > 0);
        auto second = std::make_unique<kit::Window>(env, 2);
        second->core.Load();
        Bounce(1, "127.0.0.1", target);
        first.core.LoadSettings();
        QTRY_COMPARE(Panel(first), Refused(target));

        // As Remove Service takes the last service away.
        second->core.Unload();
        second.reset();
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, kit::ServiceKey(2));
        SaveRegistryLong(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT", "NumberServices", 1, 0);
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(6900 + target)));

        QTRY_VERIFY(other.hasPendingConnections());
        QVERIFY(!Panel(first).startsWith("Bounce Not Connected"));
        QCOMPARE(Count(env.LogLines(), "bounce link to"), 1);
    }

    // A reload while the name of a refused link is looked up: the answer
    // for the link that went is dropped, the new link connects.
    void answerForALinkThatWentIsDropped() {
        kit::Environment env;
        kit::SetText(1, "ServiceName", "Radio One");
        kit::Window window(env, 1);
        const int own = kit::ListenOnFreeControlPort(window);
        QVERIFY(own > 0);
        ControlNumbers lease(1);
        QCOMPARE(lease.Count(), 1);
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(6900 + lease.At(0))));
        Bounce(1, "localhost", own);
        window.core.LoadSettings(); // looks "localhost" up
        Bounce(1, "localhost", lease.At(0));
        window.core.LoadSettings();

        QTRY_VERIFY(other.hasPendingConnections());
        QTest::qWait(300);
        QVERIFY(!Panel(window).startsWith("Bounce Not Connected"));
        QCOMPARE(Count(env.LogLines(), "bounce link to"), 0);
    }
};

QTEST_MAIN(BounceLinkTest)
#include "tst_bouncelink.moc"
