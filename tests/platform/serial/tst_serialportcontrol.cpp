#include "PtyPair.h"
#include "TestInstallation.h"

#include "platform/serial/SerialCommEvents.h"
#include "platform/serial/SerialPortControl.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>

#include <poll.h>
#include <termios.h>

namespace {

constexpr int kTimeoutMs = 5000;
constexpr int kPtyPort = 7;
const QString kPortsKey = QStringLiteral("Software\\Tolvane\\SerialPorts");

// Every byte value once, then some text.
QByteArray allByteValues() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes + "TA=1\r\n";
}

// Whether the far end of `pty` could stop the line (XOFF) for our side.
bool holdLine(PtyPair& pty) {
    const auto held = [&] {
        pollfd device{pty.slave(), POLLOUT, 0};
        return ::poll(&device, 1, 0) == 0;
    };
    return pty.write("\x13") && QTest::qWaitFor(held, kTimeoutMs);
}

// Where the next text begins after one that may have left its line open.
enum NextText {
    SameOpenPort,    // the port stays open
    NextNotQueued,   // a text begun in between queued nothing
    Reopened,        // the port was closed and opened again
    SharingControl,  // a control that shares the record opens the device
    RecordHandedIn,  // a control handed the same record opens the device
    ControlOfItsOwn, // a control with a record of its own opens the device
    AnotherDevice,   // the same control opens another device
};

} // namespace

class TestSerialPortControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void bytesArriveExactlyAtTheFarEnd();
    void outBufferCountDrainsInABlockingLoop();
    void fullOutputBufferRefusesAndReportsAfterTheCall();
    void receivedBytesRaiseDataReceived();
    void lineSettingsReachTheDevice_data();
    void lineSettingsReachTheDevice();
    void settingsChangeOnAnOpenPortApplies();
    void refusedCallsGiveErrorNumbers_data();
    void refusedCallsGiveErrorNumbers();
    void vanishingPortIsReportedAndClosed();
    void lineLeftOpenIsOwedToItsDevice_data();
    void lineLeftOpenIsOwedToItsDevice();
    void closeJudgesTheLineByTheBytesThatLeft_data();
    void closeJudgesTheLineByTheBytesThatLeft();
    void bytesThatLeftAreCountedAndTheRestDroppedAtTheClose();

private:
    bool openOnPty(SerialPortControl& control);

    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<PtyPair> m_pty;
};

void TestSerialPortControl::initTestCase() {
    m_installation =
        std::make_unique<TestInstallation>(TestInstallationOptions().SystemClock().LogOff());
}

void TestSerialPortControl::cleanupTestCase() {
    m_installation.reset();
}

void TestSerialPortControl::init() {
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isOpen());
    QVERIFY(m_installation->store().writeString(
        HKEY_LOCAL_MACHINE, kPortsKey, QStringLiteral("COM%1").arg(kPtyPort), m_pty->slavePath()));
}

void TestSerialPortControl::cleanup() {
    m_pty.reset();
}

bool TestSerialPortControl::openOnPty(SerialPortControl& control) {
    return control.setCommPort(kPtyPort) && control.setPortOpen(true);
}

void TestSerialPortControl::bytesArriveExactlyAtTheFarEnd() {
    SerialPortControl control;
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    QCOMPARE(control.DevicePath(), m_pty->slavePath());
    QVERIFY(control.PortOpen());

    const QByteArray sent = allByteValues();
    QVERIFY(control.Output(sent));
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += m_pty->readAvailable()).size() >= sent.size(),
                             kTimeoutMs);
    QCOMPARE(received, sent);
}

void TestSerialPortControl::outBufferCountDrainsInABlockingLoop() {
    SerialPortControl control;
    control.setOutBufferSize(4 * 1024 * 1024);
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));

    // Far more than the terminal holds while nobody reads the far end.
    QByteArray sent;
    for (int i = 0; i < 4096; ++i)
        sent += QByteArray::number(i).rightJustified(7, '0') + "abcdefghijklmnopqrstuvw\r\n";
    QVERIFY(control.Output(sent));
    QVERIFY(control.OutBufferCount() > 0);

    // The caller's own loop, processing no events, as a paced sender waits.
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    while (control.OutBufferCount() > 0 && waited.elapsed() < 20 * kTimeoutMs)
        received += m_pty->readAvailable();
    QCOMPARE(control.OutBufferCount(), 0);
    received += m_pty->readAvailable();
    QCOMPARE(received.size(), sent.size());
    QCOMPARE(received, sent);
}

