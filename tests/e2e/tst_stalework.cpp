#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <optional>

using namespace e2e;

namespace {

// A ShoutCast encoder's server that takes every connection and keeps a
// record of the requests. Dead, it never answers; deaf to pre-cues, it
// answers title updates at once and never a pre-cue's "song=SAE".
class EncoderPeer {
public:
    enum Mode { Dead, DeafToPreCues };

    explicit EncoderPeer(Mode mode) : m_mode(mode) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
    }

    bool Listen() { return ListenOnFreeShortPort(m_server); }
    quint16 Port() const { return m_server.serverPort(); }
    int Connections() const { return m_connections; }
    int PreCues() const {
        return int(std::count_if(m_requests.begin(), m_requests.end(),
                                 [](const QByteArray& line) { return IsPreCue(line); }));
    }

private:
    static bool IsPreCue(const QByteArray& line) { return line.contains("song=SAE"); }

    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { Read(socket); });
        }
    }

    void Read(QTcpSocket* socket) {
        QByteArray& head = m_heads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        const QByteArray line = head.left(head.indexOf("\r\n"));
        m_heads.remove(socket);
        m_requests << line;
        if (m_mode == DeafToPreCues && !IsPreCue(line)) {
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n");
            socket->disconnectFromHost();
        }
    }

    Mode m_mode;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_heads;
    QList<QByteArray> m_requests;
    int m_connections = 0;
};

// The longest the newest item may take to reach the File output behind a
// dead encoder: its run waits for the pre-cue already sending and for its
// own request, 5 s each, with room for a loaded machine.
constexpr int kNewestItemMs = 15000;
// How long a close asked for while the updates go on may take: the run and
// the pre-cue asked before it, 5 s each at most, and the close itself.
constexpr int kCloseMs = 20000;
// How long a travel text waiting for a replaced output may take to reach
// the port once the edit is done.
constexpr int kTravelMs = 20000;
// Items in the case where pushes follow them, and the time between two.
constexpr int kFollowedItems = 4;
constexpr int kItemMs = 8000;
// What holds the pre-cues while pushes go on.
enum HeldBy { DeafEncoder, SilentEncoder, HeldSerialLine };
// A Serial output's handshaking code for XON/XOFF.
constexpr qint32 kXonXoff = 1;
// Characters of a slow serial send that holds its line for a few seconds.
constexpr int kSlowTextLength = 4000;

const QByteArray kPage = "Now: <ZNT_NOW_ITEMNAME>";

// The dead stream host beside healthy outputs: it takes connections and
// never answers, or it drops every connection attempt.
enum EncoderHost { SilentHost, DroppingHost };
// The longest a healthy output beside a dead encoder may take to get a
// pre-cue: well below the encoder's shortest wait (5 s for an answer), so
// that any wait for the encoder shows.
constexpr int kPreCueBesideMs = 1000;
// How long the case waits past its last pre-cue for what is still missing,
// so that the report says how late it came: past the encoder's longest
// wait (10 s for a connection).
constexpr int kLateReportMs = 12000;
// What a pre-cue sends out of a Serial output.
const QByteArray kPreCueText = "SAE\r\n";

// Station with instant updates, the encoder on `peer` and a File output
// after it (the File kind comes after the encoder in every run).
bool SeedEncoderAndFile(Station& station, const EncoderPeer& peer) {
    if (!WriteFile(station.Path("page.tpl"), kPage))
        return false;
    station.Seed([&](clsZNTService& service) {
        service.AddEncoderOutput(
            ShoutCastOutputFor(peer.Port(), "source-pw", "<ZNT_NOW_ITEMNAME>"));
        service.AddFileOutput(FileOutputFor(station.Path("page.tpl"), station.Path("now.txt")));
    });
    return true;
}

QByteArray Shown(const Station& station) {
    return ReadFile(station.Path("now.txt"));
}

QString SanitizerReportOf(const Station& station) {
    return SanitizerReport(station.znt.Output());
}

// Keeps the events going for `ms` while `watch` looks at what it watches.
void WatchFor(int ms, const std::function<void()>& watch) {
    WaitUntil(
        [&] {
            watch();
            return false;
        },
        ms);
}

// Something a case asked an output for, and when it arrived: times in ms
// on the case's clock.
struct Ask {
    QByteArray label; // how the report names it
    QByteArray text;  // what the output shows or its port receives
    qint64 askedMs = 0;
    std::optional<qint64> arrivedMs;
};

