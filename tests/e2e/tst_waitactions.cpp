#include "DabTestSupport.h"
#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "PeerScript.h"
#include "PtyPair.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QtTest>

using namespace e2e;

namespace {

enum Kind { WebBeforeGreeting, WebAfterLogOn, Http, ShoutCast, Dab, Serial };
// What starts the wait: an item, the pre-cue of a ShoutCast output, a
// Serial output's travel-flag text as the flag goes up or comes down.
enum Trigger { Item, PreCue, TravelSet, TravelClear };
enum Ending { ExitMenu, Sigterm, SigtermEditOpen, SigtermSettingsOpen };
// What comes between Exit and the end of the runs it waits for.
enum ExitOrder {
    YesAfterTheRunEnded,
    BothEndedDuringTheSecondQuestionYes,
    BothEndedDuringTheSecondQuestionNo,
    WaitedForServiceRemoved,
    ServiceAddedMeanwhile,
    SecondExitNoAfterTheRunEnded,
    SecondExitNoDuringTheRun
};

// Each service's waiting outputs: output 1 of the kind fails at once (a
// refused port, a missing device), outputs 2 and 3 wait on their peer.
constexpr int kKindOutputs = 3;
// Long enough to act within: a slow send of this many characters takes
// several seconds on a pty that nobody reads.
constexpr int kSlowTextLength = 1200;
// A service is over its run when its peer stayed quiet this long.
constexpr int kQuietMs = 700;
// The bound on one look at the program (an answer, a published file).
constexpr int kLookMs = 10000;
// How long an asked-for end may take once the wait is over.
constexpr int kEndMs = 15000;
// The beginnings of Exit's questions.
const QString kQuitQuestion = "Are you sure you want to quit from ZNT?";
const QString kWaitQuestion = "ZNT cannot be closed until it has finished updating";

// The grid's word for a kind, and a text of its dialog that an edit
// replaces: the new text is in the settings afterwards, the old one gone.
struct KindFacts {
    QString gridWord;
    QString word;
    QString subkey;
    QString oldText;
    QString newText;
};

KindFacts Facts(Kind kind) {
    switch (kind) {
    case WebBeforeGreeting:
    case WebAfterLogOn:
        return {"WEB", "Web", "Web", "station", "EditedUser"};
    case Http:
        return {"HTTP", "HTTP", "HTTPRequest", "/nowplaying", "/edited"};
    case ShoutCast:
        return {"Encoder", "Encoder", "Encoder", "127.0.0.1", "localhost"};
    case Dab:
        return {"DAB", "DAB", "DAB", "RadioDAB", "EditedDAB"};
    case Serial:
        return {"Serial", "Serial", "Serial", "TA=1", "TA=ON"};
    }
    return {};
}

// A TCP peer on 127.0.0.1 that takes connections and stalls them: it never
// says anything, or greets and answers a fixed script and then stays silent.
// Released, it closes what it holds and every new connection at once, so
// that a run waiting on it ends now; held again, it stalls again.
class StallingPeer {
public:
    StallingPeer(QByteArray greeting, QList<QByteArray> replies)
        : m_greeting(std::move(greeting)), m_replies(std::move(replies)) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
    }

    bool Listen() { return ListenOnFreeShortPort(m_server); }
    quint16 Port() const { return m_server.serverPort(); }
    int Open() const { return int(m_open.size()); }
    int Taken() const { return m_taken; }

    void Release() {
        m_released = true;
        for (QTcpSocket* socket : std::exchange(m_open, {}))
            socket->abort();
    }
    void Hold() { m_released = false; }

private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (m_released) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++m_taken;
            m_open.append(socket);
            // Counted by state: the test's waits never delete the sockets.
            QObject::connect(socket, &QTcpSocket::disconnected, &m_server,
                             [this, socket] { m_open.removeAll(socket); });
            PlayScript(socket, m_greeting, m_replies);
        }
    }

    QTcpServer m_server;
    QByteArray m_greeting;
    QList<QByteArray> m_replies;
    QList<QTcpSocket*> m_open;
    int m_taken = 0;
    bool m_released = false;
};

// A port on 127.0.0.1 where nothing listens.
quint16 RefusedPort() {
    return FreeShortPort();
}

// znt with a stuck service or two (one output of each kind that waits on a
// peer that never answers, and a File output) and another service with a
// File output, each on its own control port, its windows worked through
// the GUI driver. Service 1 is stuck, service 2 is the other one, service 3
// (when asked for) is stuck too. Services beyond `running` are stored but
// get no window at start (Add Service makes them).
class WaitingStation {
public:
    WaitingStation(Kind kind, Trigger trigger, int services, int running = 0)
        : m_kind(kind), m_trigger(trigger), m_services(services),
          m_running(running > 0 ? running : services), m_gui(installation.Path("driver.sock")) {
        m_numbers = std::make_unique<ControlNumbers>(services);
        m_tag = QRandomGenerator::global()->bounded(1000000);
    }

    Installation installation;
    Znt znt{installation};

    Gui& gui() { return m_gui; }
    QString Error() const { return m_error; }
    QString Name(int service) const {
        return QString("E2E %1 %2").arg(service == 2 ? "Other" : "Stuck").arg(m_tag + service);
    }
    Controller& controller(int service) { return *m_controllers[size_t(service - 1)]; }

    bool Start() {
        if (m_numbers->Count() < m_services)
            return Fail("no free control numbers");
        if (!MakePeers())
            return Fail("no peers");
        if (!WriteFile(installation.Path("page.tpl"), "Now: <ZNT_NOW_ITEMNAME>"))
            return Fail("no template");
        for (int service = 1; service <= m_services; ++service)
            Seed(service);
        installation.SeedNumberServices(m_running);
        QProcessEnvironment extra;
        m_gui.AddTo(extra);
        if (!znt.Start({"/DEBUG"}, extra))
            return Fail("znt did not start");
        for (int service = 1; service <= m_services; ++service) {
            m_controllers.push_back(std::make_unique<Controller>());
            if (service <= m_running &&
                !controller(service).LogOn(m_numbers->At(service - 1), "Castrel", Name(service)))
                return Fail(controller(service).Error());
        }
        if (!m_gui.Connect())
            return Fail("the GUI driver does not answer");
        // Whatever the outputs did as they started is not a case's.
        Release();
        return true;
    }

