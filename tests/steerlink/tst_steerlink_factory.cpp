// Creating the controls by class name, the library's version and public
// enumerations, and the server's stored properties.

#include "steerlink/ControlFactory.h"
#include "steerlink/NetworkControlClient.h"
#include "steerlink/NetworkControlServer.h"
#include "steerlink/Version.h"

#include <QMetaEnum>
#include <QTest>

using namespace steerlink;

// Each method with the ending _data fills a table, and Qt Test runs the test of the same name once
// per row of it, fetching the columns by name.
class TestSteerlinkFactory : public QObject {
    Q_OBJECT

private slots:
    void createsControlsByClassName_data();
    void createsControlsByClassName();
    void reportsItsVersion();
    void enumerationsHaveTheirNamesAndValues_data();
    void enumerationsHaveTheirNamesAndValues();
    void serverPropertiesStartAtTheirDefaults();
};

void TestSteerlinkFactory::createsControlsByClassName_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("type");
    // The expected type is the name the object's own meta object reports, namespace included.
    QTest::newRow("server") << "NetworkControl.NetworkControlServer"
                            << QByteArray("steerlink::NetworkControlServer");
    QTest::newRow("client") << "NetworkControl.NetworkControlClient"
                            << QByteArray("steerlink::NetworkControlClient");
    // The class name is looked up without regard to case, so this mixed spelling still gives the
    // client.
    QTest::newRow("letter case") << "networkcontrol.networkcontrolCLIENT"
                                 << QByteArray("steerlink::NetworkControlClient");
    // An empty type in this row and the next stands for no object at all.
    QTest::newRow("unknown") << "NetworkControl.Other" << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
}

void TestSteerlinkFactory::createsControlsByClassName() {
    QFETCH(QString, className);
    QFETCH(QByteArray, type);
    const std::unique_ptr<QObject> control = createControl(className);
    // A null control is turned into an empty name, so that refused names go through the same
    // comparison and nothing is called on null.
    QCOMPARE(control ? QByteArray(control->metaObject()->className()) : QByteArray(), type);
}

void TestSteerlinkFactory::reportsItsVersion() {
    // The server's VERSION? reply carries the same number, so a change of version touches the
    // protocol tests too.
    QCOMPARE(versionText(), QStringLiteral("2.5.31"));
}

void TestSteerlinkFactory::enumerationsHaveTheirNamesAndValues_data() {
    QTest::addColumn<QMetaEnum>("enumeration");
    QTest::addColumn<QString>("members");
    // The row's tag is compared with the enumeration's own name as well, so it must be spelled
    // exactly like the type.
    QTest::newRow("enNCCStatus")
        << QMetaEnum::fromType<enNCCStatus>()
        << "nccDisconnected=0 nccConnecting=1 nccConnected=2 nccRequestingControl=3 "
           "nccHasControl=4 nccReleasing=5";
    QTest::newRow("enQNetworkReqMode")
        << QMetaEnum::fromType<enQNetworkReqMode>() << "qsrqPolite=0 qsrqSilent=1 qsrqForce=2";
    QTest::newRow("enQNetworkRelMode") << QMetaEnum::fromType<enQNetworkRelMode>()
                                       << "qsrlWaitRelease=0 qsrlImmedRelease=1 qsrlNeverRelease=2";
    QTest::newRow("enNCSStatus") << QMetaEnum::fromType<enNCSStatus>()
                                 << "ncsOff=0 ncsListening=1 ncsControlled=2";
}

void TestSteerlinkFactory::enumerationsHaveTheirNamesAndValues() {
    QFETCH(QMetaEnum, enumeration);
    QFETCH(QString, members);
    QStringList found;
    // Keys are joined in the order of declaration, giving "ncsOff=0 ncsListening=1 ..." for the
    // last row, so an added, moved or renumbered member fails the test.
    for (int i = 0; i < enumeration.keyCount(); ++i)
        found << QStringLiteral("%1=%2").arg(enumeration.key(i)).arg(enumeration.value(i));
    QCOMPARE(found.join(' '), members);
    QCOMPARE(QString::fromLatin1(enumeration.name()), QString::fromLatin1(QTest::currentDataTag()));
}

void TestSteerlinkFactory::serverPropertiesStartAtTheirDefaults() {
    NetworkControlServer server;
    const QVariantMap defaults = {{"EndMessageCharacter", "\r"},
                                  {"Caption", "Network Server Status:"},
                                  {"ListenPort", 0},
                                  {"StripLineFeeds", true}};
    // The whole map is compared, so a property added to the stored set must be added here as well.
    QCOMPARE(server.WriteProperties(), defaults);
    QCOMPARE(int(server.Status()), int(ncsOff));
    QCOMPARE(server.statusLabelText(), QStringLiteral("Off"));
    QCOMPARE(server.NetworkControllerMode(), qsrlWaitRelease);
    QVERIFY(server.ShowBootButton());
    QVERIFY(server.ShowListenButton());

    // Only two properties are given.
    server.ReadProperties({{"Caption", "Station 1:"}, {"ListenPort", 6901}});
    QCOMPARE(server.Caption(), QStringLiteral("Station 1:"));
    QCOMPARE(server.ListenPort(), 6901);
    QCOMPARE(server.EndMessageCharacter(), QStringLiteral("\r"));
    // An empty map puts the caption and port set above back to their defaults; values missing from
    // the map do not keep what they had.
    server.ReadProperties({});
    QCOMPARE(server.WriteProperties(), defaults);
}

QTEST_GUILESS_MAIN(TestSteerlinkFactory)
#include "tst_steerlink_factory.moc"