bool AllArrived(const QList<Ask>& asks) {
    return std::all_of(asks.begin(), asks.end(), [](const Ask& ask) { return ask.arrivedMs; });
}

// True when each arrived within `limitMs` of being asked for.
bool AllWithin(const QList<Ask>& asks, int limitMs) {
    return std::all_of(asks.begin(), asks.end(), [&](const Ask& ask) {
        return ask.arrivedMs && *ask.arrivedMs - ask.askedMs <= limitMs;
    });
}

// "S00 after 0.1 s, S01 never, ...".
QString Timeline(const QList<Ask>& asks) {
    QStringList parts;
    for (const Ask& ask : asks) {
        parts << QString::fromLatin1(ask.label) + QLatin1Char(' ') +
                     (ask.arrivedMs
                          ? QString("after %1 s")
                                .arg(double(*ask.arrivedMs - ask.askedMs) / 1000.0, 0, 'f', 1)
                          : QStringLiteral("never"));
    }
    return parts.join(QStringLiteral(", "));
}

// Gives each pre-cue the first pre-cue text that arrived after it was asked
// for and before the next one was.
void MatchPreCues(QList<Ask>& preCues, const QList<qint64>& arrivals) {
    for (qsizetype i = 0; i < preCues.size(); ++i) {
        const qint64 until =
            i + 1 < preCues.size() ? preCues[i + 1].askedMs : std::numeric_limits<qint64>::max();
        const auto first = std::find_if(arrivals.begin(), arrivals.end(), [&](qint64 at) {
            return at >= preCues[i].askedMs && at < until;
        });
        preCues[i].arrivedMs =
            first != arrivals.end() ? std::optional<qint64>(*first) : std::nullopt;
    }
}

} // namespace

