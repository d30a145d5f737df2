#include "LoopGapMeter.h"
#include "PtyPair.h"
#include "TestInstallation.h"
#include "WakeupCounter.h"

#include "core/OutputFactory.h"
#include "core/OutputTypes.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "outputs/SerialOutput.h"
#include "platform/SettingsStore.h"
#include "platform/serial/SerialPortControl.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#include <poll.h>

namespace {

constexpr int kTimeoutMs = 5000;
const QString kPortsKey = QStringLiteral("Software\\Tolvane\\SerialPorts");
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0, 5));

// A serial output of a service, its port a pseudo-terminal whose far end the
// test reads; the program log writes every line; the clock stands still.
// The far end holds the line (XOFF): the device takes no byte more.
bool LineHeld(const PtyPair& pty) {
    pollfd device{pty.slave(), POLLOUT, 0};
    return ::poll(&device, 1, 0) == 0;
}

class SerialFixture : public TestInstallation {
public:
    explicit SerialFixture(qint16 serviceNumber = 3, qint16 portNumber = 2)
        : TestInstallation(kNow) {
        pty = std::make_unique<PtyPair>();
        MapPort(portNumber, pty->slavePath());
        service = std::make_unique<clsZNTService>(m_factory);
        service->SetServiceNumber(serviceNumber);
        service->LoggingPath = LogFolder();
        auto made = std::make_shared<clsZNTSerialOutput>();
        output = made.get();
        output->CommPort = portNumber;
        output->SimpleTextFormat = QStringLiteral("<ZNT_NOW_ITEMNAME>");
        service->AddSerialOutput(made);
        QObject::connect(&control, &SerialPortControl::OnComm,
                         [this] { output->commControl_OnComm(); });
    }
    ~SerialFixture() { service.reset(); }
    SerialFixture(const SerialFixture&) = delete;
    SerialFixture& operator=(const SerialFixture&) = delete;

    void MapPort(qint16 portNumber, const QString& devicePath) {
        store().writeString(HKEY_LOCAL_MACHINE, kPortsKey, QStringLiteral("COM%1").arg(portNumber),
                            devicePath);
    }
    QString LogFolder() const { return Path(QStringLiteral("sendlogs")); }
    QString MissingDevice() const { return Path(QStringLiteral("no-such-tty")); }

    void Start() { output->StartOutput(&control); }
    void SetCurrent(const QString& name) {
        clsZNTItemInfo item;
        item.ItemName = name;
        service->SetCurrentItem(item);
    }
    // One update run of the serial outputs, to its end.
    void Update() {
        service->UpdateOutputType(OutputTypeSerial);
        QVERIFY(QTest::qWaitFor([this] { return !service->Sending(); }, kTimeoutMs));
    }
    bool Send(const QString& text) { return QCoro::waitFor(output->SendString(*service, text)); }

    // What the far end reads until `size` bytes have come (or the time is up).
    QByteArray ReadFarEnd(qsizetype size) {
        QByteArray received;
        QElapsedTimer waited;
        waited.start();
        while (received.size() < size && waited.elapsed() < kTimeoutMs) {
            received += pty->readAvailable();
            control.OutBufferCount(); // pushes what the terminal will take now
            QCoreApplication::processEvents();
        }
        return received + pty->readAvailable();
    }
    // Everything the far end can read, the port drained as far as it goes.
    QByteArray DrainFarEnd() {
        QByteArray received;
        QElapsedTimer waited;
        waited.start();
        while (control.OutBufferCount() > 0 && waited.elapsed() < 4 * kTimeoutMs)
            received += pty->readAvailable();
        QTest::qWait(20);
        return received + pty->readAvailable();
    }
    // Fills the far end's terminal while nobody reads it: `bytes` more than
    // the port can pass on stay queued in the control.
    void StopReadingAndFill(qsizetype bytes) {
        control.setOutBufferSize(8 * 1024 * 1024);
        QVERIFY(control.Output(QByteArray(bytes, 'f')));
        QVERIFY(control.OutBufferCount() > 0);
    }

    // Nobody reads: the terminal fills, then the control's buffer, until not
    // one byte more is taken. The terminal hands bytes on to the far end's
    // side on its own time, which can make room after a refusal, so filling
    // goes on until several refusals in a row, a little apart, took nothing.
    qsizetype FillUntilFull() {
        const auto fill = [this] {
            qsizetype added = 0;
            for (const qsizetype size : {qsizetype(512), qsizetype(1)}) {
                const QByteArray chunk(size, 'f');
                for (int i = 0; i < 100000 && control.Output(chunk); ++i)
                    added += size;
            }
            return added;
        };
        qsizetype filled = fill();
        for (int quiet = 0, round = 0; quiet < 5 && round < 200; ++round) {
            QTest::qWait(20);
            const qsizetype added = fill();
            filled += added;
            quiet = added > 0 ? 0 : quiet + 1;
        }
        return filled;
    }

    bool Logged(const QString& start) const {
        const QStringList lines = LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& line) { return line.startsWith(start); });
    }
    QString Status() {
        qint32 colour = 0;
        return output->GetStatusString(colour);
    }
    // The send-log lines (each ended by CR LF), after their date and time.
    QStringList SendLogLines(const QString& relativePath) const {
        QFile file(QDir(LogFolder()).filePath(relativePath));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing>")};
        const QString content = QString::fromLatin1(file.readAll());
        if (!content.endsWith(QStringLiteral("\r\n")))
            return {QStringLiteral("<not ended by CR LF>")};
        const QString stamp =
            QLocale().toString(kNow.date(), QLocale::ShortFormat) + QStringLiteral(" 12:00:05 ");
        QStringList lines;
        for (const QString& line : content.chopped(2).split(QStringLiteral("\r\n")))
            lines << (line.startsWith(stamp) ? line.mid(stamp.size()) : "bad stamp: " + line);
        return lines;
    }

    std::unique_ptr<PtyPair> pty;
    SerialPortControl control;
    std::unique_ptr<clsZNTService> service;
    clsZNTSerialOutput* output = nullptr;