void TestSerialPortControl::fullOutputBufferRefusesAndReportsAfterTheCall() {
    SerialPortControl control;
    control.setOutBufferSize(1024);
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    QSignalSpy events(&control, &SerialPortControl::OnComm);

    // The far end never reads: the terminal fills until it holds bytes back.
    const QByteArray line(512, 'x');
    int heldBack = 0;
    for (int i = 0; i < 10000 && heldBack == 0; ++i) {
        QVERIFY(control.Output(line));
        heldBack = control.OutBufferCount();
    }
    QVERIFY(heldBack > 0);
    // The terminal hands what it holds to the far end's side in the
    // background and so takes bytes again a moment later, whoever reads.
    // The far end now stops the line (as its XOFF does): from here on
    // nothing leaves our own buffer, so its count stays what the refusal
    // was judged on.
    QCOMPARE(::tcflow(m_pty->slave(), TCOOFF), 0);
    bool refused = false;
    int countBefore = 0;
    for (int i = 0; i < 10000 && !refused; ++i) {
        countBefore = control.OutBufferCount();
        refused = !control.Output(line);
    }
    QVERIFY(refused);
    QCOMPARE(control.ErrorNumber(), int(SerialPortControl::ErrTransmitFull));
    QCOMPARE(control.ErrorDescription(), QStringLiteral("Transmit Buffer Full"));
    QVERIFY(countBefore + line.size() > 1024);
    QCOMPARE(control.OutBufferCount(), countBefore);
    QCOMPARE(events.count(), 0); // not in the middle of the caller's send

    QTRY_COMPARE_WITH_TIMEOUT(events.count(), 1, kTimeoutMs);
    QCOMPARE(control.CommEvent(), int(SerialCommEvents::TransmitFull));
    QVERIFY(control.PortOpen());
    QCOMPARE(::tcflow(m_pty->slave(), TCOON), 0);
}

void TestSerialPortControl::receivedBytesRaiseDataReceived() {
    SerialPortControl control;
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    QList<int> codes;
    QByteArray input;
    connect(&control, &SerialPortControl::OnComm, this, [&] {
        codes.append(control.CommEvent());
        while (control.InBufferCount() > 0)
            input += control.Input();
    });

    QVERIFY(m_pty->write(QByteArray("+OK\r\n\xE9", 6)));
    QTRY_COMPARE_WITH_TIMEOUT(input.size(), 6, kTimeoutMs);
    QCOMPARE(input, QByteArray("+OK\r\n\xE9", 6));
    QVERIFY(!codes.isEmpty());
    QVERIFY(std::all_of(codes.begin(), codes.end(),
                        [](int code) { return code == SerialCommEvents::Receive; }));
}

void TestSerialPortControl::lineSettingsReachTheDevice_data() {
    // A pseudo-terminal keeps 8 data bits without parity whatever is asked,
    // so parity and data bits are covered by the settings-text table only.
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<int>("speed");
    QTest::addColumn<uint>("cflagMask");
    QTest::addColumn<uint>("cflagSet");
    QTest::addColumn<bool>("rtsCts");
    QTest::addColumn<bool>("xonXoff");
    const uint frame = CSIZE | PARENB | PARODD | CSTOPB;
    QTest::newRow("9600 8N1, none")
        << "9600,n,8,1" << 0 << int(B9600) << frame << uint(CS8) << false << false;
    QTest::newRow("19200 8N2, XON/XOFF")
        << "19200,n,8,2" << 1 << int(B19200) << frame << uint(CS8 | CSTOPB) << false << true;
    QTest::newRow("38400 8N1, RTS/CTS")
        << "38400,n,8,1" << 2 << int(B38400) << frame << uint(CS8) << true << false;
    QTest::newRow("1200 8N1, both")
        << "1200,N,8,1" << 3 << int(B1200) << frame << uint(CS8) << true << true;
}