    // Starts a run of stuck service `service` that waits on its peer; true
    // once it waits (its File output has the item and the peer holds it).
    bool StartWait(int service, Trigger trigger) {
        const QByteArray item = "Wait" + QByteArray::number(++m_items);
        switch (trigger) {
        case Item:
            return AwaitWait(
                [&] { Send(service, "SET_CURRENT_ITEM ItemName=" + item + " ItemType=7"); });
        case PreCue:
            return AwaitWait([&] { Send(service, "CURRENTITEM_NEAREND"); });
        case TravelSet:
            return AwaitWait(
                [&] {
                    Send(service, "SET_CURRENT_ITEM ItemName=\"TRAVEL " + item + "\" ItemType=9");
                },
                'A');
        case TravelClear:
            // Up first, to its end; the flag comes down a second after the
            // next item.
            if (!StartWait(service, TravelSet))
                return false;
            Release();
            return AwaitWait(
                [&] { Send(service, "SET_CURRENT_ITEM ItemName=" + item + " ItemType=7"); }, 'D');
        }
        return false;
    }
    // Holds the peers, runs `start`, and waits until a stuck output waits on
    // its peer (a Serial one: until `serialMark` arrives, or any byte).
    bool AwaitWait(const std::function<void()>& start, char serialMark = 0) {
        Hold();
        const int takenBefore = Taken();
        const qsizetype bytesBefore = m_serialBytes;
        start();
        const auto waiting = [&] {
            if (m_kind == Serial) {
                ReadSerial();
                return serialMark != 0 ? m_serialText.contains(serialMark)
                                       : m_serialBytes > bytesBefore;
            }
            return Open() > 0 && Taken() > takenBefore;
        };
        return WaitUntil(waiting, kLookMs) || Fail("the stuck output does not wait");
    }
    bool StartWait(int service) { return StartWait(service, m_trigger); }

    // Lets every wait end, and waits until the stuck services are quiet.
    void Release() {
        for (const auto& peer : m_peers)
            peer->Release();
        QElapsedTimer quiet;
        quiet.start();
        qsizetype bytes = m_serialBytes;
        int taken = Taken();
        WaitUntil(
            [&] {
                ReadSerial();
                if (m_serialBytes != bytes || Taken() != taken || Open() > 0) {
                    bytes = m_serialBytes;
                    taken = Taken();
                    quiet.restart();
                }
                return quiet.elapsed() > kQuietMs;
            },
            kWaitMs);
        m_serialText.clear();
    }
    void Hold() {
        for (const auto& peer : m_peers)
            peer->Hold();
    }

    // What is wrong with the running program; "" when nothing: no sanitizer
    // report, the control ports of `services` answer and the other service
    // publishes.
    QString Faults(const QList<int>& services = {1, 2}) {
        if (const QString report = SanitizerReport(); !report.isEmpty())
            return report;
        if (!znt.Process().IsRunning())
            return "znt ended: " + znt.Output();
        for (int service : services) {
            Controller& link = controller(service);
            const int before = Replies(link);
            if (!link.Send("VERSION?") ||
                !WaitUntil([&] { return Replies(link) > before; }, kLookMs))
                return QString("service %1's control port does not answer").arg(service);
        }
        const QByteArray item = "Other" + QByteArray::number(++m_items);
        Send(2, "SET_CURRENT_ITEM ItemName=" + item + " ItemType=7");
        if (!WaitUntil([&] { return Published(2) == "Now: " + item; }, kLookMs))
            return "the other service stopped publishing: " + QString::fromLatin1(Published(2));
        return QString();
    }

    // The first lines of a sanitizer's report in znt's output; "" when none.
    QString SanitizerReport() {
        const auto start = [](const QString& output) {
            for (const char* mark :
                 {"ERROR: AddressSanitizer", "runtime error:", "AddressSanitizer:DEADLYSIGNAL"}) {
                const qsizetype at = output.indexOf(mark);
                if (at >= 0)
                    return output.lastIndexOf('\n', at) + 1;
            }
            return qsizetype(-1);
        };
        if (start(znt.Output()) < 0)
            return QString();
        // The sanitizer ends the program once its report is written whole.
        znt.Process().WaitForEnd(kLookMs);
        const QString output = znt.Output();
        return output.mid(start(output)).split('\n').mid(0, 14).join('\n');
    }

    // Milliseconds since the last call (for the log of a case's steps).
    qint64 Lap() {
        const qint64 lap = m_lap.isValid() ? m_lap.restart() : 0;
        m_lap.start();
        return lap;
    }

    void Send(int service, const QByteArray& message) { controller(service).Send(message); }
    QByteArray Published(int service) const {
        return ReadFile(installation.Path(QString("published%1.txt").arg(service)));
    }

    // Runs a GUI command; false (with Error()) when the driver refused it.
    bool Do(const QStringList& words) { return m_gui.Ok(words) || Fail(m_gui.Error()); }
    // Runs it until the driver takes it (a window that is still coming up).
    bool DoWhenUp(const QStringList& words) {
        return m_gui.OkWithin(words, kLookMs) || Fail(m_gui.Error());
    }
    bool Answer(const QString& button) {
        return !m_gui.Answer(button).isEmpty() || Fail(m_gui.Error());
    }
    // Waits until a message box whose text starts with `text` is up.
    bool BoxUp(const QString& text) {
        return m_gui.BoxWithin(text, kLookMs) || Fail(m_gui.Error());
    }
    // What the Serial outputs' terminals got since the last Release, read
    // until they have been quiet for a while.
    QByteArray SerialUntilQuiet() {
        QElapsedTimer quiet;
        quiet.start();
        qsizetype bytes = m_serialBytes;
        WaitUntil(
            [&] {
                ReadSerial();
                if (m_serialBytes != bytes) {
                    bytes = m_serialBytes;
                    quiet.restart();
                }
                return quiet.elapsed() > kQuietMs;
            },
            kWaitMs);
        return m_serialText;
    }

    // Takes control of a service's port again (after Deafen or Boot).
    bool LogOnAgain(int service) {
        return controller(service).LogOn(m_numbers->At(service - 1), "Castrel", Name(service)) ||
               Fail(controller(service).Error());
    }