private:
    OutputFactory m_factory;
};

// Reads the far end on a thread of its own while the program thread runs a
// slow send, and keeps the size of every read.
class ChunkReader {
public:
    explicit ChunkReader(PtyPair& pty) : m_pty(pty) {
        m_thread.reset(QThread::create([this] {
            while (!m_stop) {
                const QByteArray bytes = m_pty.readAvailable();
                if (!bytes.isEmpty()) {
                    m_received += bytes;
                    m_chunkEnds << m_received.size();
                }
                QThread::usleep(100);
            }
        }));
        m_thread->start();
    }
    ~ChunkReader() { Stop(); }
    void Stop() {
        m_stop = true;
        m_thread->wait();
    }
    QByteArray received() const { return m_received; }
    QList<qsizetype> chunkEnds() const { return m_chunkEnds; }

private:
    PtyPair& m_pty;
    std::atomic<bool> m_stop{false};
    QByteArray m_received;
    QList<qsizetype> m_chunkEnds;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

class TestSerialOutput : public QObject {
    Q_OBJECT

private slots:
    void updateSendsOneLine_data();
    void updateSendsOneLine();
    void slowSendDeliversTheWholeTextSliceBySlice();
    void sendsOfOneOutputKeepTheirOrder();
    void travelRaiseGoesOutBeforeItsItem();
    void textHeldInThePortGoesToTheReplacement_data();
    void textHeldInThePortGoesToTheReplacement();
    void sendLogLineCarriesTheTimeTheSendBegan_data();
    void sendLogLineCarriesTheTimeTheSendBegan();
    void failedTextIsLoggedWhileTheTextBeforeIsHeld();
    void portLetGoOfDuringASlowSend_data();
    void portLetGoOfDuringASlowSend();
    void cutLineEndsBeforeTheNextText_data();
    void cutLineEndsBeforeTheNextText();
    void travelFlagAndPreCueStrings_data();
    void travelFlagAndPreCueStrings();
    void sendLogFileNamesAndEscapedLines_data();
    void sendLogFileNamesAndEscapedLines();
    void noSendLogWithoutLoggingPath();
    void sendLogFolderThatCannotBeMadeHoldsNoSend();
    void farEndThatStopsReadingDoesNotHang_data();
    void farEndThatStopsReadingDoesNotHang();
    void lineHeldByFlowControlIsLookedAtSeldom_data();
    void lineHeldByFlowControlIsLookedAtSeldom();
    void portThatFailsToOpenShowsErrorUntilASendSucceeds();
    void vanishedPortIsReportedAndReopenedOnTheNextUpdate();
    void startOutputKeepsOrMovesAnOpenPort_data();
    void startOutputKeepsOrMovesAnOpenPort();
    void receivedDataIsLogged();
    void settingsStoredAndReadBack();
    void storedValuesReadAsTheKindExpects_data();
    void storedValuesReadAsTheKindExpects();
};

void TestSerialOutput::updateSendsOneLine_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("whole line") << "<ZNT_NOW_ITEMNAME>"
                                << "" << 0 << QByteArray("Song A");
    QTest::newRow("appended CR LF") << "<ZNT_NOW_ITEMNAME>"
                                    << "{0D}{0A}" << 0 << QByteArray("Song A\r\n");
    QTest::newRow("cut includes the appended characters")
        << "Hello World"
        << "{0D}{0A}" << 10 << QByteArray("Hello Wo\r\n");
    QTest::newRow("limit below the appended characters") << "Hello World"
                                                         << "{0D}{0A}!" << 2 << QByteArray("\r\n!");
    QTest::newRow("line breaks of the simple text kept")
        << "RT=<ZNT_NOW_ITEMNAME>\r\nPS=X"
        << "" << 0 << QByteArray("RT=Song A\r\nPS=X");
    QTest::newRow("windows-1252 bytes") << "Caf\u00e9 \u20ac5"
                                        << "" << 0
                                        << QByteArray("Caf\xe9 \x80"
                                                      "5");
}

void TestSerialOutput::updateSendsOneLine() {
    QFETCH(QString, format);
    QFETCH(QString, appended);
    QFETCH(int, maxChars);
    QFETCH(QByteArray, expected);

    SerialFixture f;
    f.output->SimpleTextFormat = format;
    f.output->AppendCharsFormat = appended;
    f.output->MaxNumberChars = qint16(maxChars);
    f.Start();
    QCOMPARE(f.Status(), QStringLiteral("OK"));
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QCOMPARE(f.ReadFarEnd(expected.size()), expected);
    QCOMPARE(f.Status(), QStringLiteral("OK"));
}

void TestSerialOutput::slowSendDeliversTheWholeTextSliceBySlice() {
    SerialFixture f;
    f.output->UseSlowSend = true;
    f.Start();
    const QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRST"); // 20: slices of 8, 8 and 4
    ChunkReader reader(*f.pty);
    QVERIFY(f.Send(text));
    QTRY_COMPARE_WITH_TIMEOUT(reader.received().size(), text.size(), kTimeoutMs);
    reader.Stop();
    QCOMPARE(reader.received(), text.toLatin1());
    // Each slice went out and drained before the next: no read ever ends
    // inside a slice.
    for (const qsizetype end : reader.chunkEnds())
        QVERIFY2(end == 8 || end == 16 || end == 20, qPrintable(QString::number(end)));
    QVERIFY(f.Logged(QStringLiteral("Slow sending Serial 'ABCDEFGHIJKLMNOPQRST'")));
}