void TestSerialPortControl::lineSettingsReachTheDevice() {
    QFETCH(QString, settings);
    QFETCH(int, handshaking);
    QFETCH(int, speed);
    QFETCH(uint, cflagMask);
    QFETCH(uint, cflagSet);
    QFETCH(bool, rtsCts);
    QFETCH(bool, xonXoff);

    SerialPortControl control;
    QVERIFY(control.setSettings(settings));
    QVERIFY(control.setHandshaking(handshaking));
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));

    termios line{};
    QCOMPARE(::tcgetattr(m_pty->slave(), &line), 0);
    QCOMPARE(int(cfgetospeed(&line)), speed);
    QCOMPARE(uint(line.c_cflag) & cflagMask, cflagSet);
    QCOMPARE(bool(line.c_cflag & CRTSCTS), rtsCts);
    QCOMPARE(bool(line.c_iflag & IXON), xonXoff);
    QCOMPARE(bool(line.c_iflag & IXOFF), xonXoff);
}

void TestSerialPortControl::settingsChangeOnAnOpenPortApplies() {
    SerialPortControl control;
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    QVERIFY(control.setHandshaking(SerialPortControl::RtsCtsXonXoff));
    QVERIFY(control.setSettings(QStringLiteral("4800,n,8,2")));

    termios line{};
    QCOMPARE(::tcgetattr(m_pty->slave(), &line), 0);
    QCOMPARE(cfgetospeed(&line), speed_t(B4800));
    QVERIFY(line.c_cflag & CSTOPB);
    QVERIFY(line.c_cflag & CRTSCTS);
    QVERIFY(line.c_iflag & IXON); // kept when the serial layer rewrote the settings
}

void TestSerialPortControl::refusedCallsGiveErrorNumbers_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("error");
    QTest::newRow("port number 0") << "port 0" << int(SerialPortControl::ErrInvalidPortNumber);
    QTest::newRow("invalid settings block opening")
        << "bad settings" << int(SerialPortControl::ErrInvalidPropertyValue);
    QTest::newRow("invalid handshaking blocks opening")
        << "bad handshaking" << int(SerialPortControl::ErrInvalidPropertyValue);
    // A pseudo-terminal refuses parity, as a device refuses a rate it lacks.
    QTest::newRow("device refuses settings")
        << "refused settings" << int(SerialPortControl::ErrCannotSetSettings);
    QTest::newRow("missing device") << "missing" << int(SerialPortControl::ErrDeviceNotAvailable);
    QTest::newRow("open twice") << "open twice" << int(SerialPortControl::ErrPortAlreadyOpen);
    QTest::newRow("port change while open")
        << "change port" << int(SerialPortControl::ErrPortAlreadyOpen);
    QTest::newRow("output while closed") << "output" << int(SerialPortControl::ErrPortNotOpen);
}

void TestSerialPortControl::refusedCallsGiveErrorNumbers() {
    QFETCH(QString, what);
    QFETCH(int, error);
    SerialPortControl control;
    QVERIFY(control.setCommPort(kPtyPort));
    bool result = true;
    bool stayedOpen = false;
    if (what == "port 0") {
        result = control.setCommPort(0);
        QCOMPARE(control.CommPort(), kPtyPort);
    } else if (what == "bad settings") {
        QVERIFY(!control.setSettings(QStringLiteral("9600,n,8")));
        result = control.setPortOpen(true);
    } else if (what == "bad handshaking") {
        QVERIFY(!control.setHandshaking(4));
        result = control.setPortOpen(true);
    } else if (what == "refused settings") {
        QVERIFY(control.setSettings(QStringLiteral("9600,e,7,1")));
        result = control.setPortOpen(true);
    } else if (what == "missing") {
        QVERIFY(m_installation->store().writeString(
            HKEY_LOCAL_MACHINE, kPortsKey, QStringLiteral("COM9"),
            m_installation->Path(QStringLiteral("no-such-device"))));
        QVERIFY(control.setCommPort(9));
        result = control.setPortOpen(true);
        QVERIFY(control.ErrorDescription().contains(QStringLiteral("no-such-device")));
    } else if (what == "open twice") {
        QVERIFY(control.setPortOpen(true));
        result = control.setPortOpen(true);
        stayedOpen = true;
    } else if (what == "change port") {
        QVERIFY(control.setPortOpen(true));
        result = control.setCommPort(2);
        QCOMPARE(control.CommPort(), kPtyPort);
        stayedOpen = true;
    } else if (what == "output") {
        result = control.Output("x");
    }
    QVERIFY(!result);
    QCOMPARE(control.ErrorNumber(), error);
    QVERIFY(!control.ErrorDescription().isEmpty());
    QCOMPARE(control.PortOpen(), stayedOpen);
}