    // Makes output `number` of the stuck kind the current row of
    // service 1's outputs grid.
    bool SelectOutput(int service, int number) {
        return Do({"select", Name(service), Facts(m_kind).gridWord, QString::number(number)});
    }

    // Removes a service through the Remove Service dialog.
    bool RemoveService(int service) {
        return Do({"menu", "Remove Service"}) &&
               DoWhenUp({"choose", "Remove Service", Name(service)}) &&
               Do({"click", "Remove Service", "OK"}) && Answer("Yes");
    }

private:
    bool Fail(const QString& why) {
        m_error = why + "\nznt said: " + znt.Output().right(3000) +
                  "\nits log ends: " + installation.ProgramLog("znt").replace('\r', "").right(3000);
        return false;
    }
    static int Replies(Controller& link) {
        return int(link.Lines().filter(QRegularExpression("^VERSION ")).size());
    }

    int Open() const {
        int open = 0;
        for (const auto& peer : m_peers)
            open += peer->Open();
        return open;
    }
    int Taken() const {
        int taken = 0;
        for (const auto& peer : m_peers)
            taken += peer->Taken();
        return taken;
    }
    void ReadSerial() {
        for (const auto& pty : m_ptys) {
            const QByteArray bytes = pty->readAvailable();
            m_serialBytes += bytes.size();
            m_serialText += bytes;
        }
    }

    bool MakePeers() {
        if (m_kind == Serial) {
            for (int i = 0; i < 2 * (m_services == 3 ? 2 : 1); ++i) {
                m_ptys.push_back(std::make_unique<PtyPair>());
                if (!m_ptys.back()->isOpen())
                    return false;
            }
            return true;
        }
        for (int i = 0; i < (m_services == 3 ? 2 : 1); ++i) {
            if (m_kind == WebAfterLogOn)
                m_peers.push_back(std::make_unique<StallingPeer>(
                    "220 Ready", QList<QByteArray>{"331 Password?", "230 Welcome"}));
            else
                m_peers.push_back(
                    std::make_unique<StallingPeer>(QByteArray(), QList<QByteArray>{}));
            if (!m_peers.back()->Listen())
                return false;
        }
        return true;
    }

    void Seed(int service) {
        // Serial ports 1 to 4 lead to the test's pseudo-terminals, 9 nowhere.
        for (size_t i = 0; i < m_ptys.size(); ++i)
            installation.SeedSerialPort(int(i + 1), m_ptys[i]->slavePath());
        installation.SeedSerialPort(9, installation.Path("no-such-device"));
        installation.SeedService(qint16(service), [&](clsZNTService& info) {
            info.ServiceName = Name(service);
            info.InfoSourceType = 0;
            info.CastrelTCPControlPort = qint16(m_numbers->At(service - 1));
            info.InstantUpdate = true;
            info.TravelFlagActivateString = "TRAVEL";
            info.TravelFlagDeactivateTimeout = 1;
            info.AddFileOutput(
                FileOutputFor(installation.Path("page.tpl"),
                              installation.Path(QString("published%1.txt").arg(service))));
            if (service == 2)
                return;
            const int set = service == 1 ? 0 : 1;
            for (int number = 1; number <= kKindOutputs; ++number)
                AddKindOutput(info, number, set);
        });
    }

    void AddKindOutput(clsZNTService& info, int number, int set) {
        const bool refused = number == 1;
        const quint16 port =
            refused ? RefusedPort() : (m_peers.empty() ? 0 : m_peers[size_t(set)]->Port());
        switch (m_kind) {
        case WebBeforeGreeting:
        case WebAfterLogOn:
            info.AddWebOutput(
                WebOutputFor(port, "station", "secret", installation.Path("page.tpl"), "now.txt"));
            break;
        case Http:
            info.AddHTTPOutput(HttpOutputFor(port));
            break;
        case ShoutCast: {
            auto encoder = ShoutCastOutputFor(port, "source-pw", "<ZNT_NOW_ITEMNAME>");
            // Not the same text as the server's box, which an edit changes.
            encoder->WME7ComputerName = "wme-host";
            info.AddEncoderOutput(encoder);
            break;
        }
        case Dab:
            info.AddDABOutput(DabOutputFor(port, "RadioDAB", "dab-pw"));
            break;
        case Serial: {
            const bool travel = m_trigger == TravelSet || m_trigger == TravelClear;
            const QString slow(kSlowTextLength, QChar('x'));
            const QString format =
                travel ? QString("NP=<ZNT_NOW_ITEMNAME>") : "NP=<ZNT_NOW_ITEMNAME>" + slow;
            const QString up = travel ? QString(kSlowTextLength, QChar('A')) : "TA=1";
            const QString down = travel ? QString(kSlowTextLength, QChar('D')) : "TA=0";
            auto serial = SerialOutputFor(qint16(refused ? 9 : 2 * set + number - 1), format,
                                          QString(), up, down);
            serial->UseSlowSend = true;
            info.AddSerialOutput(serial);
            break;
        }
        }
    }

    Kind m_kind;
    Trigger m_trigger;
    int m_services;
    int m_running;
    int m_tag = 0;
    int m_items = 0;
    Gui m_gui;
    std::unique_ptr<ControlNumbers> m_numbers;
    std::vector<std::unique_ptr<Controller>> m_controllers;
    std::vector<std::unique_ptr<StallingPeer>> m_peers;
    std::vector<std::unique_ptr<PtyPair>> m_ptys;
    qsizetype m_serialBytes = 0;
    QByteArray m_serialText;
    QString m_error;
    QElapsedTimer m_lap;
};

// One row per kind; with a trigger, the trigger column's value too.
void AddKindRows(std::optional<Trigger> trigger = std::nullopt) {
    const auto row = [&](const char* name, Kind kind) {
        if (trigger)
            QTest::newRow(name) << int(kind) << int(*trigger);
        else
            QTest::newRow(name) << int(kind);
    };
    row("Web, FTP before the greeting", WebBeforeGreeting);
    row("Web, FTP after log-on", WebAfterLogOn);
    row("HTTP", Http);
    row("ShoutCast", ShoutCast);
    row("DAB", Dab);
    row("Serial", Serial);
}

} // namespace

#define CHECK(x) QVERIFY2(x, qPrintable(station.Error()))
#define ALIVE(what)                                                                                \
    do {                                                                                           \
        const QString faults = station.Faults();                                                   \
        QVERIFY2(faults.isEmpty(), qPrintable(QString(what) + ": " + faults));                     \
    } while (false)