// A travel flag and another update asked for while a run's slow send is
// going on go out after it, in the order asked, never inside it: the engine
// gives the output one job at a time.
void TestSerialOutput::sendsOfOneOutputKeepTheirOrder() {
    SerialFixture f;
    f.output->UseSlowSend = true;
    f.output->SimpleTextFormat = QStringLiteral("NP=<ZNT_NOW_ITEMNAME>");
    f.Start();
    f.SetCurrent(QStringLiteral("Song B by C"));
    ChunkReader reader(*f.pty);
    f.service->UpdateOutputType(OutputTypeSerial);
    QVERIFY(f.service->Sending());
    f.service->SetTravelFlagActivated();
    f.service->UpdateOutputType(OutputTypeSerial);
    QVERIFY(QTest::qWaitFor([&] { return !f.service->Sending(); }, kTimeoutMs));
    const QByteArray expected = "NP=Song B by CTA=1\r\nNP=Song B by C";
    QTRY_COMPARE_WITH_TIMEOUT(reader.received(), expected, kTimeoutMs);
    QCOMPARE(f.SendLogLines(QStringLiteral("Service 03/2026-03-14-Serial-02.log")),
             (QStringList{"NP=Song B by C", "TA=1{0D}{0A}", "NP=Song B by C"}));
}

// A run that waits on the port while the travel item comes sends the items
// as they stood when the flag was raised (as the window raises it: the
// texts formed, the item stored, then the flag raised): the encoder gets
// TA=1 before any text of the travel item, and the send log, in the
// service's own folder, says the same.
void TestSerialOutput::travelRaiseGoesOutBeforeItsItem() {
    SerialFixture f;
    f.output->UseSlowSend = true;
    f.output->SimpleTextFormat = QStringLiteral("NP=<ZNT_NOW_ITEMNAME>");
    f.Start();
    ChunkReader reader(*f.pty);
    f.SetCurrent(QStringLiteral("SongX"));
    f.service->UpdateOutputType(OutputTypeSerial);
    QVERIFY(f.service->Sending());
    f.SetCurrent(QStringLiteral("SongA"));
    f.service->UpdateOutputType(OutputTypeSerial); // waits for SongX's send
    clsZNTService::TravelTexts texts = f.service->FormTravelTexts(true);
    f.SetCurrent(QStringLiteral("TRAVEL news"));
    f.service->SetTravelFlagActivated(std::move(texts));
    f.service->UpdateOutputType(OutputTypeSerial);
    QVERIFY(QTest::qWaitFor([&] { return !f.service->Sending(); }, kTimeoutMs));
    const QByteArray expected = "NP=SongXNP=SongATA=1\r\nNP=TRAVEL news";
    QTRY_COMPARE_WITH_TIMEOUT(reader.received(), expected, kTimeoutMs);
    QCOMPARE(f.SendLogLines(QStringLiteral("Service 03/2026-03-14-Serial-02.log")),
             (QStringList{"NP=SongX", "NP=SongA", "TA=1{0D}{0A}", "NP=TRAVEL news"}));
}

void TestSerialOutput::textHeldInThePortGoesToTheReplacement_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("logged");
    QTest::newRow("item text") << "run" << QByteArray("NP=Queued\r\n") << "NP=Queued{0D}{0A}";
    QTest::newRow("pre-cue") << "precue" << QByteArray("SAE\r\n") << "SAE{0D}{0A}";
    QTest::newRow("travel raise") << "on" << QByteArray("TA=1\r\n") << "TA=1{0D}{0A}";
}

// The far end holds the line with XOFF, as an encoder does, and a whole
// send queues a text in the port; then the output is replaced (Edit OK:
// stopped, put in its place, started on the same port). The stop drops
// the queued text at once and it counts as not given: once the far end
// lets the line go, it gets that text whole from the replacement, never
// the dropped bytes, and the send log marks the dropped text as not sent.
void TestSerialOutput::textHeldInThePortGoesToTheReplacement() {
    QFETCH(QString, request);
    QFETCH(QByteArray, line);
    QFETCH(QString, logged);
    SerialFixture f;
    f.service->TravelFlagActivateString = QStringLiteral("TRAVEL");
    f.output->HandShaking = 1;
    f.output->SimpleTextFormat = QStringLiteral("NP=<ZNT_NOW_ITEMNAME>");
    f.output->AppendCharsFormat = QStringLiteral("{0D}{0A}");
    f.Start();
    f.SetCurrent(QStringLiteral("First"));
    f.Update();
    QCOMPARE(f.ReadFarEnd(10), QByteArray("NP=First\r\n"));
    QVERIFY(f.pty->write("\x13"));
    QTRY_VERIFY_WITH_TIMEOUT(LineHeld(*f.pty), kTimeoutMs);

    f.SetCurrent(QStringLiteral("Queued"));
    if (request == "run")
        f.service->UpdateOutputType(OutputTypeSerial);
    else if (request == "precue")
        f.service->CurrentItemNearEnd();
    else
        f.service->SetTravelFlagActivated();
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending(), kTimeoutMs);
    QVERIFY(f.control.OutBufferCount() > 0);

    auto replacement = std::make_shared<clsZNTSerialOutput>();
    replacement->CommPort = f.output->CommPort;
    replacement->HandShaking = 1;
    replacement->SimpleTextFormat = f.output->SimpleTextFormat;
    replacement->AppendCharsFormat = f.output->AppendCharsFormat;
    f.output->StopOutput();
    f.service->SetSerialOutput(1, replacement);
    replacement->StartOutput(&f.control);
    QVERIFY(f.pty->write("\x11"));

    QCOMPARE(f.ReadFarEnd(line.size()), line);
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending(), kTimeoutMs);
    QTest::qWait(50);
    QCOMPARE(f.pty->readAvailable(), QByteArray());
    const QStringList lines = f.SendLogLines(QStringLiteral("Service 03/2026-03-14-Serial-02.log"));
    QCOMPARE(lines.mid(1), (QStringList{"{NOT SENT} " + logged, logged}));
}

