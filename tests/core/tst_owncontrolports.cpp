#include "TestInstallation.h"
#include "core/OutputFactory.h"
#include "core/OwnControlPorts.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "core/ServiceCount.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QtTest>

#include <optional>

// This program's own control ports as the settings give them, and whether
// an address or a name is this machine: together they tell a bounce link
// that would relay every message back to this program.
class OwnControlPortsTest : public QObject {
    Q_OBJECT

private:
    static QString Key(int service) {
        return QStringLiteral("Software\\Tolvane\\ZNT\\Service%1").arg(service);
    }
    static void Store(int service, const QString& name, qint32 value) {
        SaveRegistryLong(HKEY_LOCAL_MACHINE, Key(service), name, value, -999999);
    }
    // A service with a name is set up: its window opens it.
    static void StoreName(int service) {
        SaveRegistryString(HKEY_LOCAL_MACHINE, Key(service), QStringLiteral("ServiceName"),
                           QStringLiteral("Service %1").arg(service), QString());
    }
    static void StoreCount(qint32 count) {
        SaveRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT"),
                         QStringLiteral("NumberServices"), count, -999999);
    }

private slots:
    // Services 1 to 4 as stored: 1 with nothing stored but its name (its
    // number), 2 reading a file, 3 on control number 7, 4 on 25 (held to
    // 20). A service without a name is not set up: its window opens
    // nothing, so nothing listens on its port.
    void serviceControlPorts_data() {
        QTest::addColumn<int>("count"); // "NumberServices"; 0: missing
        QTest::addColumn<int>("except");
        QTest::addColumn<QList<int>>("unnamed"); // services stored without a name
        QTest::addColumn<QList<int>>("ports");
        QTest::newRow("no count: service 1") << 0 << 0 << QList<int>{} << QList<int>{6901};
        QTest::newRow("four services") << 4 << 0 << QList<int>{} << QList<int>{6901, 6907, 6920};
        QTest::newRow("but the one edited") << 4 << 3 << QList<int>{} << QList<int>{6901, 6920};
        QTest::newRow("three run") << 3 << 0 << QList<int>{} << QList<int>{6901, 6907};
        QTest::newRow("a count ZNT refuses runs one")
            << 100 << 0 << QList<int>{} << QList<int>{6901};
        QTest::newRow("a count below one runs one") << -4 << 0 << QList<int>{} << QList<int>{6901};
        QTest::newRow("service 3 not set up") << 4 << 0 << QList<int>{3} << QList<int>{6901, 6920};
        QTest::newRow("services 1 and 4 not set up")
            << 4 << 0 << QList<int>{1, 4} << QList<int>{6907};
        QTest::newRow("no count, service 1 not set up") << 0 << 0 << QList<int>{1} << QList<int>{};
    }
    void serviceControlPorts() {
        QFETCH(int, count);
        QFETCH(int, except);
        QFETCH(QList<int>, unnamed);
        QFETCH(QList<int>, ports);
        TestInstallation installation;
        if (count != 0)
            StoreCount(count);
        for (int service = 1; service <= 4; ++service) {
            if (!unnamed.contains(service))
                StoreName(service);
        }
        Store(2, QStringLiteral("InfoSourceType"), 11);
        Store(2, QStringLiteral("CastrelTCPControlPort"), 2);
        Store(3, QStringLiteral("CastrelTCPControlPort"), 7);
        Store(4, QStringLiteral("CastrelTCPControlPort"), 25);
        const QSet<int> expected(ports.begin(), ports.end());
        QCOMPARE(ServiceControlPorts(qint16(except)), expected);
    }

    // One rule reads a control number: the stored number (the service
    // number when none is stored), held within 1 to 20 when the playout
    // system is the source; a service listens on 6900 plus it, and only
    // with the playout system as its source. The loaded service, its
    // listener and the check of the bounce links read it alike.
    void controlNumberReadOneWay_data() {
        QTest::addColumn<int>("source"); // "InfoSourceType"
        QTest::addColumn<int>("stored"); // "CastrelTCPControlPort"; -999: missing
        QTest::addColumn<int>("held");   // what the service holds
        QTest::addColumn<int>("port");   // where it listens; 0: nowhere
        QTest::newRow("missing: the service number") << 0 << -999 << 3 << 6903;
        QTest::newRow("7") << 0 << 7 << 7 << 6907;
        QTest::newRow("20") << 0 << 20 << 20 << 6920;
        QTest::newRow("21: held to 20") << 0 << 21 << 20 << 6920;
        QTest::newRow("0: held to 1") << 0 << 0 << 1 << 6901;
        QTest::newRow("negative: held to 1") << 0 << -5 << 1 << 6901;
        QTest::newRow("file source: kept, no port") << 11 << 7 << 7 << 0;
        QTest::newRow("file source, 0") << 51 << 0 << 0 << 0;
    }
    void controlNumberReadOneWay() {
        QFETCH(int, source);
        QFETCH(int, stored);
        QFETCH(int, held);
        QFETCH(int, port);
        TestInstallation installation;
        StoreCount(3);
        StoreName(3);
        Store(3, QStringLiteral("InfoSourceType"), source);
        if (stored != -999)
            Store(3, QStringLiteral("CastrelTCPControlPort"), stored);
        // Services 1 and 2 read files.
        Store(1, QStringLiteral("InfoSourceType"), 11);
        Store(2, QStringLiteral("InfoSourceType"), 11);

        OutputFactory factory;
        clsZNTService service(factory);
        service.SetServiceNumber(3);
        QCOMPARE(service.CastrelTCPControlPort, held);
        QCOMPARE(ControllerPort(service.InfoSourceType, service.CastrelTCPControlPort), port);
        QCOMPARE(ServiceControlPorts(), port ? QSet<int>{port} : QSet<int>{});
    }

    void numberServicesRun_data() {
        QTest::addColumn<int>("stored"); // 0: missing
        QTest::addColumn<int>("run");
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing") << 0 << 1 << true;
        QTest::newRow("99") << 99 << 99 << true;
        QTest::newRow("100") << 100 << 1 << false;
        QTest::newRow("largest") << 2147483647 << 1 << false;
        QTest::newRow("negative") << -3 << 1 << true;
    }
    void numberServicesRun() {
        QFETCH(int, stored);
        QFETCH(int, run);
        QFETCH(bool, usable);
        TestInstallation installation;
        if (stored != 0)
            StoreCount(stored);
        QCOMPARE(NumberServicesRun(), run);
        QCOMPARE(NumberServicesUsable(StoredNumberServices()), usable);
    }

    void addresses_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<std::optional<bool>>("thisMachine");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << std::optional<bool>(true);
        QTest::newRow("elsewhere in 127/8") << "127.4.5.6" << std::optional<bool>(true);
        QTest::newRow("with blanks") << " 127.0.0.1 " << std::optional<bool>(true);
        QTest::newRow("::1") << "::1" << std::optional<bool>(true);
        QTest::newRow("IPv4 in IPv6") << "::ffff:127.0.0.1" << std::optional<bool>(true);
        QTest::newRow("0.0.0.0") << "0.0.0.0" << std::optional<bool>(true);
        QTest::newRow("::") << "::" << std::optional<bool>(true);
        QTest::newRow("another computer") << "192.0.2.7" << std::optional<bool>(false);
        QTest::newRow("another computer, IPv6") << "2001:db8::7" << std::optional<bool>(false);
        QTest::newRow("a name") << "localhost" << std::optional<bool>();
        QTest::newRow("empty") << "" << std::optional<bool>();
        for (const QHostAddress& own : QNetworkInterface::allAddresses())
            QTest::newRow(qPrintable("interface " + own.toString()))
                << own.toString() << std::optional<bool>(true);
    }
    void addresses() {
        QFETCH(QString, host);
        QFETCH(std::optional<bool>, thisMachine);
        QCOMPARE(AddressIsThisMachine(host), thisMachine);
    }

    // Names are looked up on the event loop; the answer comes after the
    // call has returned.
    void names_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("thisMachine");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("an address") << "192.0.2.7" << false;
        if (!QHostInfo::fromName(QHostInfo::localHostName()).addresses().isEmpty())
            QTest::newRow("this machine's name") << QHostInfo::localHostName() << true;
    }
    void names() {
        QFETCH(QString, host);
        QFETCH(bool, thisMachine);
        QObject context;
        std::optional<bool> answer;
        LookUpThisMachine(host, &context, [&](bool own) { answer = own; });
        QVERIFY(!answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, thisMachine);
    }

    // An answer for a context that has gone is dropped.
    void lookUpOutlivedByItsContext() {
        bool called = false;
        {
            QObject context;
            LookUpThisMachine(QStringLiteral("localhost"), &context, [&](bool) { called = true; });
        }
        QObject witness;
        bool witnessed = false;
        LookUpThisMachine(QStringLiteral("localhost"), &witness, [&](bool) { witnessed = true; });
        QTRY_VERIFY(witnessed);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(OwnControlPortsTest)
#include "tst_owncontrolports.moc"