void TestSerialPortControl::vanishingPortIsReportedAndClosed() {
    SerialPortControl control;
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    QList<int> codes;
    connect(&control, &SerialPortControl::OnComm, this, [&] { codes.append(control.CommEvent()); });

    m_pty->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!control.PortOpen(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(codes.contains(SerialCommEvents::PortLost), kTimeoutMs);
    QCOMPARE(control.ErrorNumber(), int(SerialPortControl::ErrPortLost));
    QCOMPARE(control.OutBufferCount(), 0);
    QVERIFY(!control.Output("TA=0\r\n"));
    QCOMPARE(control.ErrorNumber(), int(SerialPortControl::ErrPortNotOpen));
}

void TestSerialPortControl::lineLeftOpenIsOwedToItsDevice_data() {
    QTest::addColumn<QByteArray>("queued"); // of the text "NP=A\r\nNP=B\r\n"
    QTest::addColumn<bool>("ended");        // EndText: all of it was queued
    QTest::addColumn<bool>("held");         // the far end holds the line (XOFF)
    QTest::addColumn<int>("next");
    QTest::addColumn<QByteArray>("owed");
    const QByteArray whole = "NP=A\r\nNP=B\r\n";
    QTest::newRow("text queued whole")
        << whole << true << false << int(SameOpenPort) << QByteArray();
    QTest::newRow("text cut inside a line")
        << QByteArray("NP=A\r\nNP") << false << false << int(SameOpenPort) << QByteArray("\r\n");
    QTest::newRow("text cut at a line end")
        << QByteArray("NP=A\r\n") << false << false << int(SameOpenPort) << QByteArray();
    QTest::newRow("text cut inside its line end")
        << QByteArray("NP=A\r") << false << false << int(SameOpenPort) << QByteArray("\r\n");
    QTest::newRow("a text between queued nothing")
        << QByteArray("NP") << false << false << int(NextNotQueued) << QByteArray("\r\n");
    QTest::newRow("text queued whole, none of it gone out before the close")
        << whole << true << true << int(Reopened) << QByteArray();
    QTest::newRow("text queued whole, gone out before the close")
        << whole << true << false << int(Reopened) << QByteArray();
    QTest::newRow("cut, then reopened")
        << QByteArray("NP") << false << false << int(Reopened) << QByteArray("\r\n");
    QTest::newRow("cut, then opened through a control sharing the record")
        << QByteArray("NP") << false << false << int(SharingControl) << QByteArray("\r\n");
    QTest::newRow("cut, then opened through a control handed the same record")
        << QByteArray("NP") << false << false << int(RecordHandedIn) << QByteArray("\r\n");
    QTest::newRow("cut, then opened through a control of its own")
        << QByteArray("NP") << false << false << int(ControlOfItsOwn) << QByteArray();
    QTest::newRow("cut, then the control opens another device")
        << QByteArray("NP") << false << false << int(AnotherDevice) << QByteArray();
}

// A text that stops inside a line leaves that line's end owed to the device,
// given by the next BeginText on it; a text queued whole, or one cut at a
// line end, owes nothing unless its bytes are dropped at a close.
void TestSerialPortControl::lineLeftOpenIsOwedToItsDevice() {
    QFETCH(QByteArray, queued);
    QFETCH(bool, ended);
    QFETCH(bool, held);
    QFETCH(int, next);
    QFETCH(QByteArray, owed);

    SerialPortControl control;
    QVERIFY(control.setHandshaking(SerialPortControl::XonXoff));
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    const auto lineHeld = [&] {
        pollfd device{m_pty->slave(), POLLOUT, 0};
        return ::poll(&device, 1, 0) == 0;
    };
    if (held) {
        QVERIFY(m_pty->write("\x13"));
        QTRY_VERIFY_WITH_TIMEOUT(lineHeld(), kTimeoutMs);
    }
    QCOMPARE(control.BeginText("\r\n"), QByteArray());
    QVERIFY(control.Output(queued));
    if (ended)
        control.EndText();
    QCOMPARE(control.OutBufferCount() > 0, held);

    SerialPortControl sharing;
    sharing.ShareLinesWith(control);
    SerialPortControl handedIn;
    handedIn.UseLineRecord(control.LineRecord());
    SerialPortControl ofItsOwn;
    PtyPair other;
    SerialPortControl* opened = &control;
    switch (next) {
    case NextNotQueued:
        control.BeginText("\r\n");
        break;
    case Reopened:
        QVERIFY(control.setPortOpen(false));
        QVERIFY(control.setPortOpen(true));
        break;
    case SharingControl:
    case RecordHandedIn:
    case ControlOfItsOwn:
        QVERIFY(control.setPortOpen(false));
        opened = next == SharingControl ? &sharing : next == RecordHandedIn ? &handedIn : &ofItsOwn;
        QVERIFY2(openOnPty(*opened), qPrintable(opened->ErrorDescription()));
        break;
    case AnotherDevice:
        QVERIFY(control.setPortOpen(false));
        QVERIFY(m_installation->store().writeString(HKEY_LOCAL_MACHINE, kPortsKey,
                                                    QStringLiteral("COM%1").arg(kPtyPort + 1),
                                                    other.slavePath()));
        QVERIFY(control.setCommPort(kPtyPort + 1));
        QVERIFY(control.setPortOpen(true));
        break;
    default:
        break;
    }
    QCOMPARE(opened->BeginText("\r\n"), owed);
}

void TestSerialPortControl::closeJudgesTheLineByTheBytesThatLeft_data() {
    QTest::addColumn<bool>("cutBefore");    // a text before it stopped inside its line
    QTest::addColumn<QByteArray>("out");    // bytes of the text queued while the line is free
    QTest::addColumn<QByteArray>("held");   // bytes of it queued once the far end held the line
    QTest::addColumn<bool>("ended");        // EndText
    QTest::addColumn<QByteArray>("second"); // a further text, queued whole on the held line
    QTest::addColumn<QByteArray>("owed");
    QTest::newRow("none of a text left")
        << false << QByteArray() << QByteArray("NP=A\r\n") << true << QByteArray() << QByteArray();
    QTest::newRow("none of a text left, the line before it cut")
        << true << QByteArray() << QByteArray("NP=A\r\n") << true << QByteArray()
        << QByteArray("\r\n");
    QTest::newRow("part of a text left, inside a line")
        << false << QByteArray("NP=A\r\nNP") << QByteArray("=B\r\n") << true << QByteArray()
        << QByteArray("\r\n");
    QTest::newRow("part of a text left, up to a line end")
        << false << QByteArray("NP=A\r\n") << QByteArray("NP=B\r\n") << true << QByteArray()
        << QByteArray();
    QTest::newRow("a text left whole, none of the next")
        << false << QByteArray("NP=A\r\n") << QByteArray() << true << QByteArray("NP=B\r\n")
        << QByteArray();
    QTest::newRow("a text without a line end left whole, none of the next")
        << false << QByteArray("NP=A") << QByteArray() << true << QByteArray("NP=B\r\n")
        << QByteArray();
    QTest::newRow("a text cut inside its line left, none of the next")
        << false << QByteArray("NP=A\r\nNP") << QByteArray() << false << QByteArray("NP=B\r\n")
        << QByteArray("\r\n");
    QTest::newRow("part of a text left, none of the next")
        << false << QByteArray("NP=") << QByteArray("A\r\n") << true << QByteArray("NP=B\r\n")
        << QByteArray("\r\n");
}

// The port closes with bytes still queued (the far end holds the line with
// XOFF): what the far end got decides the line end owed. A text none of
// which left owes nothing of its own, so the next text begins without an
// empty line; one that stopped inside a line owes that line's end.
void TestSerialPortControl::closeJudgesTheLineByTheBytesThatLeft() {
    QFETCH(bool, cutBefore);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, held);
    QFETCH(bool, ended);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, owed);

    SerialPortControl control;
    QVERIFY(control.setHandshaking(SerialPortControl::XonXoff));
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    if (cutBefore) {
        QCOMPARE(control.BeginText("\r\n"), QByteArray());
        QVERIFY(control.Output("NP=X"));
    }
    // The sender puts the line end owed ahead of its text.
    QByteArray ahead = control.BeginText("\r\n");
    QCOMPARE(ahead, QByteArray(cutBefore ? "\r\n" : ""));
    if (!out.isEmpty())
        QVERIFY(control.Output(std::exchange(ahead, {}) + out));
    QCOMPARE(control.OutBufferCount(), 0);
    QVERIFY(holdLine(*m_pty));
    if (!held.isEmpty())
        QVERIFY(control.Output(std::exchange(ahead, {}) + held));
    if (ended)
        control.EndText();
    if (!second.isEmpty()) {
        const QByteArray secondAhead = control.BeginText("\r\n");
        QVERIFY(control.Output(secondAhead + second));
        control.EndText();
    }
    QVERIFY(control.OutBufferCount() > 0);
    QVERIFY(control.setPortOpen(false));
    QCOMPARE(m_pty->readAvailable(), QByteArray(cutBefore ? "NP=X" : "") + out);

    QVERIFY(control.setPortOpen(true));
    QCOMPARE(control.BeginText("\r\n"), owed);
}