void TestSerialOutput::sendLogLineCarriesTheTimeTheSendBegan_data() {
    QTest::addColumn<bool>("slow");
    QTest::newRow("slow send") << true;
    QTest::newRow("whole send on a held line") << false;
}

// A send that takes a while (a slow send, or a whole one whose bytes wait
// for a held line) has its send-log line stamped with the time it began,
// with its outcome: here the clock moves on while it goes out.
void TestSerialOutput::sendLogLineCarriesTheTimeTheSendBegan() {
    QFETCH(bool, slow);
    SerialFixture f;
    f.output->HandShaking = 1;
    f.output->UseSlowSend = slow;
    f.output->SimpleTextFormat = QString(40, QLatin1Char('s'));
    f.Start();
    if (!slow) {
        QVERIFY(f.pty->write("\x13"));
        QTRY_VERIFY_WITH_TIMEOUT(LineHeld(*f.pty), kTimeoutMs);
    }
    ChunkReader reader(*f.pty);
    f.service->UpdateOutputType(OutputTypeSerial);
    if (slow)
        QTRY_VERIFY_WITH_TIMEOUT(reader.received().size() >= 8, kTimeoutMs);
    f.clock.advanceMs(3000);
    if (!slow)
        QVERIFY(f.pty->write("\x11"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending() && reader.received().size() == 40, kTimeoutMs);
    reader.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.SendLogLines(QStringLiteral("Service 03/2026-03-14-Serial-02.log")),
                              QStringList{QString(40, QLatin1Char('s'))}, kTimeoutMs);
}

// A text that fails while the one before it waits on a held line has its
// send-log line at once: nothing piles up behind a line held for good.
void TestSerialOutput::failedTextIsLoggedWhileTheTextBeforeIsHeld() {
    SerialFixture f;
    f.output->HandShaking = 1;
    f.output->SimpleTextFormat = QStringLiteral("NP=<ZNT_NOW_ITEMNAME>");
    f.Start();
    QVERIFY(f.pty->write("\x13"));
    QTRY_VERIFY_WITH_TIMEOUT(LineHeld(*f.pty), kTimeoutMs);
    f.control.setOutBufferSize(64);
    f.SetCurrent(QStringLiteral("Held"));
    f.Update();
    QVERIFY(f.control.OutBufferCount() > 0);
    const QString tooLong(100, QLatin1Char('x'));
    f.SetCurrent(tooLong);
    f.Update();
    const QString file = QStringLiteral("Service 03/2026-03-14-Serial-02.log");
    QTRY_COMPARE_WITH_TIMEOUT(f.SendLogLines(file), QStringList{"{NOT SENT} NP=" + tooLong},
                              kTimeoutMs);
    QVERIFY(LineHeld(*f.pty));

    QVERIFY(f.pty->write("\x11"));
    QTRY_COMPARE_WITH_TIMEOUT(f.SendLogLines(file),
                              (QStringList{"{NOT SENT} NP=" + tooLong, "NP=Held"}), kTimeoutMs);
}

void TestSerialOutput::portLetGoOfDuringASlowSend_data() {
    QTest::addColumn<bool>("closeService");
    QTest::newRow("output stopped") << false;
    QTest::newRow("service closed") << true;
}

