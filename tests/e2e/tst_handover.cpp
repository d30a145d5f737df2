#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "HttpTestServer.h"
#include "PtyPair.h"

#include <QtTest>

using namespace e2e;

namespace {

// What a Serial output has in flight when the user acts: a long item text,
// or a long travel-flag raise.
enum InFlight { LongItem, TravelRaise };
// The network peers: an HTTP output and a ShoutCast encoder output.
enum NetKind { Http, Encoder };

// A Serial output's handshaking code for XON/XOFF.
constexpr qint32 kXonXoff = 1;
// Characters of a slow send that still has its line once a dialog has
// been worked.
constexpr int kLongText = 2500;
// Characters of a travel item's text that still has the line once the flag
// may come down and a dialog has been worked.
constexpr int kTravelText = 4000;
// Characters of the items in the case where a run waits behind another.
constexpr int kQueuedText = 1500;
// How long the slow peers keep each answer.
constexpr int kAnswerDelayS = 4;
// How long what the user's action cut or held back may take to arrive
// afterwards: a slow peer's answer and the send again, or a long slow send.
constexpr int kArriveMs = 20000;
// How long a send-log line may come after its text's last bytes.
constexpr int kLogMs = 3000;

// The requests that reached `server` whose line holds `text`.
int RequestsWith(const HttpTestServer& server, const QByteArray& text) {
    int count = 0;
    for (const HttpTestServer::Request& request : server.requests())
        count += request.requestLine.contains(text) ? 1 : 0;
    return count;
}

QString RequestLines(const HttpTestServer& server) {
    QStringList lines;
    for (const HttpTestServer::Request& request : server.requests())
        lines << QString::fromLatin1(request.requestLine);
    return lines.join(QStringLiteral(" | "));
}

// What the far end of a pseudo-terminal got so far, read as it comes.
class PortReader {
public:
    explicit PortReader(PtyPair& pty) : m_pty(pty) {}
    const QByteArray& Received() {
        m_received += m_pty.readAvailable();
        return m_received;
    }
    bool Has(const QByteArray& bytes) { return Received().contains(bytes); }
    bool ArrivesWithin(const QByteArray& bytes, int limitMs) {
        return WaitUntil([&] { return Has(bytes); }, limitMs);
    }
    // The end of what arrived, for a failure's message.
    QByteArray Tail() { return Received().right(300); }

private:
    PtyPair& m_pty;
    QByteArray m_received;
};

// The start of each send-log line, for a failure's message.
QString LogLineStarts(const QByteArray& logs) {
    QStringList starts;
    for (const QByteArray& line : logs.split('\n')) {
        if (!line.trimmed().isEmpty())
            starts << QString::fromLatin1(line.trimmed().left(60));
    }
    return starts.join(QStringLiteral(" | "));
}

QString SanitizerReportOf(const Station& station) {
    return SanitizerReport(station.znt.Output());
}

} // namespace

