#include "E2eGui.h"
#include "E2eHarness.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace e2e;

namespace {

constexpr int kLookMs = 10000;
const QString kSettings = QStringLiteral("Service Settings");

// The processor time a process has used, in seconds; -1 when unknown.
double ProcessorSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name (in parentheses, which may hold blanks).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// One of this machine's addresses that is not a loopback one; "" when none.
QString InterfaceAddress() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QString();
}

int Count(const QString& text, const QString& part) {
    return int(text.count(part));
}

// Two services of one znt, each on a leased control number, with the bounce
// links of the row seeded in their settings; the GUI driver loaded.
class BounceStation {
public:
    BounceStation() : m_gui(installation.Path("driver.sock")) {}

    Installation installation;
    Znt znt{installation};
    ControlNumbers numbers{2};
    Controller first;
    Controller second;

    static QString Name(int service) { return QStringLiteral("Bounce E2E %1").arg(service); }
    int Number(int service) const { return numbers.At(service - 1); }

    // `targets`: for each service, the bounce link's computer and the
    // service whose control number it names; an empty computer: no link.
    void Seed(const QList<QPair<QString, int>>& targets) {
        for (int service = 1; service <= 2; ++service) {
            installation.SeedService(qint16(service), [&](clsZNTService& s) {
                s.ServiceName = Name(service);
                s.InfoSourceType = 0;
                s.CastrelTCPControlPort = Number(service);
                s.InstantUpdate = true;
                const QPair<QString, int> target = targets.value(service - 1);
                s.UseBounce = !target.first.isEmpty();
                s.Bounce_Server = target.first;
                s.Bounce_Port = qint16(target.first.isEmpty() ? 0 : Number(target.second));
            });
        }
    }

    // Starts znt and logs a controller on to each of the first `running`
    // services.
    bool Start(int running = 2) {
        if (numbers.Count() != 2)
            return Fail("no free control numbers");
        QProcessEnvironment extra;
        m_gui.AddTo(extra);
        if (!znt.Start({"/DEBUG"}, extra))
            return Fail("znt did not start");
        if (!first.LogOn(Number(1), "Castrel", Name(1)))
            return Fail(first.Error());
        if (running > 1 && !second.LogOn(Number(2), "Castrel", Name(2)))
            return Fail(second.Error());
        return m_gui.Connect() || Fail("the GUI driver does not answer");
    }

    bool Do(const QStringList& words) {
        return m_gui.OkWithin(words, kLookMs) || Fail(m_gui.Error());
    }
    QString Answer(const QString& button) {
        const QString text = m_gui.Answer(button);
        if (text.isEmpty())
            Fail(m_gui.Error());
        return text;
    }
    bool HasWindow(const QString& title) { return m_gui.HasWindow(title); }
    QString Log() const { return installation.ProgramLog("znt"); }
    QString Error() const { return m_error; }

    bool Fail(const QString& why) {
        m_error = why + "\nznt said: " + znt.Output().right(3000);
        return false;
    }

private:
    Gui m_gui;
    QString m_error;
};

// A playout that keeps trying to reach its service's control port and logs
// on as soon as it connects, as one started before its service is.
class WaitingPlayout {
public:
    explicit WaitingPlayout(int controlNumber) : m_port(quint16(6900 + controlNumber)) {
        m_retry.setSingleShot(true);
        m_retry.setInterval(100);
        QObject::connect(&m_retry, &QTimer::timeout, &m_socket, [this] { Try(); });
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &m_socket, [this] {
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                m_retry.start();
        });
        QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket,
                         [this] { m_socket.write("NET_CONTROL_LOGON Castrel 0,0\r"); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_received += m_socket.readAll(); });
        Try();
    }
    // Control granted: the service asked for its information.
    bool HasControl() const { return m_received.contains("GET_INFORMATION"); }
    QString Received() const { return QString::fromLatin1(m_received); }

private:
    void Try() {
        m_socket.abort();
        m_socket.connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    QTcpSocket m_socket;
    QTimer m_retry;
    QByteArray m_received;
};

const QString kRefused = QStringLiteral("bounce link to %1 on port %2 not connected: that is a "
                                        "control port of this ZNT");

} // namespace

#define CHECK(x) QVERIFY2(x, qPrintable(station.Error()))