// The output lets go of its port in the middle of an update's slow send
// (stopped, or its service closed under the run): the send ends at once with
// the rest of the line dropped, and reports nowhere but in its send log,
// which has its line whatever the outcome.
void TestSerialOutput::portLetGoOfDuringASlowSend() {
    QFETCH(bool, closeService);
    SerialFixture f;
    f.output->UseSlowSend = true;
    f.output->SimpleTextFormat = QString(400, QLatin1Char('x'));
    f.Start();
    ChunkReader reader(*f.pty);
    f.service->UpdateOutputType(OutputTypeSerial);
    QTRY_VERIFY_WITH_TIMEOUT(reader.received().size() >= 8, kTimeoutMs);

    QElapsedTimer waited;
    waited.start();
    if (closeService) {
        f.service.reset(); // the run keeps the output until its call has ended
    } else {
        f.output->StopOutput();
        QCOMPARE(f.Status(), QStringLiteral("Off"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        f.Logged(QStringLiteral("Problem sending string: the port was taken away")), kTimeoutMs);
    QVERIFY2(waited.elapsed() < 1000, "the send went on after the port was let go of");
    QVERIFY(f.Logged(QStringLiteral("Finished serial send.")));
    if (!closeService) {
        QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending(), kTimeoutMs);
        QCOMPARE(f.Status(), QStringLiteral("Off"));
    }
    reader.Stop();
    QVERIFY(reader.received().size() < 400);
    QCOMPARE(f.SendLogLines(QStringLiteral("Service 03/2026-03-14-Serial-02.log")),
             QStringList{"{PARTLY SENT} " + QString(400, QLatin1Char('x'))});
}

namespace {

// What ends a send before its text is out in full, and where the next text
// comes from: the same output, the output that replaced it on the same
// control (also while the far end holds the line, so none of the text left),
// or the same output restarted on another control of the same port (as the
// outputs behind a deleted one are).
enum CutBy { DrainLimit, OutputReplaced, OutputReplacedOnHeldLine, OutputMoved };

} // namespace

void TestSerialOutput::cutLineEndsBeforeTheNextText_data() {
    QTest::addColumn<int>("cutBy");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("lineLeftOpen");
    const QByteArray longLine = QByteArray(400, 'y') + "\r\n";
    QTest::newRow("slow send past its drain limit on a line held by XOFF")
        << int(DrainLimit) << true << QByteArray("NP=Song B by C\r\n") << true;
    QTest::newRow("drain limit on the last slice: the text was handed over whole")
        << int(DrainLimit) << true << QByteArray("TA=1\r\n") << false;
    QTest::newRow("slow send, output replaced") << int(OutputReplaced) << true << longLine << true;
    QTest::newRow("slow send on a line held by XOFF, output replaced: none of it left")
        << int(OutputReplacedOnHeldLine) << true << longLine << false;
    QTest::newRow("slow send, output restarted on another control")
        << int(OutputMoved) << true << longLine << true;
    QTest::newRow("whole send dropped in part as the port closed, output replaced")
        << int(OutputReplaced) << false << QByteArray(256 * 1024, 'w') + "\r\n"
        << true;
}

// A send ended before its text went out in full leaves the far end a line
// without its end; the next text on that port, whoever sends it, begins with
// that line end, so it never joins the fragment. A text that was handed over
// whole owes nothing, nor does one none of which left (no empty line).
void TestSerialOutput::cutLineEndsBeforeTheNextText() {
    QFETCH(int, cutBy);
    QFETCH(bool, slow);
    QFETCH(QByteArray, text);
    QFETCH(bool, lineLeftOpen);

    SerialFixture f;
    f.output->UseSlowSend = slow;
    f.output->HandShaking = SerialPortControl::XonXoff;
    f.output->SimpleTextFormat = QString::fromLatin1(text);
    f.control.setOutBufferSize(8 * 1024 * 1024);
    f.Start();
    QByteArray received;
    clsZNTSerialOutput* next = f.output;
    SerialPortControl otherControl;
    clsZNTSerialOutput replacement;
    const auto takesBytes = [&] {
        pollfd device{f.pty->slave(), POLLOUT, 0};
        return ::poll(&device, 1, 0) > 0;
    };
    if (cutBy == DrainLimit) {
        QVERIFY(f.pty->write("\x13"));
        QTRY_VERIFY_WITH_TIMEOUT(!takesBytes(), kTimeoutMs);
        QVERIFY(!f.Send(QString::fromLatin1(text)));
        QVERIFY(f.Logged(QStringLiteral("Problem sending string: the port did not take the text")));
        QVERIFY(f.pty->write("\x11"));
    } else {
        const bool held = cutBy == OutputReplacedOnHeldLine;
        if (held) {
            QVERIFY(f.pty->write("\x13"));
            QTRY_VERIFY_WITH_TIMEOUT(!takesBytes(), kTimeoutMs);
        }
        f.service->UpdateOutputType(OutputTypeSerial);
        if (held)
            QTRY_VERIFY_WITH_TIMEOUT(f.control.OutBufferCount() > 0, kTimeoutMs);
        else
            received = f.ReadFarEnd(8);
        f.output->StopOutput();
        QTRY_VERIFY_WITH_TIMEOUT(!f.service->Sending(), kTimeoutMs);
        if (held)
            QVERIFY(f.pty->write("\x11"));
        if (cutBy != OutputMoved) {
            replacement.CommPort = f.output->CommPort;
            replacement.StartOutput(&f.control);
            next = &replacement;
        } else {
            otherControl.ShareLinesWith(f.control);
            f.output->StartOutput(&otherControl);
        }
    }

    const QByteArray nextText = "TA=0\r\n";
    QVERIFY(QCoro::waitFor(next->SendString(*f.service, QString::fromLatin1(nextText))));
    received += f.DrainFarEnd();
    if (!lineLeftOpen) {
        QCOMPARE(received, (cutBy == OutputReplacedOnHeldLine ? QByteArray() : text) + nextText);
        return;
    }
    // The case holds only if the first text was cut inside its line.
    const QByteArray ended = "\r\n" + nextText;
    QVERIFY2(received.endsWith(ended), received.right(60).constData());
    const QByteArray fragment = received.chopped(ended.size());
    QVERIFY2(!fragment.isEmpty() && fragment.size() < text.size() - 2 && text.startsWith(fragment),
             fragment.right(60).constData());
    QVERIFY(f.Logged(QStringLiteral("Serial: the text before was cut short")));
}

void TestSerialOutput::travelFlagAndPreCueStrings_data() {
    QTest::addColumn<QString>("activateFormat");
    QTest::addColumn<QString>("deactivateFormat");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("initial formats") << "TA=1{0D}{0A}"
                                     << "TA=0{0D}{0A}" << QByteArray("TA=1\r\nSAE\r\nTA=0\r\n");
    QTest::newRow("formats are templates")
        << "TA=1 <ZNT_NOW_ITEMNAME>{0D}{0A}"
        << "TA=0{0D}" << QByteArray("TA=1 News\r\nSAE\r\nTA=0\r");
    QTest::newRow("a format that expands to nothing sends nothing")
        << "<ZNT_NOW_ARTISTS>"
        << "TA=0{0D}{0A}" << QByteArray("SAE\r\nTA=0\r\n");
}

void TestSerialOutput::travelFlagAndPreCueStrings() {
    QFETCH(QString, activateFormat);
    QFETCH(QString, deactivateFormat);
    QFETCH(QByteArray, expected);

    SerialFixture f;
    f.output->TravelActivateFormat = activateFormat;
    f.output->TravelDeactivateFormat = deactivateFormat;
    f.output->SimpleTextFormat = QStringLiteral("never sent here");
    f.Start();
    f.SetCurrent(QStringLiteral("News"));
    f.service->SetTravelFlagActivated();
    f.service->CurrentItemNearEnd();
    f.service->SetTravelFlagCleared();
    QCOMPARE(f.ReadFarEnd(expected.size()), expected);
    QCOMPARE(f.service->TravelFlagActivated, 0.0);
}

void TestSerialOutput::sendLogFileNamesAndEscapedLines_data() {
    QTest::addColumn<int>("serviceNumber");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::newRow("service 3, port 2") << 3 << 2 << "TA=1\r\n"
                                       << "Service 03/2026-03-14-Serial-02.log"
                                       << "TA=1{0D}{0A}";
    QTest::newRow("service 12, port 10") << 12 << 10 << "A|B&C"
                                         << "Service 12/2026-03-14-Serial-10.log"
                                         << "A{7C}B{26}C";
    QTest::newRow("service 5, port 1, braces") << 5 << 1 << "{x},\"y\"\t"
                                               << "Service 05/2026-03-14-Serial-01.log"
                                               << "{7B}x{7D}{2C}{22}y{22}{09}";
}

void TestSerialOutput::sendLogFileNamesAndEscapedLines() {
    QFETCH(int, serviceNumber);
    QFETCH(int, portNumber);
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, line);

    SerialFixture f{qint16(serviceNumber), qint16(portNumber)};
    f.Start();
    QVERIFY(f.Send(text));
    QVERIFY(!f.Send(QString())); // nothing sent, nothing logged
    QCOMPARE(f.ReadFarEnd(text.size()), text.toLatin1());
    QCOMPARE(f.SendLogLines(file), QStringList{line});
}

