/*
 * Checks how a text such as "9600,n,8,1" is parsed into line settings or refused, and how a port
 * number is turned into a device path. The parser tests are plain tables that touch no stored
 * state. The port test instead depends on values written once to the installation's store before
 * the first test, so its rows and those writes have to change together.
 */
#include "TestInstallation.h"
#include "platform/serial/SerialLineSettings.h"
#include "platform/serial/SerialPortPaths.h"

#include <QTest>

#include <memory>

class TestSerialLineSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parsesValidTexts_data();
    void parsesValidTexts();
    void rejectsInvalidTexts_data();
    void rejectsInvalidTexts();
    void portNumbersMapToDevicePaths_data();
    void portNumbersMapToDevicePaths();

private:
    // Lives from initTestCase to cleanupTestCase, so the rows share one store and none of them may
    // alter it.
    std::unique_ptr<TestInstallation> m_installation;
};

void TestSerialLineSettings::initTestCase() {
    m_installation =
        std::make_unique<TestInstallation>(TestInstallationOptions().SystemClock().LogOff());
    SettingsStore& store = m_installation->store();
    const QString key = QStringLiteral("Software\\Tolvane\\SerialPorts");
    QVERIFY(store.writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("COM3"),
                              QStringLiteral("/dev/ttyUSB0")));
    // The lower-case name and the blanks around the path are deliberate: port 4 must still give
    // "/dev/serial/by-id/rds".
    QVERIFY(store.writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("com4"),
                              QStringLiteral(" /dev/serial/by-id/rds ")));
    QVERIFY(store.writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("COM5"), QString()));
    // A value of the wrong type counts as no setting: port 6 gives its default, and the 7 has no
    // part in the path.
    QVERIFY(store.writeDWord(HKEY_LOCAL_MACHINE, key, QStringLiteral("COM6"), 7));
}

void TestSerialLineSettings::cleanupTestCase() {
    m_installation.reset();
}

void TestSerialLineSettings::parsesValidTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    // The enum values travel as int, and parsesValidTexts casts the parsed ones likewise, so
    // QCOMPARE gets one type on both sides.
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("default") << "9600,n,8,1" << 9600 << int(QSerialPort::NoParity) << 8
                             << int(QSerialPort::OneStop);
    QTest::newRow("even 7 2") << "19200,e,7,2" << 19200 << int(QSerialPort::EvenParity) << 7
                              << int(QSerialPort::TwoStop);
    QTest::newRow("upper-case odd")
        << "1200,O,8,1" << 1200 << int(QSerialPort::OddParity) << 8 << int(QSerialPort::OneStop);
    // The stop bits are matched as text, not converted: "1.5" gives OneAndHalfStop, whose numeric
    // value is 3.
    QTest::newRow("mark, 1.5 stop") << "300,m,5,1.5" << 300 << int(QSerialPort::MarkParity) << 5
                                    << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("space, blanks")
        << " 115200 , s , 6 , 1 " << 115200 << int(QSerialPort::SpaceParity) << 6
        << int(QSerialPort::OneStop);
}

void TestSerialLineSettings::parsesValidTexts() {
    QFETCH(QString, text);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    const auto settings = SerialLineSettings::parse(text);
    // QVERIFY returns from the test on failure, so the result is not dereferenced below when
    // parsing failed.
    QVERIFY(settings);
    QCOMPARE(settings->baudRate, baud);
    QCOMPARE(int(settings->parity), parity);
    QCOMPARE(int(settings->dataBits), dataBits);
    QCOMPARE(int(settings->stopBits), stopBits);
}

void TestSerialLineSettings::rejectsInvalidTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("three fields") << "9600,n,8";
    QTest::newRow("five fields") << "9600,n,8,1,x";
    QTest::newRow("baud not a number") << "fast,n,8,1";
    QTest::newRow("baud zero") << "0,n,8,1";
    QTest::newRow("baud negative") << "-9600,n,8,1";
    // 40000000 fits in an int, so this row passes only if the parser has an upper limit of its
    // own.
    QTest::newRow("baud too high") << "40000000,n,8,1";
    QTest::newRow("parity unknown") << "9600,x,8,1";
    QTest::newRow("parity word") << "9600,none,8,1";
    QTest::newRow("data bits 4") << "9600,n,4,1";
    QTest::newRow("data bits 9") << "9600,n,9,1";
    // 3 is the number behind OneAndHalfStop, so a parser that cast the digit to the enum would
    // wrongly accept it.
    QTest::newRow("stop bits 3") << "9600,n,8,3";
    // The trailing comma still makes four fields, so the empty last field has to be refused
    // itself, not by the count.
    QTest::newRow("stop bits empty") << "9600,n,8,";
}

void TestSerialLineSettings::rejectsInvalidTexts() {
    QFETCH(QString, text);
    QVERIFY(!SerialLineSettings::parse(text));
}

void TestSerialLineSettings::portNumbersMapToDevicePaths_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    // Ports without a stored value count from zero on the device side: port 1 gives ttyS0, port 5
    // gives ttyS4.
    QTest::newRow("port 1 default") << 1 << "/dev/ttyS0";
    QTest::newRow("port 2 default") << 2 << "/dev/ttyS1";
    QTest::newRow("configured") << 3 << "/dev/ttyUSB0";
    QTest::newRow("name case and blanks") << 4 << "/dev/serial/by-id/rds";
    QTest::newRow("empty value gives default") << 5 << "/dev/ttyS4";
    QTest::newRow("number value gives default") << 6 << "/dev/ttyS5";
    QTest::newRow("port 0 has none") << 0 << "";
    QTest::newRow("negative has none") << -1 << "";
}

void TestSerialLineSettings::portNumbersMapToDevicePaths() {
    QFETCH(int, port);
    QFETCH(QString, path);
    QCOMPARE(SerialPortPaths::devicePath(port), path);
}

QTEST_GUILESS_MAIN(TestSerialLineSettings)
#include "tst_seriallinesettings.moc"