// A bounce link to a control port of the same znt (two services bouncing to
// each other, or one to itself) would relay every message to itself for
// ever. Stored in the settings, it is not connected: a message is handled
// once, the control ports answer, processor and log stay quiet, and the log
// says why. The service settings dialog refuses it at OK and stays open.
class BounceTest : public QObject {
    Q_OBJECT

private slots:
    void linkToThisZntIsRefused_data() {
        QTest::addColumn<QString>("server1"); // service 1's bounce computer ("": none)
        QTest::addColumn<int>("target1");     // the service whose port it names
        QTest::addColumn<QString>("server2");
        QTest::addColumn<int>("target2");
        const QString name = QHostInfo::fromName(QHostInfo::localHostName()).addresses().isEmpty()
                                 ? QStringLiteral("localhost")
                                 : QHostInfo::localHostName();
        QTest::newRow("to each other, by name and by address") << name << 2 << "127.0.0.1" << 1;
        const QString address = InterfaceAddress();
        QTest::newRow("to itself") << (address.isEmpty() ? "localhost" : address) << 1 << "" << 0;
    }

    void linkToThisZntIsRefused() {
        QFETCH(QString, server1);
        QFETCH(int, target1);
        QFETCH(QString, server2);
        QFETCH(int, target2);
        BounceStation station;
        station.Seed({{server1, target1}, {server2, target2}});
        CHECK(station.Start());

        const QString refused = "bounce link to %1 on port %2 not connected: that is a "
                                "control port of this ZNT";
        QVERIFY2(WaitUntil([&] {
                     return station.Log().contains(
                         refused.arg(server1).arg(6900 + station.Number(target1)));
                 }),
                 qPrintable(station.Log()));
        if (!server2.isEmpty())
            QVERIFY(
                station.Log().contains(refused.arg(server2).arg(6900 + station.Number(target2))));

        // One message, handled once; nothing comes back.
        CHECK(station.first.Send("SET_CURRENT_ITEM ItemName=Once"));
        const QString handled = "Started MessageFromController (1) :SET_CURRENT_ITEM";
        QVERIFY(WaitUntil([&] { return station.Log().contains(handled); }));
        const qint64 pid = station.znt.Process().ProcessId();
        const double cpuBefore = ProcessorSeconds(pid);
        const qsizetype logBefore = station.Log().size();
        QTest::qWait(3000);
        const double cpuUsed = ProcessorSeconds(pid) - cpuBefore;
        const qsizetype logGrown = station.Log().size() - logBefore;
        const QString log = station.Log();
        QCOMPARE(Count(log, handled), 1);
        QCOMPARE(Count(log, "Started MessageFromController (2) :SET_CURRENT_ITEM"), 0);
        QCOMPARE(Count(log, "Bouncing to Client ZNT"), 0);
        // A loop ran a core flat out and wrote about 100 KB of log a second.
        QVERIFY2(cpuBefore >= 0 && cpuUsed < 1.5, qPrintable(QString::number(cpuUsed)));
        QVERIFY2(logGrown < 64 * 1024, qPrintable(QString::number(logGrown)));

        // Both control ports answer.
        for (int service : {1, 2}) {
            Controller& controller = service == 1 ? station.first : station.second;
            const QString status = "-Service Name       : " + BounceStation::Name(service);
            const qsizetype before = controller.Lines().count(status);
            CHECK(controller.Send("STATUS?"));
            QVERIFY(WaitUntil([&] { return controller.Lines().count(status) > before; }));
        }

        // The settings dialog refuses the stored link at OK and stays open.
        CHECK(station.Do({"activate", BounceStation::Name(1)}));
        CHECK(station.Do({"menu", "Service Properties"}));
        QVERIFY(WaitUntil([&] { return station.HasWindow(kSettings); }));
        CHECK(station.Do({"click", kSettings, "OK"}));
        const QString box = station.Answer("OK");
        QVERIFY2(box.startsWith(QStringLiteral("Port %1 of this computer is a control port of "
                                               "this ZNT")
                                    .arg(station.Number(target1))),
                 qPrintable(box + "\n" + station.Error()));
        QVERIFY(station.HasWindow(kSettings));
        CHECK(station.Do({"click", kSettings, "Cancel"}));
        QVERIFY(WaitUntil([&] { return !station.HasWindow(kSettings); }));

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QCOMPARE(SanitizerReport(station.znt.Output()), QString());
    }