void TestSerialOutput::noSendLogWithoutLoggingPath() {
    SerialFixture f;
    f.service->LoggingPath.clear();
    f.Start();
    QVERIFY(f.Send(QStringLiteral("X\r\n")));
    QCOMPARE(f.ReadFarEnd(3), QByteArray("X\r\n"));
    QVERIFY(!QFileInfo::exists(f.LogFolder()));
}

// The send-log folder cannot be made (a log share gone): every send goes out
// at once while one box says so; nobody has to answer it first.
void TestSerialOutput::sendLogFolderThatCannotBeMadeHoldsNoSend() {
    SerialFixture f;
    QFile blocker(f.Path(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.service->LoggingPath = blocker.fileName() + QStringLiteral("/logs");
    f.Start();
    for (const QString& text : {QStringLiteral("A\r\n"), QStringLiteral("B\r\n")})
        QVERIFY(f.Send(text));
    f.SetCurrent(QStringLiteral("C"));
    f.Update();
    QCOMPARE(f.ReadFarEnd(7), QByteArray("A\r\nB\r\nC"));
    QCOMPARE(f.Status(), QStringLiteral("OK"));
    QVERIFY(f.prompter.messages.isEmpty());
    QCOMPARE(f.prompter.notices.size(), 1);
    QVERIFY(f.prompter.notices.first().text.startsWith(QStringLiteral(
        "There was a problem While Attempting to Create Directories on Destination Drive.")));
}

void TestSerialOutput::farEndThatStopsReadingDoesNotHang_data() {
    QTest::addColumn<bool>("slow");
    QTest::addColumn<qsizetype>("filler");
    QTest::addColumn<QByteArray>("arriving");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QByteArray>("next"); // what the next send puts on the line
    // Whole send: the control's own buffer is full, the line is refused.
    QTest::newRow("whole send") << false << qsizetype(0) << QByteArray() << "{NOT SENT} "
                                << "Problem sending string: Transmit Buffer Full"
                                << QByteArray("ok");
    // Slow send: the first slice is queued but never drains; the rest is
    // dropped, and the next text first ends the line it began.
    QTest::newRow("slow send") << true << qsizetype(256 * 1024) << QByteArray("Now play")
                               << "{PARTLY SENT} "
                               << "Problem sending string: the port did not take the text"
                               << QByteArray("\r\nok");
}

void TestSerialOutput::farEndThatStopsReadingDoesNotHang() {
    QFETCH(bool, slow);
    QFETCH(qsizetype, filler);
    QFETCH(QByteArray, arriving);
    QFETCH(QString, mark);
    QFETCH(QString, problem);
    QFETCH(QByteArray, next);

    SerialFixture f;
    f.output->UseSlowSend = slow;
    f.Start();
    if (filler > 0) {
        f.StopReadingAndFill(filler);
    } else {
        filler = f.FillUntilFull();
        QVERIFY(filler > 0);
        QVERIFY(!f.control.Output(QByteArray(1, 'f')));
    }

    LoopGapMeter meter;
    meter.start();
    QVERIFY(!f.Send(QStringLiteral("Now playing: Song A\r\n")));
    QVERIFY2(meter.stopAndReport("send") < 1000, "the event loop was held while the port drained");
    QCOMPARE(f.Status(), QStringLiteral("Error"));
    QVERIFY(f.Logged(problem));
    QCOMPARE(f.SendLogLines(QStringLiteral("Service 03/2026-03-14-Serial-02.log")),
             QStringList{mark + "Now playing: Song A{0D}{0A}"});

    // The far end reads again: the filler, then exactly what was let through.
    const QByteArray received = f.DrainFarEnd();
    QCOMPARE(received.size(), filler + arriving.size());
    QCOMPARE(received.mid(filler), arriving);

    // A send that goes through clears the error.
    QVERIFY(f.Send(QStringLiteral("ok")));
    QCOMPARE(f.ReadFarEnd(next.size()), next);
    QCOMPARE(f.Status(), QStringLiteral("OK"));
}

void TestSerialOutput::lineHeldByFlowControlIsLookedAtSeldom_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("releaseAfterMs"); // the far end's XON; -1: never
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("arriving");
    QTest::newRow("115200 baud, held") << "115200,n,8,1" << -1 << false << QByteArray("Now play");
    QTest::newRow("9600 baud, held") << "9600,n,8,1" << -1 << false << QByteArray("Now play");
    QTest::newRow("115200 baud, released during the wait")
        << "115200,n,8,1" << 300 << true << QByteArray("Now playing: Song A\r\n");
}

// The far end stops the line with XOFF in the middle of a slow send: the
// wait for the slice to drain wakes a few times in its 2 s, not once per
// line time of the slice, so a held line costs about what an idle one does.
// An XON during the wait lets the send go on to its end.
void TestSerialOutput::lineHeldByFlowControlIsLookedAtSeldom() {
    QFETCH(QString, settings);
    QFETCH(int, releaseAfterMs);
    QFETCH(bool, sent);
    QFETCH(QByteArray, arriving);

    SerialFixture f;
    f.output->UseSlowSend = true;
    f.output->Settings = settings;
    f.output->HandShaking = SerialPortControl::XonXoff;
    f.Start();
    QVERIFY(f.control.PortOpen());
    const auto takesBytes = [&] {
        pollfd device{f.pty->slave(), POLLOUT, 0};
        return ::poll(&device, 1, 0) > 0;
    };
    QVERIFY(f.pty->write("\x13"));
    QTRY_VERIFY_WITH_TIMEOUT(!takesBytes(), kTimeoutMs);
    if (releaseAfterMs >= 0)
        QTimer::singleShot(releaseAfterMs, [&] { f.pty->write("\x11"); });

    QElapsedTimer clock;
    clock.start();
    const WakeupCounter counter;
    QCOMPARE(f.Send(QStringLiteral("Now playing: Song A\r\n")), sent);
    qInfo("%d wake-ups in %lld ms of the send", counter.wakeups(), clock.elapsed());
    QVERIFY2(counter.wakeups() <= 60, "the wait kept looking at the held line");
    QCOMPARE(f.Logged(QStringLiteral("Problem sending string: the port did not take the text "
                                     "within 2 seconds, the rest of the line was dropped")),
             !sent);

    QVERIFY(f.pty->write("\x11"));
    QCOMPARE(f.ReadFarEnd(arriving.size()), arriving);
}

void TestSerialOutput::portThatFailsToOpenShowsErrorUntilASendSucceeds() {
    SerialFixture f;
    f.MapPort(2, f.MissingDevice());
    f.Start();
    QVERIFY(f.Logged(QStringLiteral("Serial: Error opening Port ")));
    qint32 colour = 0;
    QCOMPARE(f.output->GetStatusString(colour), QStringLiteral("Error"));
    QCOMPARE(colour, StatusColorRed);

    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QVERIFY(f.Logged(QStringLiteral("Serial: failed to open: ")));
    QVERIFY(f.Logged(QStringLiteral("Exit as Port closed")));
    QCOMPARE(f.Status(), QStringLiteral("Error"));
    QVERIFY(!QFileInfo::exists(f.LogFolder())); // nothing to send, nothing logged

    f.MapPort(2, f.pty->slavePath());
    f.Update();
    QCOMPARE(f.ReadFarEnd(6), QByteArray("Song A"));
    QCOMPARE(f.Status(), QStringLiteral("OK"));

    f.output->StopOutput();
    QCOMPARE(f.output->GetStatusString(colour), QStringLiteral("Off"));
    QCOMPARE(colour, StatusColorYellow);
    QVERIFY(!f.control.PortOpen());
}

void TestSerialOutput::vanishedPortIsReportedAndReopenedOnTheNextUpdate() {
    SerialFixture f;
    f.Start();
    f.SetCurrent(QStringLiteral("Song A"));
    f.Update();
    QCOMPARE(f.ReadFarEnd(6), QByteArray("Song A"));

    f.pty->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!f.control.PortOpen(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.Logged(QStringLiteral("RaiseEvent CommError:Serial: 1100,")),
                             kTimeoutMs);
    QVERIFY(f.Logged(QStringLiteral("Serial: Port lost: ")));
    QCOMPARE(f.Status(), QStringLiteral("Error"));

    // The device comes back (here: at a new path for the same port number).
    f.pty = std::make_unique<PtyPair>();
    f.MapPort(2, f.pty->slavePath());
    f.SetCurrent(QStringLiteral("Song B"));
    f.Update();
    QVERIFY(f.Logged(QStringLiteral("Serial: Port is closed, attempting to open")));
    QCOMPARE(f.ReadFarEnd(6), QByteArray("Song B"));
    QCOMPARE(f.Status(), QStringLiteral("OK"));
}

void TestSerialOutput::startOutputKeepsOrMovesAnOpenPort_data() {
    QTest::addColumn<int>("openOnPort");
    QTest::addColumn<QString>("settingsAfter");
    QTest::newRow("open on the output's port: kept, settings not applied") << 2 << "9600,n,8,1";
    QTest::newRow("open on another port: moved, settings applied") << 4 << "19200,n,8,1";
}

void TestSerialOutput::startOutputKeepsOrMovesAnOpenPort() {
    QFETCH(int, openOnPort);
    QFETCH(QString, settingsAfter);

    SerialFixture f;
    PtyPair other;
    f.MapPort(4, other.slavePath());
    QVERIFY(f.control.setCommPort(openOnPort));
    QVERIFY(f.control.setPortOpen(true));
    f.output->Settings = QStringLiteral("19200,n,8,1");
    f.Start();
    QVERIFY(f.control.PortOpen());
    QCOMPARE(f.control.CommPort(), 2);
    QCOMPARE(f.control.Settings(), settingsAfter);
    QVERIFY(f.Send(QStringLiteral("here")));
    QCOMPARE(f.ReadFarEnd(4), QByteArray("here"));
    QCOMPARE(f.output->GetInformationString(), QStringLiteral("Port: 2"));
}

void TestSerialOutput::receivedDataIsLogged() {
    SerialFixture f;
    f.Start();
    QVERIFY(f.pty->write("+OK\xe9"));
    QTRY_VERIFY_WITH_TIMEOUT(f.Logged(QStringLiteral("Serial.DataRecieved: +OK\u00e9")),
                             kTimeoutMs);
}

void TestSerialOutput::settingsStoredAndReadBack() {
    SerialFixture f;
    clsZNTSerialOutput stored;
    stored.CommPort = 6;
    stored.Settings = QStringLiteral("19200,e,7,2");
    stored.HandShaking = 2;
    stored.SimpleTextFormat = QStringLiteral("RT=<ZNT_NOW_ITEMNAME>");
    stored.AppendCharsFormat = QStringLiteral("{0D}{0A}");
    stored.AlternateStrings = QStringLiteral("A|FILE:x.txt");
    stored.AlternateStringsWhenEmpty = false;
    stored.TravelActivateFormat = QStringLiteral("TA1");
    stored.TravelDeactivateFormat = QStringLiteral("TA0");
    stored.MaxNumberChars = 64;
    stored.UseSlowSend = true;
    stored.StoreOutputInformation(3, 2);

    clsZNTSerialOutput read;
    read.GetOutputInformation(3, 2);
    QCOMPARE(read.CommPort, stored.CommPort);
    QCOMPARE(read.Settings, stored.Settings);
    QCOMPARE(read.HandShaking, stored.HandShaking);
    QCOMPARE(read.SimpleTextFormat, stored.SimpleTextFormat);
    QCOMPARE(read.AppendCharsFormat, stored.AppendCharsFormat);
    QCOMPARE(read.AlternateStrings, stored.AlternateStrings);
    QCOMPARE(read.AlternateStringsWhenEmpty, false);
    QCOMPARE(read.TravelActivateFormat, stored.TravelActivateFormat);
    QCOMPARE(read.TravelDeactivateFormat, stored.TravelDeactivateFormat);
    QCOMPARE(read.MaxNumberChars, stored.MaxNumberChars);
    QCOMPARE(read.UseSlowSend, true);

    // A value equal to its write default is removed; the port settings and
    // the simple text format have "" as write default, so they stay.
    clsZNTSerialOutput initial;
    initial.CommPort = 0;
    initial.StoreOutputInformation(3, 2);
    QStringList names = SettingsStore::instance().valueNames(
        HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT\\Service3\\Serial"));
    names.sort();
    QCOMPARE(names, (QStringList{"Settings2", "SimpleTextFormat2"}));
    read.GetOutputInformation(3, 2);
    QCOMPARE(read.CommPort, qint16(1));
}

void TestSerialOutput::storedValuesReadAsTheKindExpects_data() {
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QVariant>("stored"); // int: a DWORD, QString: a string value
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CommPort 3") << "CommPort" << QVariant(3) << "CommPort"
                                << "3";
    QTest::newRow("empty travel format reads the initial one")
        << "TravelActivateFormat" << QVariant(QString()) << "TravelActivateFormat"
        << "TA=1{0D}{0A}";
    QTest::newRow("empty simple text reads the default format")
        << "SimpleTextFormat" << QVariant(QString()) << "SimpleTextFormat"
        << "<default>";
    QTest::newRow("MaxNumberChars rounded")
        << "MaxNumberChars" << QVariant(QStringLiteral("12.6")) << "MaxNumberChars"
        << "13";
    QTest::newRow("slow send from a number")
        << "UseSlowSend" << QVariant(QStringLiteral("-1")) << "UseSlowSend"
        << "1";
    QTest::newRow("alternates always")
        << "AlternateStringsWhenEmpty" << QVariant(QStringLiteral("0"))
        << "AlternateStringsWhenEmpty"
        << "0";
}

void TestSerialOutput::storedValuesReadAsTheKindExpects() {
    QFETCH(QString, valueName);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    SerialFixture f;
    const QString key = QStringLiteral("Software\\Tolvane\\ZNT\\Service3\\Serial");
    SettingsStore& store = SettingsStore::instance();
    if (stored.typeId() == QMetaType::Int)
        QVERIFY(store.writeDWord(HKEY_LOCAL_MACHINE, key, valueName + "1", stored.toInt()));
    else
        QVERIFY(store.writeString(HKEY_LOCAL_MACHINE, key, valueName + "1", stored.toString()));

    clsZNTSerialOutput read;
    read.GetOutputInformation(3, 1);
    const QMap<QString, QString> fields{
        {"CommPort", QString::number(read.CommPort)},
        {"TravelActivateFormat", read.TravelActivateFormat},
        {"SimpleTextFormat", read.SimpleTextFormat == clsZNTSerialOutput().SimpleTextFormat
                                 ? QStringLiteral("<default>")
                                 : read.SimpleTextFormat},
        {"MaxNumberChars", QString::number(read.MaxNumberChars)},
        {"UseSlowSend", QString::number(read.UseSlowSend)},
        {"AlternateStringsWhenEmpty", QString::number(read.AlternateStringsWhenEmpty)},
    };
    QCOMPARE(fields.value(field), expected);
}

QTEST_GUILESS_MAIN(TestSerialOutput)
#include "tst_serialoutput.moc"