// The checks around one action: while the wait goes on, and after it ended.
#define DONE(what)                                                                                 \
    do {                                                                                           \
        ALIVE(what ", during the wait");                                                           \
        station.Release();                                                                         \
        ALIVE(what ", after the wait");                                                            \
        qInfo("%s: %lld ms", what, station.Lap());                                                 \
    } while (false)

// While a service's output waits on a peer that never answers, the user and
// the system act on the built znt: every action leaves it running, its
// control ports answering and its other services publishing, and what the
// user did is in the settings after an orderly end.
class WaitActionsTest : public QObject {
    Q_OBJECT

private slots:
    void actionsDuringWait_data() {
        QTest::addColumn<int>("kind");
        AddKindRows();
    }
    void actionsDuringWait() {
        QFETCH(int, kind);
        const KindFacts facts = Facts(Kind(kind));
        WaitingStation station(Kind(kind), Item, 2);
        CHECK(station.Start());
        qInfo("start: %lld ms", station.Lap());
        const QString stuck = station.Name(1);

        // Every controller command, while the run waits.
        CHECK(station.StartWait(1));
        for (const char* command : {"SET_NEXT_ITEM ItemName=Next1 ItemIndexNumber=1",
                                    "SET_PREVIOUS_ITEM ItemName=Previous1 ItemIndexNumber=1",
                                    "SET_COMINGSOON_ITEM ItemName=Coming",
                                    "CLEAR_NEXT_ITEM ItemName=Gone ItemIndexNumber=1",
                                    "CLEAR_PREVIOUS_ITEM ItemName=Gone ItemIndexNumber=1",
                                    "CLEAR_COMINGSOON_ITEM ItemName=Gone",
                                    "CLEAR_CURRENT_ITEM ItemName=Cleared",
                                    "CLEAR_NEXT_ITEMS",
                                    "CLEAR_PREVIOUS_ITEMS",
                                    "SET LOG CURRENTITEMS,ItemName=ListA,ItemName=ListB",
                                    "SET_PRESENTER PRESENTER=P1 FULLNAME=\"Pat One\"",
                                    "SET_LOGIN LOGIN=P2",
                                    "SET_SHOW SHOW=S1 TITLE=Morning",
                                    "SET_HOUR HOUR=H1 DESCRIPTION=Hour",
                                    "UPDATE",
                                    "CURRENTITEM_NEAREND",
                                    "HELP",
                                    "LIST",
                                    "SERVICE_NAME?",
                                    "STATUS?",
                                    "NET_CONTROL?",
                                    "NET_CONTROL_LOGOFF",
                                    "NET_CONTROL_LOGON Castrel 0,0"})
            QVERIFY(station.controller(1).Send(command));
        QVERIFY(
            WaitUntil([&] { return station.controller(1).Lines().count("GET_INFORMATION") >= 2; }));
        DONE("controller commands");

        // Force, Deafen and Listen, Boot.
        CHECK(station.StartWait(1));
        CHECK(station.Do({"click", stuck, "Force an Information Update now"}));
        ALIVE("Force");
        CHECK(station.Do({"click", stuck, "Deafen"}));
        CHECK(station.DoWhenUp({"click", stuck, "Listen"}));
        CHECK(station.LogOnAgain(1));
        station.Release();
        CHECK(station.StartWait(1));
        CHECK(station.Do({"click", stuck, "Boot"}));
        CHECK(station.LogOnAgain(1));
        DONE("Deafen, Listen and Boot");

        // The cart browser and the support-file window, opened and closed.
        CHECK(station.StartWait(1));
        CHECK(station.Do({"menu", "Cart Browser"}));
        CHECK(station.DoWhenUp({"close", "Cart Browser"}));
        CHECK(station.Do({"menu", "Create Tolvane Support File"}));
        CHECK(station.DoWhenUp({"close", "Create Tolvane Support File"}));
        DONE("cart browser and support file");

        // Add Output: an HTTP output with its defaults.
        CHECK(station.StartWait(1));
        CHECK(station.Do({"click", stuck, "Add Output"}));
        CHECK(station.DoWhenUp({"choose", "Add Output", "HTTP Request"}));
        CHECK(station.Do({"click", "Add Output", "OK"}));
        CHECK(station.DoWhenUp({"click", "HTTP Output Properties", "OK"}));
        DONE("Add Output");

        // Manual entry pushes with the service's instant updates on: Update!
        // and then Cancel while that push waits, and OK, which closes the
        // window while its push waits.
        for (const QString& send : {QString("Update!"), QString("OK")}) {
            CHECK(station.Do({"activate", stuck}));
            CHECK(station.Do({"menu", "Set an Item's Information Manually"}));
            const QString item = "Manual" + send.left(2);
            CHECK(station.DoWhenUp({"set", "Update ZNT", "Item Name:", item}));
            CHECK(station.AwaitWait([&] { station.Do({"click", "Update ZNT", send}); }));
            // OK ends the window as its push starts: the push does not hold it.
            if (send == "OK")
                QVERIFY(WaitUntil([&] { return !station.gui().HasWindow("Update ZNT"); }));
            else
                CHECK(station.Do({"click", "Update ZNT", "Cancel"}));
            DONE("manual entry closed during its push");
            QVERIFY2(WaitUntil([&] { return station.Published(1) == "Now: " + item.toLatin1(); },
                               kLookMs),
                     station.Published(1).constData());
        }

        // The service settings, changed with OK.
        CHECK(station.StartWait(1));
        CHECK(station.Do({"activate", stuck}));
        CHECK(station.Do({"menu", "Service Properties"}));
        CHECK(station.DoWhenUp({"set", "Service Settings", "nopicture.jpg", "edited.jpg"}));
        CHECK(station.Do({"click", "Service Settings", "OK"}));
        // The service reloads its settings and with them its control port.
        QVERIFY2(station.Faults({2}).isEmpty(), qPrintable(station.Faults({2})));
        station.Release();
        CHECK(station.LogOnAgain(1));
        ALIVE("service settings OK, after the wait");

        // The waiting output deleted: output 3 takes its number.
        CHECK(station.StartWait(1));
        CHECK(station.SelectOutput(1, 2));
        CHECK(station.Do({"menu", "Delete"}));
        CHECK(station.Answer("Yes"));
        DONE("the waiting output deleted");

        // An earlier output of the kind deleted while a later one waits.
        CHECK(station.StartWait(1));
        CHECK(station.SelectOutput(1, 1));
        CHECK(station.Do({"menu", "Delete"}));
        CHECK(station.Answer("Yes"));
        DONE("an earlier output deleted");

        // The waiting output edited with OK (the last step: an edited output
        // starts on its own time, which a later wait would have to allow for).
        const QString dialog = facts.word + " Output Properties";
        CHECK(station.StartWait(1));
        CHECK(station.SelectOutput(1, 1));
        CHECK(station.Do({"menu", "Edit"}));
        CHECK(station.DoWhenUp({"set", dialog, facts.oldText, facts.newText}));
        CHECK(station.Do({"click", dialog, "OK"}));
        DONE("the waiting output edited");

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        const QString settings = ServiceSettings(station.installation.ZntSettings(), 1);
        const QString kindSettings = ServiceSettings(settings, 1, facts.subkey);
        QVERIFY2(kindSettings.contains(facts.newText) && !kindSettings.contains(facts.oldText),
                 qPrintable(kindSettings));
        QVERIFY2(settings.contains("edited.jpg"), qPrintable(settings));
        // The deleted outputs are gone, the added one is there.
        const int http = kind == Http ? 2 : 1;
        const int own = kind == Http ? 2 : 1;
        QVERIFY2(OutputCount(settings, 1, facts.subkey) == own &&
                     OutputCount(settings, 1, "HTTPRequest") == http,
                 qPrintable(settings));
    }