    // Service 1 bounces to the port that service 2 is stored with, and only
    // service 1 runs: its link tries that port in vain. Add Service (Cancel
    // on the new service's settings dialog) starts service 2 there: service
    // 1's link is shut at once and the log says why; service 2's own
    // playout gets control, whether it logs on afterwards or was already
    // waiting for its port; a message to service 1 is handled there only.
    void addedServiceShutsALinkToIt_data() {
        QTest::addColumn<bool>("playoutWaiting");
        QTest::newRow("playout after Add Service") << false;
        QTest::newRow("playout waiting before Add Service") << true;
    }
    void addedServiceShutsALinkToIt() {
        QFETCH(bool, playoutWaiting);
        BounceStation station;
        station.Seed({{"127.0.0.1", 2}, {"", 0}});
        station.installation.SeedNumberServices(1);
        CHECK(station.Start(1));
        const QString refused = kRefused.arg("127.0.0.1").arg(6900 + station.Number(2));
        QTest::qWait(1500); // the link tries the port in vain
        QVERIFY(!station.Log().contains(refused));
        std::unique_ptr<WaitingPlayout> waiting;
        if (playoutWaiting)
            waiting = std::make_unique<WaitingPlayout>(station.Number(2));

        CHECK(station.Do({"menu", "Add Service"}));
        CHECK(station.Do({"click", kSettings, "Cancel"}));
        QVERIFY2(WaitUntil([&] { return station.Log().contains(refused); }),
                 qPrintable(station.Log().right(3000)));
        if (waiting)
            QVERIFY2(WaitUntil([&] { return waiting->HasControl(); }),
                     qPrintable(waiting->Received()));
        else
            CHECK(station.second.LogOn(station.Number(2), "Castrel", BounceStation::Name(2)));

        CHECK(station.first.Send("SET_CURRENT_ITEM ItemName=Once"));
        const QString handled = "Started MessageFromController (1) :SET_CURRENT_ITEM";
        QVERIFY(WaitUntil([&] { return station.Log().contains(handled); }));
        QTest::qWait(1000);
        const QString log = station.Log();
        QCOMPARE(Count(log, handled), 1);
        QCOMPARE(Count(log, "Started MessageFromController (2) :SET_CURRENT_ITEM"), 0);
        QCOMPARE(Count(log, "Bouncing to Client ZNT"), 0);
        QCOMPARE(Count(log, refused), 1);

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QCOMPARE(SanitizerReport(station.znt.Output()), QString());
    }

    // Service 2 is not set up (it has no name): its window opens nothing,
    // and nothing of this ZNT listens on the port its settings give.
    // Service 1's link to that port connects to what listens there, as to
    // any port that no service of this ZNT listens on, and is not refused.
    void linkToServiceNotSetUpConnects() {
        BounceStation station;
        station.Seed({{"127.0.0.1", 2}, {"", 0}});
        station.installation.SeedService(2, [](clsZNTService& s) { s.ServiceName.clear(); });
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(6900 + station.Number(2))));
        CHECK(station.Start(1));
        QVERIFY2(WaitUntil([&] { return other.hasPendingConnections(); }),
                 qPrintable(station.Log().right(3000)));
        QTest::qWait(500); // a refusal after the connect would be logged by now
        QCOMPARE(Count(station.Log(), kRefused.arg("127.0.0.1").arg(6900 + station.Number(2))), 0);

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QCOMPARE(SanitizerReport(station.znt.Output()), QString());
    }

    // Remove Service gives the removed service's port back: service 1's
    // link to it, refused while service 2 ran, connects to what listens
    // there now, as to any port that no service of this ZNT listens on.
    void removedServiceGivesItsPortBack() {
        BounceStation station;
        station.Seed({{"127.0.0.1", 2}, {"", 0}});
        CHECK(station.Start());
        const QString refused = kRefused.arg("127.0.0.1").arg(6900 + station.Number(2));
        QVERIFY2(WaitUntil([&] { return station.Log().contains(refused); }),
                 qPrintable(station.Log().right(3000)));

        CHECK(station.Do({"menu", "Remove Service"}));
        CHECK(station.Do({"choose", "Remove Service", BounceStation::Name(2)}));
        CHECK(station.Do({"click", "Remove Service", "OK"}));
        CHECK(!station.Answer("Yes").isEmpty());
        QTcpServer other;
        QVERIFY(WaitUntil([&] {
            return other.isListening() ||
                   other.listen(QHostAddress::LocalHost, quint16(6900 + station.Number(2)));
        }));
        QVERIFY2(WaitUntil([&] { return other.hasPendingConnections(); }),
                 qPrintable(station.Log().right(3000)));
        QCOMPARE(Count(station.Log(), refused), 1);

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QCOMPARE(SanitizerReport(station.znt.Output()), QString());
    }
};

QTEST_GUILESS_MAIN(BounceTest)
#include "tst_bounce.moc"