// The control counts the bytes queued and those that have left, and tells
// when more have left; the close drops what is still queued at once, so
// that nothing of it reaches the far end once it lets the line go, and the
// count keeps what had left by then.
void TestSerialPortControl::bytesThatLeftAreCountedAndTheRestDroppedAtTheClose() {
    SerialPortControl control;
    QVERIFY(control.setHandshaking(SerialPortControl::XonXoff));
    QVERIFY2(openOnPty(control), qPrintable(control.ErrorDescription()));
    const quint64 opening = control.Opening();
    QSignalSpy left(&control, &SerialPortControl::LeftChanged);
    QVERIFY(control.Output("NP=A\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(control.LeftCount(), qint64(6), kTimeoutMs);
    QCOMPARE(m_pty->readAvailable(), QByteArray("NP=A\r\n"));

    QVERIFY(holdLine(*m_pty));
    QVERIFY(control.Output("NP=B\r\n"));
    QCOMPARE(control.QueuedCount(), qint64(12));
    QCOMPARE(control.LeftCount(), qint64(6));
    QVERIFY(m_pty->write("\x11"));
    QTRY_COMPARE_WITH_TIMEOUT(control.LeftCount(), qint64(12), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!left.isEmpty(), kTimeoutMs);
    QCOMPARE(m_pty->readAvailable(), QByteArray("NP=B\r\n"));

    QVERIFY(holdLine(*m_pty));
    QVERIFY(control.Output("NP=C\r\n"));
    left.clear();
    QVERIFY(control.setPortOpen(false));
    QCOMPARE(left.size(), 1);
    QCOMPARE(control.LeftCount(), qint64(12));
    QCOMPARE(control.Opening(), opening);
    QVERIFY(m_pty->write("\x11"));
    QTest::qWait(100);
    QCOMPARE(m_pty->readAvailable(), QByteArray());

    QVERIFY(control.setPortOpen(true));
    QCOMPARE(control.Opening(), opening + 1);
    QCOMPARE(control.QueuedCount(), qint64(0));
}

QTEST_GUILESS_MAIN(TestSerialPortControl)
#include "tst_serialportcontrol.moc"