// Work that an output had in flight or waiting when the user changed the
// outputs on the built znt, worked through its own windows: the service
// settings' OK with nothing changed, an output's properties OK and the
// delete of the output before it. Nothing is lost: the peer ends with the
// newest item, the pre-cue of the current item and the travel state the
// service holds; and a travel flag goes out before the item that raised
// it also when a run waits ahead of it.
class HandOverTest : public QObject {
    Q_OBJECT

private slots:
    // An HTTP or encoder output whose peer answers after 4 s: its first
    // item's request waits for the answer when the second thing comes (a
    // pre-cue, an item) or not; then the user acts. Afterwards the peer
    // gets a request with the work that waited, or the cut item again.
    void networkWorkOutlivesTheAction_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("second"); // sent while the first request waits
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("expected"); // in a request line after the action
        QTest::newRow("encoder, pre-cue waiting, settings OK")
            << int(Encoder) << QByteArray("CURRENTITEM_NEAREND") << int(OutputChange::SettingsOk)
            << QByteArray("song=SAE");
        QTest::newRow("HTTP, item waiting, settings OK")
            << int(Http) << QByteArray("SET_CURRENT_ITEM ItemName=SongB ItemType=7")
            << int(OutputChange::SettingsOk) << QByteArray("title=SongB");
        QTest::newRow("HTTP, item cut, settings OK")
            << int(Http) << QByteArray() << int(OutputChange::SettingsOk)
            << QByteArray("title=SongA");
        QTest::newRow("HTTP, item cut, Edit OK")
            << int(Http) << QByteArray() << int(OutputChange::EditOk) << QByteArray("title=SongA");
        QTest::newRow("HTTP, item cut, HTTP output before it deleted")
            << int(Http) << QByteArray() << int(OutputChange::DeleteBefore)
            << QByteArray("title=SongA");
        QTest::newRow("encoder, pre-cue cut, Edit OK")
            << int(Encoder) << QByteArray("CURRENTITEM_NEAREND") << int(OutputChange::EditOk)
            << QByteArray("song=SAE");
    }
    void networkWorkOutlivesTheAction() {
        QFETCH(int, kind);
        QFETCH(QByteArray, second);
        QFETCH(int, action);
        QFETCH(QByteArray, expected);
        Station station;
        HttpTestServer server(station.Path("peer"));
        QVERIFY(server.start());
        const bool encoder = NetKind(kind) == Encoder;
        // A cut pre-cue: the item is answered at once, its pre-cue is kept.
        const bool preCueCut = encoder && OutputChange(action) != OutputChange::SettingsOk;
        server.setAnswerDelaySeconds(preCueCut ? 0 : kAnswerDelayS);
        station.Seed([&](clsZNTService& service) {
            if (encoder) {
                service.AddEncoderOutput(
                    ShoutCastOutputFor(server.port(), "source-pw", "<ZNT_NOW_ITEMNAME>"));
                return;
            }
            // The output before it fails at once: nothing listens there.
            if (OutputChange(action) == OutputChange::DeleteBefore)
                service.AddHTTPOutput(HttpOutputFor(FreeShortPort()));
            service.AddHTTPOutput(HttpOutputFor(server.port()));
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongA ItemType=7"));
        QVERIFY2(WaitUntil([&] { return RequestsWith(server, "SongA") > 0; }),
                 qPrintable(RequestLines(server)));
        if (preCueCut) {
            QVERIFY(WaitUntil([&] { return server.answers().size() > 0; }));
            server.setAnswerDelaySeconds(kAnswerDelayS);
        }
        if (!second.isEmpty())
            QVERIFY(station.controller.Send(second));
        if (preCueCut)
            QVERIFY2(WaitUntil([&] { return RequestsWith(server, expected) > 0; }),
                     qPrintable(RequestLines(server)));
        const int before = RequestsWith(server, expected);
        QVERIFY2(
            gui.Change(station.ServiceName(), OutputChange(action), encoder ? "Encoder" : "HTTP"),
            qPrintable(gui.Error()));
        // The case holds only while the first request still waited.
        QVERIFY2(server.answers().size() == (preCueCut ? 1 : 0),
                 "the peer answered before the action: the action came too late");

        const bool arrived =
            WaitUntil([&] { return RequestsWith(server, expected) > before; }, kArriveMs);
        QVERIFY2(arrived, qPrintable("no request with \"" + QString::fromLatin1(expected) +
                                     "\" after the action; the peer got: " + RequestLines(server)));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // A slow Serial output sends the long text of a travel item when the
    // next item comes: the lowering of the travel flag and that item wait
    // for the line, and the user gives the service settings' OK with
    // nothing changed; or the far end also holds the line with XOFF from
    // just before the OK until the dialog has gone. The port gets the
    // lowering and the item afterwards: the encoder does not keep the flag
    // raised on air.
    void settingsOkKeepsWaitingTravelLowering_data() {
        QTest::addColumn<bool>("heldByXoff");
        QTest::newRow("slow send") << false;
        QTest::newRow("line held by XOFF") << true;
    }
    void settingsOkKeepsWaitingTravelLowering() {
        QFETCH(bool, heldByXoff);
        Station station;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        station.installation.SeedSerialPort(3, pty.slavePath());
        const QByteArray filler(kTravelText, 'w');
        station.Seed([&](clsZNTService& service) {
            service.TravelFlagActivateString = "TRAVEL";
            // Lowered by the first push two seconds or more after the raise.
            service.TravelFlagDeactivateTimeout = 1;
            auto serial = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>" + QString::fromLatin1(filler),
                                          "{0D}{0A}", "TA=1{0D}{0A}", "TA=0{0D}{0A}");
            serial->UseSlowSend = true;
            serial->HandShaking = kXonXoff;
            service.AddSerialOutput(serial);
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        PortReader port(pty);

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=\"TRAVEL news\" ItemType=9"));
        QVERIFY2(port.ArrivesWithin("TA=1\r\nNP=TRAVEL news", kArriveMs), port.Tail().constData());
        QTest::qWait(2100);
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Song ItemType=7"));
        if (heldByXoff) {
            QVERIFY(pty.write("\x13"));
            QVERIFY(WaitUntil([&] { return LineHeld(pty); }));
        }
        QVERIFY2(gui.Change(station.ServiceName(), OutputChange::SettingsOk, "Serial"),
                 qPrintable(gui.Error()));
        // The case holds only while the travel item's text still had the
        // line, the lowering waiting behind it.
        const QByteArray travelLine = "NP=TRAVEL news" + filler + "\r\n";
        QVERIFY2(!port.Has(travelLine) && !port.Has("TA=0"),
                 "the travel item's send ended before the action: its text is too short");
        if (heldByXoff)
            QVERIFY(pty.write("\x11"));

        QVERIFY2(port.ArrivesWithin("TA=0\r\n", kArriveMs),
                 qPrintable(QString("the port got no lowering of the travel flag; %1 characters "
                                    "ending: %2")
                                .arg(port.Received().size())
                                .arg(QString::fromLatin1(port.Tail()))));
        QVERIFY2(port.ArrivesWithin("NP=Song" + filler + "\r\n", kArriveMs),
                 port.Tail().constData());
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // A Serial output's slow send cut in flight by the user's action: a
    // long item text, or a long travel-flag raise for a travel item. The
    // port ends with the whole item line; the whole raise comes before any
    // text of the travel item. The output's row in the outputs grid then
    // has its normal background again, and the cut text has its send-log
    // line, marked as partly sent.
    void cutSerialTextGivenAgain_data() {
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<int>("action");
        QTest::newRow("long item, settings OK") << int(LongItem) << int(OutputChange::SettingsOk);
        QTest::newRow("long item, Edit OK") << int(LongItem) << int(OutputChange::EditOk);
        QTest::newRow("long item, Serial output before it deleted")
            << int(LongItem) << int(OutputChange::DeleteBefore);
        QTest::newRow("travel raise, settings OK")
            << int(TravelRaise) << int(OutputChange::SettingsOk);
        QTest::newRow("travel raise, Edit OK") << int(TravelRaise) << int(OutputChange::EditOk);
        QTest::newRow("travel raise, Serial output before it deleted")
            << int(TravelRaise) << int(OutputChange::DeleteBefore);
    }
    void cutSerialTextGivenAgain() {
        QFETCH(int, inFlight);
        QFETCH(int, action);
        Station station;
        PtyPair pty;
        PtyPair before;
        QVERIFY(SeedTwoSerialPorts(station.installation, pty, before));
        const QByteArray filler(kLongText, inFlight == LongItem ? 'y' : 'A');
        const QString itemFormat =
            "NP=<ZNT_NOW_ITEMNAME>" + (inFlight == LongItem ? QString::fromLatin1(filler) : "");
        const QString raise = inFlight == TravelRaise
                                  ? "TA=1" + QString::fromLatin1(filler) + "{0D}{0A}"
                                  : QString("TA=1{0D}{0A}");
        // A folder that exists: the settings' OK asks about one that does not.
        QVERIFY(QDir().mkpath(station.Path("sendlogs")));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            service.TravelFlagActivateString = "TRAVEL";
            if (OutputChange(action) == OutputChange::DeleteBefore)
                service.AddSerialOutput(
                    SerialOutputFor(4, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
            auto serial = SerialOutputFor(3, itemFormat, "{0D}{0A}", raise, "TA=0{0D}{0A}");
            serial->UseSlowSend = true;
            service.AddSerialOutput(serial);
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        // Whatever the output sent as it opened the port is not this case's.
        QTest::qWait(200);
        pty.readAvailable();
        PortReader port(pty);

        const QByteArray item = inFlight == LongItem ? "Song" : "TRAVEL news";
        const QByteArray whole =
            inFlight == LongItem ? "NP=Song" + filler + "\r\n" : "TA=1" + filler + "\r\n";
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=\"" + item +
                                        "\" ItemType=" + (inFlight == LongItem ? "7" : "9")));
        QVERIFY2(port.ArrivesWithin(whole.left(8), kArriveMs), port.Tail().constData());
        QVERIFY2(gui.Change(station.ServiceName(), OutputChange(action), "Serial"),
                 qPrintable(gui.Error()));
        // The case holds only while the send was going on.
        QVERIFY2(!port.Has(whole), "the send ended before the action: the text is too short");

        if (inFlight == LongItem) {
            QVERIFY2(port.ArrivesWithin(whole, kArriveMs),
                     qPrintable(QString("the port ends with %1 characters of the item line: %2")
                                    .arg(port.Received().size())
                                    .arg(QString::fromLatin1(port.Tail()))));
            QVERIFY2(port.Received().endsWith(whole), port.Tail().constData());
        } else {
            QVERIFY2(port.ArrivesWithin("NP=TRAVEL news\r\n", kArriveMs), port.Tail().constData());
            const qsizetype itemAt = port.Received().indexOf("NP=TRAVEL news");
            const qsizetype raiseAt = port.Received().indexOf(whole);
            QVERIFY2(raiseAt >= 0 && raiseAt < itemAt,
                     qPrintable(QString("the whole raise %1; the port got %2 characters, the "
                                        "travel item at %3: %4")
                                    .arg(raiseAt < 0 ? "never came" : "came after the item")
                                    .arg(port.Received().size())
                                    .arg(itemAt)
                                    .arg(QString::fromLatin1(port.Received().mid(
                                        std::max<qsizetype>(itemAt - 100, 0), 130)))));
        }
        // The output's row is no longer marked as in a frame: its kind cell
        // has the grid's own background again.
        QString kindCell;
        QVERIFY2(WaitUntil(
                     [&] {
                         kindCell = gui.Do({"colour", station.ServiceName(), "Serial", "1"});
                         return kindCell == "ok\tnormal";
                     },
                     kLogMs),
                 qPrintable("the row's kind cell: " + kindCell));
        // The send log may be written a moment after the port got the text.
        const QByteArray partly = "{PARTLY SENT} " + whole.left(8);
        QVERIFY2(
            WaitUntil([&] { return SendLogs(station.Path("sendlogs")).contains(partly); }, kLogMs),
            qPrintable("no send-log line \"" + QString::fromLatin1(partly) +
                       "...\" for the cut text; the logs hold: " +
                       LogLineStarts(SendLogs(station.Path("sendlogs")))));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // A Serial output with XON/XOFF handshaking: item First reaches the
    // encoder, the encoder holds the line with XOFF, item Queued is sent (a
    // whole send: queued in the port; a slow send: its first slice waits),
    // and the user's OK comes before the encoder lets the line go (XON).
    // The stop drops what the port held at once and the text counts as not
    // given: the encoder ends with the whole line NP=Queued and only whole
    // lines; the send log marks the dropped text "{NOT SENT}" and has a
    // plain line for NP=Queued only as often as that line went out.
    void heldSerialTextGivenAgain_data() {
        QTest::addColumn<bool>("slow");
        QTest::addColumn<int>("action");
        QTest::newRow("whole send, settings OK") << false << int(OutputChange::SettingsOk);
        QTest::newRow("whole send, Edit OK") << false << int(OutputChange::EditOk);
        QTest::newRow("whole send, Serial output before it deleted")
            << false << int(OutputChange::DeleteBefore);
        QTest::newRow("slow send, settings OK") << true << int(OutputChange::SettingsOk);
        QTest::newRow("slow send, Edit OK") << true << int(OutputChange::EditOk);
        QTest::newRow("slow send, Serial output before it deleted")
            << true << int(OutputChange::DeleteBefore);
    }
    void heldSerialTextGivenAgain() {
        QFETCH(bool, slow);
        QFETCH(int, action);
        Station station;
        PtyPair pty;
        PtyPair before;
        QVERIFY(SeedTwoSerialPorts(station.installation, pty, before));
        QVERIFY(QDir().mkpath(station.Path("sendlogs")));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            if (OutputChange(action) == OutputChange::DeleteBefore)
                service.AddSerialOutput(
                    SerialOutputFor(4, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
            auto serial = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", "");
            serial->UseSlowSend = slow;
            serial->HandShaking = kXonXoff;
            service.AddSerialOutput(serial);
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({"/DEBUG"}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        QTest::qWait(200);
        pty.readAvailable();
        PortReader port(pty);

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=First ItemType=7"));
        QVERIFY2(port.ArrivesWithin("NP=First\r\n", kArriveMs), port.Tail().constData());
        QVERIFY(pty.write("\x13"));
        QVERIFY(WaitUntil([&] { return LineHeld(pty); }));
        // The dialog or the delete question is up before the item comes, so
        // that the user's OK meets a slow send's first slice waiting on the
        // held line well inside the send's drain limit. The service settings
        // hold the service's runs while they are open: they open once the
        // send has begun.
        const OutputChange change = OutputChange(action);
        const bool settings = change == OutputChange::SettingsOk;
        if (!settings)
            QVERIFY2(gui.BeginChange(station.ServiceName(), change, "Serial"),
                     qPrintable(gui.Error()));
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Queued ItemType=7"));
        // The item's send has begun on the held line.
        const QString sending =
            slow ? "Slow sending Serial 'NP=Queued" : "Sending serial 'NP=Queued";
        QVERIFY2(WaitUntil([&] { return station.installation.ProgramLog("znt").contains(sending); },
                           kArriveMs),
                 "the item's send never began");
        if (settings)
            QVERIFY2(gui.BeginChange(station.ServiceName(), change, "Serial"),
                     qPrintable(gui.Error()));
        QVERIFY2(gui.ConfirmChange(change, "Serial"), qPrintable(gui.Error()));
        QVERIFY2(!station.installation.ProgramLog("znt").contains("did not take the text"),
                 "the slow send's drain limit cut it before the OK: the OK came too late");
        QVERIFY(pty.write("\x11"));

        const QByteArray line = "NP=Queued\r\n";
        QVERIFY2(port.ArrivesWithin(line, kArriveMs),
                 qPrintable("the encoder never got NP=Queued; it got: " +
                            QString::fromLatin1(port.Received()).toHtmlEscaped()));
        // The held output's own send log (the one before it logs elsewhere).
        const auto logs = [&] { return SendLogs(station.Path("sendlogs"), "*-Serial-03.log"); };
        const auto plainLines = [&] {
            int count = 0;
            for (const QByteArray& logLine : logs().split('\n')) {
                if (logLine.trimmed().endsWith(" NP=Queued{0D}{0A}") && !logLine.contains("SENT}"))
                    ++count;
            }
            return count;
        };
        // A send's log line is written once its last bytes are out.
        WaitUntil([&] { return plainLines() >= port.Received().count(line); }, kLogMs);
        const QByteArray& got = port.Received();
        QVERIFY2(got.endsWith(line) && got.indexOf("NP=First\r\n") == 0,
                 qPrintable("the encoder got: " + QString::fromLatin1(got)));
        // Only whole lines: nothing of a dropped text glued to another.
        QCOMPARE(got.count("NP="), got.count("\r\n"));
        const int arrived = int(got.count(line));
        QVERIFY2(plainLines() == arrived,
                 qPrintable(QString("%1 plain send-log lines for NP=Queued, %2 went out; the logs "
                                    "hold: %3")
                                .arg(plainLines())
                                .arg(arrived)
                                .arg(LogLineStarts(logs()))));
        // The dropped text has its line with the mark of a text of which
        // nothing went out: the far end held the line from before it.
        QVERIFY2(
            logs().contains("{NOT SENT} NP=Queued{0D}{0A}"),
            qPrintable("no \"{NOT SENT}\" send-log line for the dropped text; the logs hold: " +
                       LogLineStarts(logs())));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // A run waits in a slow Serial output's line behind the run sending
    // when a travel item comes: items SongX and SongA half a second apart,
    // then TRAVEL news. The port gets the raise before any text of the
    // travel item.
    void travelFlagBeforeItsItem() {
        Station station;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        station.installation.SeedSerialPort(3, pty.slavePath());
        const QByteArray filler(kQueuedText, 'z');
        station.Seed([&](clsZNTService& service) {
            service.TravelFlagActivateString = "TRAVEL";
            auto serial = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>" + QString::fromLatin1(filler),
                                          "{0D}{0A}", "TA=1{0D}{0A}", "TA=0{0D}{0A}");
            serial->UseSlowSend = true;
            service.AddSerialOutput(serial);
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));
        QTest::qWait(200);
        pty.readAvailable();
        PortReader port(pty);

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongX ItemType=7"));
        QVERIFY2(port.ArrivesWithin("NP=SongX", kArriveMs), port.Tail().constData());
        QTest::qWait(500);
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongA ItemType=7"));
        QTest::qWait(500);
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=\"TRAVEL news\" ItemType=9"));
        // The case holds only while the first run still had the line.
        QVERIFY2(!port.Has("\r\n"), "the first item's send ended too soon: its text is too short");

        QVERIFY2(port.ArrivesWithin("TA=1\r\n", kArriveMs) &&
                     port.ArrivesWithin("NP=TRAVEL news", kArriveMs),
                 port.Tail().constData());
        const QByteArray& got = port.Received();
        QStringList order;
        for (qsizetype at = 0; at < got.size();) {
            const qsizetype end = got.indexOf("\r\n", at);
            const QByteArray line = got.mid(at, end < 0 ? -1 : end - at);
            order << QString::fromLatin1(line.left(line.startsWith("TA") ? 4 : 16));
            at = end < 0 ? got.size() : end + 2;
        }
        QVERIFY2(got.indexOf("TA=1\r\n") < got.indexOf("NP=TRAVEL news"),
                 qPrintable("the port got: " + order.join(", ")));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }
};

QTEST_GUILESS_MAIN(HandOverTest)
#include "tst_handover.moc"