    // Nothing waits on a nested event loop: a dialog opened during a wait
    // holds nobody but its caller, two changes during one send are both
    // stored as made, an item that came while the settings dialog was open
    // goes out after its OK, a travel flag and the item behind it keep their
    // order, and a removed service's open settings dialog writes nothing.
    void waitsHoldNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("trigger");
        QTest::newRow("HTTP") << int(Http) << int(Item);
        QTest::newRow("Serial, travel flag") << int(Serial) << int(TravelSet);
    }
    void waitsHoldNothing() {
        QFETCH(int, kind);
        QFETCH(int, trigger);
        const KindFacts facts = Facts(Kind(kind));
        const QString dialog = facts.word + " Output Properties";
        // A text of the output's dialog, and what three edits make of it.
        const bool serial = Kind(kind) == Serial;
        const QString old = serial ? "9600,n,8,1" : facts.oldText;
        const QStringList edits = serial ? QStringList{"19200,n,8,1", "38400,n,8,1", "57600,n,8,1"}
                                         : QStringList{"/edited", "/edited2", "/edited3"};
        WaitingStation station(Kind(kind), Trigger(trigger), 2);
        CHECK(station.Start());
        const QString stuck = station.Name(1);
        const auto stored = [&] { return ServiceSettings(station.installation.ZntSettings(), 1); };
        // The settings are written as the user's action ends; the driver
        // answers as soon as it has acted.
        const auto storedSoon = [&](const std::function<bool(const QString&)>& holds) {
            if (WaitUntil([&] { return holds(stored()); }, kLookMs))
                return true;
            qWarning("service 1's settings: %s", qPrintable(stored().replace("\r\n", " | ")));
            return false;
        };
        // Within the stuck run's peer limits and the next run's first kind.
        const auto publishes = [&](const QByteArray& item) {
            if (WaitUntil([&] { return station.Published(1) == "Now: " + item; }, 2 * kLookMs))
                return true;
            // The program's log is written whole once it has ended.
            const QByteArray shown = station.Published(1);
            station.znt.Stop();
            qWarning("service 1 shows \"%s\"; its log ends: %s", shown.constData(),
                     qPrintable(station.installation.ProgramLog("znt").right(6000).replace("\r\n",
                                                                                           " | ")));
            return false;
        };

        // A dialog open during a wait: the item sent meanwhile is published
        // while the dialog is still open, once the stuck run has given up.
        CHECK(station.StartWait(1));
        CHECK(station.SelectOutput(1, 2));
        CHECK(station.Do({"menu", "Edit"}));
        CHECK(station.DoWhenUp({"set", dialog, old, old}));
        station.Send(1, "SET_CURRENT_ITEM ItemName=BeneathDialog ItemType=7");
        QVERIFY(publishes("BeneathDialog"));
        QVERIFY(station.gui().HasWindow(dialog));
        CHECK(station.Do({"click", dialog, "Cancel"}));
        DONE("an item published beneath an open dialog");

        // Edit, then delete the same output, during one send.
        CHECK(station.StartWait(1));
        CHECK(station.SelectOutput(1, 2));
        CHECK(station.Do({"menu", "Edit"}));
        CHECK(station.DoWhenUp({"set", dialog, old, edits[0]}));
        CHECK(station.Do({"click", dialog, "OK"}));
        CHECK(station.SelectOutput(1, 2));
        CHECK(station.Do({"menu", "Delete"}));
        CHECK(station.Answer("Yes"));
        QVERIFY(storedSoon([&](const QString& now) {
            return OutputCount(now, 1, facts.subkey) == kKindOutputs - 1 &&
                   !ServiceSettings(now, 1, facts.subkey).contains(edits[0]);
        }));
        DONE("edit and delete during one send");

        // The settings' OK, then a delete, during one send.
        CHECK(station.StartWait(1));
        CHECK(station.Do({"activate", stuck}));
        CHECK(station.Do({"menu", "Service Properties"}));
        CHECK(station.DoWhenUp({"set", "Service Settings", "nopicture.jpg", "edited.jpg"}));
        CHECK(station.Do({"click", "Service Settings", "OK"}));
        CHECK(station.SelectOutput(1, 1));
        CHECK(station.Do({"menu", "Delete"}));
        CHECK(station.Answer("Yes"));
        QVERIFY(storedSoon([&](const QString& now) {
            return now.contains("edited.jpg") &&
                   OutputCount(now, 1, facts.subkey) == kKindOutputs - 2;
        }));
        station.Release();
        CHECK(station.LogOnAgain(1));
        ALIVE("settings OK and delete during one send");

        // Two edits of one output during one send: the second dialog shows
        // what the first stored.
        CHECK(station.StartWait(1));
        CHECK(station.SelectOutput(1, 1));
        CHECK(station.Do({"menu", "Edit"}));
        CHECK(station.DoWhenUp({"set", dialog, old, edits[1]}));
        CHECK(station.Do({"click", dialog, "OK"}));
        CHECK(station.SelectOutput(1, 1));
        CHECK(station.Do({"menu", "Edit"}));
        CHECK(station.DoWhenUp({"set", dialog, edits[1], edits[2]}));
        CHECK(station.Do({"click", dialog, "OK"}));
        QVERIFY(storedSoon([&](const QString& now) {
            return ServiceSettings(now, 1, facts.subkey).contains(edits[2]);
        }));
        DONE("two edits during one send");

        // The settings' OK, then an edit, during one send.
        CHECK(station.StartWait(1));
        CHECK(station.Do({"activate", stuck}));
        CHECK(station.Do({"menu", "Service Properties"}));
        CHECK(station.DoWhenUp({"set", "Service Settings", "edited.jpg", "again.jpg"}));
        CHECK(station.Do({"click", "Service Settings", "OK"}));
        CHECK(station.SelectOutput(1, 1));
        CHECK(station.Do({"menu", "Edit"}));
        CHECK(station.DoWhenUp({"set", dialog, edits[2], old}));
        CHECK(station.Do({"click", dialog, "OK"}));
        QVERIFY(storedSoon([&](const QString& now) {
            return now.contains("again.jpg") &&
                   !ServiceSettings(now, 1, facts.subkey).contains(edits[2]);
        }));
        station.Release();
        CHECK(station.LogOnAgain(1));
        ALIVE("settings OK and edit during one send");

        // An item that comes while the settings dialog is open goes out
        // after its OK.
        CHECK(station.Do({"activate", stuck}));
        CHECK(station.Do({"menu", "Service Properties"}));
        CHECK(station.DoWhenUp({"set", "Service Settings", "again.jpg", "third.jpg"}));
        station.Send(1, "SET_CURRENT_ITEM ItemName=DuringSettings ItemType=7");
        QTest::qWait(kQuietMs);
        CHECK(station.Do({"click", "Service Settings", "OK"}));
        QVERIFY(publishes("DuringSettings"));
        station.Release();
        CHECK(station.LogOnAgain(1));
        ALIVE("an item during the settings dialog");

        if (Kind(kind) == Serial) {
            // A travel-flag item and the item behind it in one write: the
            // later item is the current one, on the port as in the page.
            station.controller(1).SendRaw("SET_CURRENT_ITEM ItemName=TRAVEL ItemType=9\r\n"
                                          "SET_CURRENT_ITEM ItemName=SongB ItemType=7\r\n");
            QVERIFY(publishes("SongB"));
            const QByteArray lines = station.SerialUntilQuiet();
            QVERIFY2(lines.lastIndexOf("NP=SongB") > lines.lastIndexOf("NP=TRAVEL"),
                     lines.right(200).constData());
            ALIVE("a travel flag and the item behind it");
        }

        // Remove Service with the service's settings dialog open: the
        // dialog ends as Cancel, and nothing writes the service back.
        CHECK(station.Do({"activate", stuck}));
        CHECK(station.Do({"menu", "Service Properties"}));
        QVERIFY(WaitUntil([&] { return station.gui().HasWindow("Service Settings"); }));
        CHECK(station.RemoveService(1));
        QVERIFY(WaitUntil([&] { return !station.gui().HasWindow("Service Settings"); }));
        QVERIFY2(station.Faults({2}).isEmpty(), qPrintable(station.Faults({2})));

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        QVERIFY2(stored().isEmpty(), qPrintable(stored()));
    }

    // The service settings dialog minimised by the window system while a
    // run waits: the edit goes on. Restored and OK: the service reloads and
    // the edit holds after the end; a second Properties request brings back
    // what was typed; Remove Service ends a minimised one as Cancel, and
    // nothing writes the removed service back.
    void settingsDialogMinimised() {
        WaitingStation station(Http, Item, 3);
        CHECK(station.Start());
        const auto stored = [&](int service) {
            return ServiceSettings(station.installation.ZntSettings(), service);
        };
        const auto openSettings = [&](int service) {
            return station.Do({"activate", station.Name(service)}) &&
                   station.Do({"menu", "Service Properties"}) &&
                   WaitUntil([&] { return station.gui().HasWindow("Service Settings"); });
        };

        CHECK(station.StartWait(1));
        CHECK(openSettings(1));
        CHECK(station.Do({"minimize", "Service Settings"}));
        QVERIFY2(station.Faults({2}).isEmpty(), qPrintable(station.Faults({2})));
        CHECK(station.Do({"restore", "Service Settings"}));
        CHECK(station.Do({"set", "Service Settings", "nopicture.jpg", "edited.jpg"}));
        CHECK(station.Do({"click", "Service Settings", "OK"}));
        QVERIFY(WaitUntil([&] { return !station.gui().HasWindow("Service Settings"); }));
        station.Release();
        CHECK(station.LogOnAgain(1));
        ALIVE("minimised, restored and OK");

        // Typed, minimised, asked for again: the same dialog, as typed.
        CHECK(openSettings(1));
        CHECK(station.Do({"set", "Service Settings", "edited.jpg", "typed.jpg"}));
        CHECK(station.Do({"minimize", "Service Settings"}));
        CHECK(station.Do({"activate", station.Name(1)}));
        CHECK(station.Do({"menu", "Service Properties"}));
        CHECK(station.DoWhenUp({"set", "Service Settings", "typed.jpg", "typed.jpg"}));
        CHECK(station.Do({"click", "Service Settings", "Cancel"}));
        QVERIFY(WaitUntil([&] { return !station.gui().HasWindow("Service Settings"); }));
        ALIVE("a second request with the dialog minimised");

        CHECK(station.StartWait(3));
        CHECK(openSettings(3));
        CHECK(station.Do({"set", "Service Settings", "nopicture.jpg", "removed.jpg"}));
        CHECK(station.Do({"minimize", "Service Settings"}));
        CHECK(station.RemoveService(3));
        QVERIFY(WaitUntil([&] { return !station.gui().HasWindow("Service Settings"); }, kLookMs));
        station.Release();
        ALIVE("Remove Service with the dialog minimised");

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        QVERIFY2(stored(1).contains("edited.jpg") && !stored(1).contains("typed.jpg"),
                 qPrintable(stored(1)));
        QVERIFY2(stored(3).isEmpty(), qPrintable(stored(3)));
    }

    // SIGTERM while an HTTP output waits on a silent peer, with a second item
    // waiting in that output's line and a second HTTP output beside it whose
    // blank password raised its one box (shown without waiting for anyone):
    // znt ends at once with status 0 and its settings stored, and the work
    // waiting in the line never starts (no second connection).
    void endBeforeABox() {
        StallingPeer silent(QByteArray(), {});
        QVERIFY(silent.Listen());
        QTcpServer second;
        int connections = 0;
        QObject::connect(&second, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = second.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        QVERIFY(second.listen(QHostAddress::LocalHost, FreeShortPort()));
        Station station;
        station.Seed([&](clsZNTService& service) {
            service.AddHTTPOutput(HttpOutputFor(silent.Port()));
            auto blank = HttpOutputFor(second.serverPort());
            blank->bAuthentication = true;
            blank->mstrUsername = "dj";
            blank->mstrPassword.clear();
            service.AddHTTPOutput(blank);
        });
        Gui gui(station.installation.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({"/DEBUG"}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Held ItemType=7"));
        QVERIFY(WaitUntil([&] { return silent.Open() > 0; }, kLookMs));
        // The output beside it is not held: it has gone to its server.
        QVERIFY(WaitUntil([&] { return connections > 0; }, kLookMs));
        const int besideConnections = connections;
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Waiting ItemType=7"));
        QVERIFY(WaitUntil([&] { return connections > besideConnections; }, kLookMs));
        QElapsedTimer ending;
        ending.start();
        station.znt.Process().Terminate();
        const bool ended = station.znt.Process().WaitForEnd(5000);
        const qint64 took = ending.elapsed();
        qInfo("ended %lld ms after SIGTERM", took);
        QVERIFY2(ended, qPrintable(station.znt.Output().right(3000) + "\nits log ends: " +
                                   station.installation.ProgramLog("znt").right(3000)));
        QVERIFY2(!station.znt.Output().contains("AddressSanitizer") &&
                     !station.znt.Output().contains("runtime error:"),
                 qPrintable(station.znt.Output()));
        // A connection made meanwhile waits in the listener's queue.
        QTest::qWait(300);
        QCOMPARE(silent.Taken(), 1);
        // The full updates advanced the server index, which only the end stores.
        const QString settings = ServiceSettings(station.installation.ZntSettings(), 1);
        QVERIFY2(settings.contains("\"LastUpdateOnServerIndex\"=\"2\""), qPrintable(settings));
        QCOMPARE(OutputCount(settings, 1, "HTTPRequest"), 2);
    }

    // Remove Service while the service's run waits: the last service (its
    // window goes), then one that is not the last (its window stays, not
    // enabled).
    void removeDuringWait_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("trigger");
        AddKindRows(Item);
        QTest::newRow("Serial, travel flag set") << int(Serial) << int(TravelSet);
        QTest::newRow("Serial, travel flag cleared") << int(Serial) << int(TravelClear);
    }
    void removeDuringWait() {
        QFETCH(int, kind);
        QFETCH(int, trigger);
        WaitingStation station(Kind(kind), Trigger(trigger), 3);
        CHECK(station.Start());

        CHECK(station.StartWait(3));
        CHECK(station.RemoveService(3));
        QTest::qWait(300);
        DONE("the last service removed");

        CHECK(station.StartWait(1));
        CHECK(station.RemoveService(1));
        QTest::qWait(300);
        const QString faults = station.Faults({2});
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        station.Release();
        QVERIFY2(station.Faults({2}).isEmpty(), qPrintable(station.Faults({2})));

        QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output()));
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        const QString settings = station.installation.ZntSettings();
        QVERIFY2(ServiceSettings(settings, 1).isEmpty() && ServiceSettings(settings, 3).isEmpty(),
                 qPrintable(settings));
        QVERIFY2(ServiceSettings(settings, 2).contains(station.Name(2)), qPrintable(settings));
    }

    // The program asked to end while a run waits: by Exit, or by SIGTERM
    // (also with an output's or the service's settings dialog open that
    // the user opened during the wait). It ends by itself once the wait is
    // over, exit status 0, the settings as they were.
    void endDuringWait_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("ending");
        const struct {
            const char* name;
            Ending ending;
        } endings[] = {{"Exit", ExitMenu},
                       {"SIGTERM", Sigterm},
                       {"SIGTERM, output dialog open", SigtermEditOpen},
                       {"SIGTERM, settings dialog open", SigtermSettingsOpen}};
        const struct {
            const char* name;
            Kind kind;
        } kinds[] = {{"Web, FTP before the greeting", WebBeforeGreeting},
                     {"Web, FTP after log-on", WebAfterLogOn},
                     {"HTTP", Http},
                     {"ShoutCast", ShoutCast},
                     {"DAB", Dab},
                     {"Serial", Serial}};
        for (const auto& kind : kinds) {
            for (const auto& ending : endings)
                QTest::addRow("%s, %s", kind.name, ending.name)
                    << int(kind.kind) << int(Item) << int(ending.ending);
        }
        for (const auto& ending : {endings[0], endings[1]}) {
            QTest::addRow("ShoutCast pre-cue, %s", ending.name)
                << int(ShoutCast) << int(PreCue) << int(ending.ending);
            QTest::addRow("Serial travel flag set, %s", ending.name)
                << int(Serial) << int(TravelSet) << int(ending.ending);
            QTest::addRow("Serial travel flag cleared, %s", ending.name)
                << int(Serial) << int(TravelClear) << int(ending.ending);
        }
    }
    void endDuringWait() {
        QFETCH(int, kind);
        QFETCH(int, trigger);
        QFETCH(int, ending);
        const KindFacts facts = Facts(Kind(kind));
        WaitingStation station(Kind(kind), Trigger(trigger), 2);
        CHECK(station.Start());
        const QString before = station.installation.ZntSettings();
        CHECK(station.StartWait(1));

        switch (Ending(ending)) {
        case ExitMenu:
            CHECK(station.Do({"menu", "Exit"}));
            CHECK(station.Answer("Yes"));
            // "... cannot be closed until it has finished updating ...":
            // close when it has.
            CHECK(station.Answer("Yes"));
            break;
        case Sigterm:
            station.znt.Process().Terminate();
            break;
        case SigtermEditOpen:
            CHECK(station.SelectOutput(1, 2));
            CHECK(station.Do({"menu", "Edit"}));
            QVERIFY(WaitUntil(
                [&] { return station.gui().HasWindow(facts.word + " Output Properties"); }));
            station.znt.Process().Terminate();
            break;
        case SigtermSettingsOpen:
            CHECK(station.Do({"activate", station.Name(1)}));
            CHECK(station.Do({"menu", "Service Properties"}));
            QVERIFY(WaitUntil([&] { return station.gui().HasWindow("Service Settings"); }));
            station.znt.Process().Terminate();
            break;
        }
        QTest::qWait(300);
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        station.Release();
        QVERIFY2(station.znt.Process().WaitForEnd(kEndMs), qPrintable(station.znt.Output()));
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        const QString after = station.installation.ZntSettings();
        QCOMPARE(OutputCount(after, 1, facts.subkey), kKindOutputs);
        QCOMPARE(ServiceSettings(after, 2), ServiceSettings(before, 2));
    }

    // Exit while runs wait on Web outputs whose FTP server stalls after
    // log-on, answered after the runs ended (the server lets go while the
    // question is up), or with the services changed while the close waits:
    // znt ends by itself, status 0, once the questions are answered and the
    // runs asked before them are over; a second Exit answered No withdraws
    // the close, and znt keeps running and publishing.
    void exitWhateverTheOrder_data() {
        QTest::addColumn<int>("order");
        QTest::newRow("Yes after the run ended") << int(YesAfterTheRunEnded);
        QTest::newRow("two services, both runs ended during the second question, Yes")
            << int(BothEndedDuringTheSecondQuestionYes);
        QTest::newRow("two services, both runs ended during the second question, No")
            << int(BothEndedDuringTheSecondQuestionNo);
        QTest::newRow("the service waited for removed") << int(WaitedForServiceRemoved);
        QTest::newRow("a service added meanwhile") << int(ServiceAddedMeanwhile);
        QTest::newRow("a second Exit answered No after the run ended")
            << int(SecondExitNoAfterTheRunEnded);
        QTest::newRow("a second Exit answered No during the run") << int(SecondExitNoDuringTheRun);
    }
    void exitWhateverTheOrder() {
        QFETCH(int, order);
        const auto exit = ExitOrder(order);
        const bool bothEnd = exit == BothEndedDuringTheSecondQuestionYes ||
                             exit == BothEndedDuringTheSecondQuestionNo;
        const bool staysOpen =
            exit == SecondExitNoAfterTheRunEnded || exit == SecondExitNoDuringTheRun;
        // Service 3, stuck too, runs from the start, or is added by the case.
        const bool third = bothEnd || exit == WaitedForServiceRemoved;
        const int services = third || exit == ServiceAddedMeanwhile ? 3 : 2;
        WaitingStation station(WebAfterLogOn, Item, services, third ? 3 : 2);
        CHECK(station.Start());
        CHECK(station.StartWait(exit == WaitedForServiceRemoved ? 3 : 1));
        if (bothEnd)
            CHECK(station.StartWait(3));

        CHECK(station.Do({"menu", "Exit"}));
        CHECK(station.BoxUp(kQuitQuestion) && station.Answer("Yes"));
        CHECK(station.BoxUp(kWaitQuestion));
        switch (exit) {
        case YesAfterTheRunEnded:
            station.Release();
            CHECK(station.Answer("Yes"));
            break;
        case BothEndedDuringTheSecondQuestionYes:
        case BothEndedDuringTheSecondQuestionNo:
            CHECK(station.Answer("Yes"));
            CHECK(station.BoxUp(kWaitQuestion));
            station.Release();
            CHECK(station.Answer(exit == BothEndedDuringTheSecondQuestionYes ? "Yes" : "No"));
            break;
        case WaitedForServiceRemoved:
            CHECK(station.Answer("Yes"));
            CHECK(station.RemoveService(3));
            break;
        case ServiceAddedMeanwhile:
            // Service 3's settings are stored: Add Service opens it.
            CHECK(station.Answer("Yes"));
            CHECK(station.Do({"menu", "Add Service"}));
            CHECK(station.DoWhenUp({"click", "Service Settings", "Cancel"}));
            CHECK(station.LogOnAgain(3));
            station.Send(3, "SET_CURRENT_ITEM ItemName=Late ItemType=7");
            QTest::qWait(kQuietMs);
            station.Release();
            break;
        case SecondExitNoAfterTheRunEnded:
        case SecondExitNoDuringTheRun:
            CHECK(station.Answer("Yes"));
            CHECK(station.Do({"menu", "Exit"}));
            CHECK(station.BoxUp(kQuitQuestion));
            if (exit == SecondExitNoAfterTheRunEnded)
                station.Release();
            CHECK(station.Answer("No"));
            station.Release();
            break;
        }

        if (staysOpen) {
            // A close would have come by now.
            QTest::qWait(1000);
            ALIVE("after No");
            station.Send(1, "SET_CURRENT_ITEM ItemName=Again ItemType=7");
            QVERIFY2(WaitUntil([&] { return station.Published(1) == "Now: Again"; }, kLookMs),
                     station.Published(1).constData());
            QVERIFY2(station.znt.Stop(), qPrintable(station.znt.Output().right(3000)));
        } else {
            QVERIFY2(station.znt.Process().WaitForEnd(kEndMs),
                     qPrintable(station.znt.Output().right(3000)));
        }
        QVERIFY2(station.SanitizerReport().isEmpty(), qPrintable(station.SanitizerReport()));
        const QString settings = station.installation.ZntSettings();
        if (exit == WaitedForServiceRemoved)
            QVERIFY2(ServiceSettings(settings, 3).isEmpty(), qPrintable(settings));
        // The added service started no run: its File output, before the
        // stalling kind, never had the item.
        if (exit == ServiceAddedMeanwhile)
            QVERIFY2(station.Published(3) != "Now: Late", station.Published(3).constData());
    }
};

QTEST_GUILESS_MAIN(WaitActionsTest)
#include "tst_waitactions.moc"