// A dead peer holds one output, not the station: the built znt with a File
// output behind a ShoutCast encoder whose server takes connections and never
// answers (or never answers a pre-cue, or drops every connection attempt),
// or beside a Serial output whose line is held. Pre-cues asked for an item
// that is no longer current do not hold the newest item; pushes go on while
// pre-cues wait; the File and Serial outputs beside a dead encoder get every
// item and pre-cue without waiting for it; Exit's "close when the updates
// have finished" ends while pre-cues keep coming; and a travel text waiting
// for a Serial output's turn reaches the port through the output that
// replaced it.
class StaleWorkTest : public QObject {
    Q_OBJECT

private slots:
    // Ten pre-cues queued on the dead encoder behind the first item's run:
    // the next item reaches the File output behind at most the one already
    // sending and its own request.
    void newestItemPassesStalePreCues() {
        EncoderPeer encoder(EncoderPeer::Dead);
        QVERIFY(encoder.Listen());
        Station station;
        QVERIFY(SeedEncoderAndFile(station, encoder));
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=First ItemType=7"));
        QVERIFY(WaitUntil([&] { return encoder.Connections() > 0; }));
        for (int i = 0; i < 10; ++i)
            QVERIFY(station.controller.Send("CURRENTITEM_NEAREND"));
        // The first run has ended once the File output, its last, shows it.
        QVERIFY2(WaitUntil([&] { return Shown(station) == "Now: First"; }),
                 Shown(station).constData());

        QElapsedTimer sent;
        sent.start();
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Second ItemType=7"));
        const bool shown =
            WaitUntil([&] { return Shown(station) == "Now: Second"; }, kNewestItemMs);
        qInfo("the newest item reached the File output after %lld ms; the encoder got %d "
              "pre-cues",
              sent.elapsed(), encoder.PreCues());
        QVERIFY2(shown, qPrintable(QString("after %1 ms the File output shows \"%2\"; the encoder "
                                           "got %3 pre-cues")
                                       .arg(sent.elapsed())
                                       .arg(QString::fromLatin1(Shown(station)))
                                       .arg(encoder.PreCues())));
        // The pre-cues asked for the first item go out once, and not at all
        // once it is no longer current.
        QVERIFY2(encoder.PreCues() <= 2, qPrintable(QString::number(encoder.PreCues())));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // Pushes (instant updates off) go on while pre-cues wait, items 8 s
    // apart. On an encoder that never answers, or one that answers titles
    // at once and never a pre-cue, each item pre-cued 6 s and again 7 s in:
    // the second pre-cue is stale once the next item is stored. On a Serial
    // output (after the File kind in a run) whose line is held by XOFF,
    // pre-cues with each item and every second after it: one of them always
    // waits, and pushes go on beside them. The File output follows every
    // item.
    void pushesGoOnWhilePreCuesWait_data() {
        QTest::addColumn<int>("held");
        QTest::addColumn<QList<int>>("preCuesMs");
        QTest::newRow("encoder deaf to pre-cues") << int(DeafEncoder) << QList<int>{6000, 7000};
        QTest::newRow("silent encoder") << int(SilentEncoder) << QList<int>{6000, 7000};
        QTest::newRow("serial line held by XOFF")
            << int(HeldSerialLine) << QList<int>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000};
    }
    void pushesGoOnWhilePreCuesWait() {
        QFETCH(int, held);
        QFETCH(QList<int>, preCuesMs);
        EncoderPeer encoder(held == SilentEncoder ? EncoderPeer::Dead : EncoderPeer::DeafToPreCues);
        PtyPair pty;
        Station station;
        QVERIFY(WriteFile(station.Path("page.tpl"), kPage));
        if (held != HeldSerialLine) {
            QVERIFY(encoder.Listen());
        } else {
            QVERIFY(pty.isOpen());
            station.installation.SeedSerialPort(3, pty.slavePath());
        }
        station.Seed([&](clsZNTService& service) {
            service.InstantUpdate = false;
            if (held != HeldSerialLine) {
                service.AddEncoderOutput(
                    ShoutCastOutputFor(encoder.Port(), "source-pw", "<ZNT_NOW_ITEMNAME>"));
            } else {
                auto serial = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", "");
                serial->HandShaking = kXonXoff;
                serial->UseSlowSend = true;
                service.AddSerialOutput(serial);
            }
            service.AddFileOutput(FileOutputFor(station.Path("page.tpl"), station.Path("now.txt")));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));
        // The far end stops the line; it stays stopped.
        if (held == HeldSerialLine)
            QVERIFY(pty.write("\x13"));

        // Each text the File output shows, once, with when it came.
        QList<QByteArray> seen;
        QStringList times;
        QElapsedTimer clock;
        clock.start();
        const auto look = [&] {
            const QByteArray now = Shown(station);
            if (!now.startsWith("Now: Item") || (!seen.isEmpty() && seen.last() == now))
                return;
            seen << now;
            times << QString("%1 at %2 s")
                         .arg(QString::fromLatin1(now.mid(5)))
                         .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
        };
        QList<QByteArray> items;
        for (int i = 1; i <= kFollowedItems; ++i) {
            const QByteArray item = "Item" + QByteArray::number(i);
            items << "Now: " + item;
            QElapsedTimer sinceItem;
            sinceItem.start();
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=" + item + " ItemType=7"));
            for (const int at : preCuesMs) {
                WatchFor(int(at - sinceItem.elapsed()), look);
                QVERIFY(station.controller.Send("CURRENTITEM_NEAREND"));
            }
            WatchFor(int(kItemMs - sinceItem.elapsed()), look);
        }
        WaitUntil(
            [&] {
                look();
                return !seen.isEmpty() && seen.last() == items.last();
            },
            kNewestItemMs);
        qInfo("the File output showed %s", qPrintable(times.join(", ")));
        // The case holds only if the stopped line let nothing through.
        if (held == HeldSerialLine)
            QVERIFY2(pty.readAvailable().isEmpty(), "the line was not held");
        QVERIFY2(seen == items, qPrintable(times.join(", ")));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // A dead encoder costs the outputs beside it nothing: items come every
    // few seconds, each pre-cued a while in, to a ShoutCast encoder whose
    // host never answers (or drops every connection attempt), a File output
    // and a Serial output on a pseudo-terminal. The File output shows every
    // item and the port gets it within a few seconds (with the push timer,
    // its wait for quiet more), and the port gets each pre-cue within a
    // second: none of it waits for the encoder's peer.
    void itemsKeepPaceBesideDeadEncoder_data() {
        QTest::addColumn<int>("host");
        QTest::addColumn<bool>("instant");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("itemMs");
        QTest::addColumn<int>("nearEndMs");
        QTest::addColumn<int>("itemLimitMs");
        QTest::newRow("silent, instant updates")
            << int(SilentHost) << true << 7 << 8000 << 6000 << 3000;
        QTest::newRow("silent, push timer")
            << int(SilentHost) << false << 7 << 8000 << 6000 << 4000;
        QTest::newRow("dropping connects, instant updates")
            << int(DroppingHost) << true << 4 << 15000 << 12000 << 3000;
    }
    void itemsKeepPaceBesideDeadEncoder() {
        QFETCH(int, host);
        QFETCH(bool, instant);
        QFETCH(int, items);
        QFETCH(int, itemMs);
        QFETCH(int, nearEndMs);
        QFETCH(int, itemLimitMs);
        EncoderPeer silent(EncoderPeer::Dead);
        FullBacklogListener dropping;
        if (host == SilentHost)
            QVERIFY(silent.Listen());
        else
            QVERIFY(dropping.Start());
        const quint16 encoderPort = host == SilentHost ? silent.Port() : dropping.Port();
        PtyPair pty;
        QVERIFY(pty.isOpen());
        Station station;
        QVERIFY(WriteFile(station.Path("page.tpl"), kPage));
        station.installation.SeedSerialPort(3, pty.slavePath());
        station.Seed([&](clsZNTService& service) {
            service.InstantUpdate = instant;
            service.AddEncoderOutput(
                ShoutCastOutputFor(encoderPort, "source-pw", "<ZNT_NOW_ITEMNAME>"));
            service.AddFileOutput(FileOutputFor(station.Path("page.tpl"), station.Path("now.txt")));
            service.AddSerialOutput(
                SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "", ""));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        QElapsedTimer clock;
        clock.start();
        QList<Ask> shown;   // by the File output
        QList<Ask> printed; // items at the port
        QList<Ask> preCues; // pre-cues at the port
        QByteArray received;
        QList<qint64> preCueArrivals;
        const auto look = [&] {
            const qint64 now = clock.elapsed();
            const QByteArray file = Shown(station);
            received += pty.readAvailable();
            for (Ask& ask : shown) {
                if (!ask.arrivedMs && file == ask.text)
                    ask.arrivedMs = now;
            }
            for (Ask& ask : printed) {
                if (!ask.arrivedMs && received.contains(ask.text))
                    ask.arrivedMs = now;
            }
            while (preCueArrivals.size() < received.count(kPreCueText))
                preCueArrivals << now;
        };
        const auto watchUntil = [&](qint64 atMs) { WatchFor(int(atMs - clock.elapsed()), look); };
        for (int i = 0; i < items; ++i) {
            const qint64 itemAt = qint64(i) * itemMs;
            watchUntil(itemAt);
            const QByteArray name = "S" + QByteArray::number(i).rightJustified(2, '0');
            shown << Ask{name, "Now: " + name, clock.elapsed(), {}};
            printed << Ask{name, "NP=" + name + "\r\n", clock.elapsed(), {}};
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=" + name + " ItemType=7"));
            watchUntil(itemAt + nearEndMs);
            preCues << Ask{name, kPreCueText, clock.elapsed(), {}};
            QVERIFY(station.controller.Send("CURRENTITEM_NEAREND"));
        }
        WaitUntil(
            [&] {
                look();
                MatchPreCues(preCues, preCueArrivals);
                return AllArrived(shown) && AllArrived(printed) && AllArrived(preCues);
            },
            kLateReportMs);
        qInfo("the File output showed %s", qPrintable(Timeline(shown)));
        qInfo("the Serial output got %s", qPrintable(Timeline(printed)));
        qInfo("the Serial output got the pre-cues of %s", qPrintable(Timeline(preCues)));
        // The case holds only while the encoder's host held the encoder.
        if (host == SilentHost)
            QVERIFY(silent.Connections() > 0);
        QVERIFY2(AllWithin(shown, itemLimitMs), qPrintable("File: " + Timeline(shown)));
        QVERIFY2(AllWithin(printed, itemLimitMs), qPrintable("Serial: " + Timeline(printed)));
        QVERIFY2(AllWithin(preCues, kPreCueBesideMs),
                 qPrintable("Serial pre-cues: " + Timeline(preCues)));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // Exit, "close when the updates have finished", while a run waits on
    // the dead encoder and pre-cues keep coming every two seconds: znt ends
    // by itself, status 0, once the updates asked before the answer are
    // over.
    void exitEndsWhilePreCuesKeepComing() {
        EncoderPeer encoder(EncoderPeer::Dead);
        QVERIFY(encoder.Listen());
        Station station;
        QVERIFY(SeedEncoderAndFile(station, encoder));
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Held ItemType=7"));
        QVERIFY(WaitUntil([&] { return encoder.Connections() > 0; }));
        QVERIFY(station.controller.Send("CURRENTITEM_NEAREND"));
        QVERIFY2(gui.Ok({"menu", "Exit"}), qPrintable(gui.Error()));
        QVERIFY2(gui.Answer("Yes").startsWith("Are you sure you want to quit"),
                 qPrintable(gui.Error()));
        QVERIFY2(gui.Answer("Yes").startsWith("ZNT cannot be closed until it has finished"),
                 qPrintable(gui.Error()));

        QElapsedTimer answered;
        answered.start();
        const int preCuesBefore = encoder.PreCues();
        Program& znt = station.znt.Process();
        while (znt.IsRunning() && answered.elapsed() < kCloseMs) {
            station.controller.Send("CURRENTITEM_NEAREND");
            WaitUntil([&] { return !znt.IsRunning(); }, 2000);
        }
        const qint64 took = answered.elapsed();
        const bool running = znt.IsRunning();
        const bool clean = znt.WaitForEnd(1000);
        qInfo("znt %s %lld ms after the answer; the encoder got %d pre-cues after it",
              running ? "still ran" : "ended", took, encoder.PreCues() - preCuesBefore);
        QVERIFY2(!running, qPrintable(QString("still running %1 ms after the answer, %2 pre-cues "
                                              "sent since")
                                          .arg(took)
                                          .arg(encoder.PreCues() - preCuesBefore)));
        QVERIFY2(clean, qPrintable(station.znt.Output().right(3000)));
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }

    // A travel text waits for a Serial output's turn (a run's slow send
    // holds it) when the user edits that output with OK: the output that
    // replaced it sends the text.
    void travelTextFollowsEditedOutput() {
        Station station;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        station.installation.SeedSerialPort(3, pty.slavePath());
        // Long enough that the slow send still holds the line once the
        // dialog has been worked.
        const QString filler(kSlowTextLength, QLatin1Char('x'));
        station.Seed([&](clsZNTService& service) {
            service.TravelFlagActivateString = "TRAVEL";
            auto serial = SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>" + filler, "{0D}{0A}",
                                          "TA=1{0D}{0A}", "TA=0{0D}{0A}");
            serial->UseSlowSend = true;
            service.AddSerialOutput(serial);
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        QByteArray received;
        const auto arrived = [&](const QByteArray& bytes) {
            received += pty.readAvailable();
            return received.contains(bytes);
        };

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Song ItemType=7"));
        QVERIFY2(WaitUntil([&] { return arrived("NP=Song"); }), received.right(200).constData());
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=\"TRAVEL news\" ItemType=9"));
        const QString dialog = "Serial Output Properties";
        QVERIFY2(gui.Ok({"select", station.ServiceName(), "Serial", "1"}), qPrintable(gui.Error()));
        QVERIFY2(gui.Ok({"menu", "Edit"}), qPrintable(gui.Error()));
        QVERIFY2(gui.OkWithin({"set", dialog, "9600,n,8,1", "19200,n,8,1"}, 10000),
                 qPrintable(gui.Error()));
        // The case holds only while the run still has the line and the
        // travel text waits.
        arrived(QByteArray());
        QVERIFY2(!received.contains("NP=Song" + filler.toLatin1() + "\r\n") &&
                     !received.contains("TA=1"),
                 "the run ended before the edit: the slow text is too short");
        QVERIFY2(gui.Ok({"click", dialog, "OK"}), qPrintable(gui.Error()));
        QVERIFY2(gui.GoneWithin(dialog, 10000), qPrintable(gui.Error()));

        const bool travelled = WaitUntil([&] { return arrived("TA=1\r\n"); }, kTravelMs);
        QVERIFY2(travelled,
                 qPrintable(QString("the port got no travel text; the item after it %1 arrived")
                                .arg(received.contains("NP=TRAVEL news") ? "has" : "has not")));
        QVERIFY(station.Stop());
        QVERIFY2(SanitizerReportOf(station).isEmpty(), qPrintable(SanitizerReportOf(station)));
    }
};

QTEST_GUILESS_MAIN(StaleWorkTest)
#include "tst_stalework.moc"
