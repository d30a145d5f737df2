// What a peer may send the server: garbage, unfinished lines, a line far too
// long, and a flood of commands from five clients that read their replies
// slowly. The server answers correctly and holds a bounded amount of data,
// and one controller flooding it does not keep the others waiting.

#include "SteerlinkTestKit.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace steerlink;
using testkit::RawClient;

namespace {

const QByteArray kVersionReply = "VERSION 2.5.31\r";

// Everything the server may hold for five connections: per connection a
// backlog of replies, a line buffer and the socket's read buffer.
constexpr qint64 kBufferedBytesBound = 2 * 1024 * 1024;

// The largest amount the server held, looked at whenever it received data.
struct BufferWatch {
    qint64 largest = 0;
    explicit BufferWatch(NetworkControlServer& server) {
        QObject::connect(&server, &NetworkControlServer::RawNetworkMessage, &server,
                         [this, &server] { largest = std::max(largest, server.bufferedBytes()); });
    }
};

QByteArray replyTo(NetworkControlServer& server, const QByteArray& sent) {
    RawClient probe;
    if (!probe.connectTo(quint16(server.ListenPort())))
        return "not connected";
    probe.send(sent + "VERSION?\r");
    probe.waitForBytes(kVersionReply.size());
    QTest::qWait(50);
    return probe.received;
}

// A controller on a thread of its own that logs on and then sends about
// 2,000 lines a second for `seconds`, dropping what the server will not take.
class FloodingController {
public:
    FloodingController(quint16 port, int seconds)
        : m_thread([this, port, seconds] { run(port, seconds); }) {}
    ~FloodingController() { m_thread.join(); }

    bool running() const { return !m_done; }
    int linesSent() const { return m_sent; }

private:
    void run(quint16 port, int seconds) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const QByteArray logon = "NET_CONTROL_LOGON flooder 0,0\r";
            ::send(fd, logon.constData(), size_t(logon.size()), MSG_NOSIGNAL);
            const QByteArray batch = QByteArray("SET_NEXT_ITEM Title=Flood\r").repeated(20);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < seconds * 1000) {
                if (::send(fd, batch.constData(), size_t(batch.size()),
                           MSG_NOSIGNAL | MSG_DONTWAIT) == batch.size())
                    m_sent += 20;
                ::usleep(10000);
            }
        }
        if (fd >= 0)
            ::close(fd);
        m_done = true;
    }

    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};

} // namespace

class TestSteerlinkRobustness : public QObject {
    Q_OBJECT

private slots:
    void garbageGetsNoReply_data();
    void garbageGetsNoReply();
    void unfinishedLineWaitsForItsTerminator();
    void longListLineArrivesWhole();
    void lineOverTheCapClosesThatConnectionOnly();
    void linesBeforeALineOverTheCapAreHandled();
    void fiveClientsFloodingAreAnsweredWithBoundedBuffers();
    void floodingControllerLeavesOthersServed();
    void linesBehindAWaitingLineAreAnswered();
};

void TestSteerlinkRobustness::garbageGetsNoReply_data() {
    QTest::addColumn<QByteArray>("garbage");
    QByteArray everyByte;
    for (int byte = 255; byte >= 0; --byte) {
        if (byte != '\r')
            everyByte += char(byte);
    }
    QTest::newRow("every byte") << everyByte + "\r";
    QTest::newRow("zero bytes") << QByteArray(100, '\0') + "\r";
    QTest::newRow("blanks only") << QByteArray("     \r");
    QTest::newRow("logon with binary fields") << QByteArray("NET_CONTROL_\xff\r");
    QTest::newRow("line feeds only") << QByteArray("\n\n\n\n");
}

void TestSteerlinkRobustness::garbageGetsNoReply() {
    QFETCH(QByteArray, garbage);
    NetworkControlServer server;
    QVERIFY(testkit::listen(server) != 0);
    QCOMPARE(replyTo(server, garbage), kVersionReply);
    QCOMPARE(server.NetworkController(), QString());
}

void TestSteerlinkRobustness::unfinishedLineWaitsForItsTerminator() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    int chunks = 0;
    connect(&server, &NetworkControlServer::RawNetworkMessage, this, [&chunks] { ++chunks; });
    RawClient client;
    QVERIFY(client.connectTo(port));
    client.send("VERSION?");
    QVERIFY(QTest::qWaitFor([&] { return chunks == 1; }, testkit::kWaitMs));
    client.send("\r");
    QVERIFY2(client.expect(kVersionReply), client.received.constData());
}

// A playout's current-items list with notes is one line of some 70 KB.
void TestSteerlinkRobustness::longListLineArrivesWhole() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    QStringList lines;
    connect(&server, &NetworkControlServer::MessageFromController, this,
            [&lines](const QString& line) { lines << line; });
    RawClient client;
    QVERIFY(client.connectTo(port));
    client.send("NET_CONTROL_LOGON castrel 0,0\r");
    QVERIFY(client.expect("NET_CONTROL_START\r"));

    QByteArray line = "SET LOG CURRENTITEMS";
    for (int i = 0; line.size() < 72 * 1000; ++i)
        line +=
            ",ItemName=Item" + QByteArray::number(i) + " Notes=\"" + QByteArray(1400, 'n') + '"';
    client.send(line + "\rVERSION?\r");
    QVERIFY(client.expect(kVersionReply));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().toLatin1(), line);
}

void TestSteerlinkRobustness::lineOverTheCapClosesThatConnectionOnly() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    BufferWatch watch(server);
    QStringList ended;
    connect(&server, &NetworkControlServer::NetworkControlEnded, this,
            [&ended](const QString& name) { ended << name; });

    RawClient flooder;
    QVERIFY(flooder.connectTo(port));
    flooder.send("NET_CONTROL_LOGON flood 0,0\r");
    QVERIFY(flooder.expect("NET_CONTROL_START\r"));
    RawClient other;
    QVERIFY(other.connectTo(port));

    flooder.send(QByteArray(NetworkControlServer::kMaxLineLength + 64 * 1024, 'A') + "\r");
    QVERIFY(flooder.waitForPeerClose());
    QVERIFY(other.expect("NET_CONTROL_AVAILABLE\r"));
    QCOMPARE(ended, QStringList{"FLOOD"});
    // The line buffer stops at the cap plus what one read brings.
    const qint64 bound = NetworkControlServer::kMaxLineLength + 256 * 1024;
    QVERIFY2(watch.largest < bound, QByteArray::number(watch.largest));

    other.send("VERSION?\r");
    QVERIFY(other.expect(kVersionReply));
}

// The lines that came before a line over the cap are handled before the
// connection ends.
void TestSteerlinkRobustness::linesBeforeALineOverTheCapAreHandled() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    QStringList lines;
    connect(&server, &NetworkControlServer::MessageFromController, this,
            [&lines](const QString& line) { lines << line; });
    RawClient controller;
    QVERIFY(controller.connectTo(port));
    controller.send("NET_CONTROL_LOGON castrel 0,0\r");
    QVERIFY(controller.expect("NET_CONTROL_START\r"));

    controller.send("SET_CURRENT_ITEM CartNumber=1\rSET_NEXT_ITEM CartNumber=2\r" +
                    QByteArray(NetworkControlServer::kMaxLineLength + 64 * 1024, 'A') +
                    "\rSET_LATER_ITEM\r");
    QVERIFY(controller.waitForPeerClose());
    QCOMPARE(lines, (QStringList{"SET_CURRENT_ITEM CartNumber=1", "SET_NEXT_ITEM CartNumber=2"}));
}

void TestSteerlinkRobustness::fiveClientsFloodingAreAnsweredWithBoundedBuffers() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    BufferWatch watch(server);

    // Mostly help requests, whose replies are far larger than the requests.
    const QByteArray cycle = "HELP\r\nVERSION?\rhelp\rsome words \x01\xff\rHelp\rLIST GAMES\r"
                             "HELP\rNET_CONTROL?\rHELP\rHELP\r";
    constexpr int kLinesPerCycle = 10;
    constexpr int kLinesPerClient = 10000;
    QByteArray cycleReply;
    {
        RawClient probe;
        QVERIFY(probe.connectTo(port));
        probe.send(cycle + "VERSION?\r");
        QVERIFY(QTest::qWaitFor([&] { return probe.received.endsWith("\r" + kVersionReply); },
                                testkit::kWaitMs));
        cycleReply = probe.received.chopped(kVersionReply.size());
    }
    QVERIFY(QTest::qWaitFor([&] { return server.bufferedBytes() == 0; }, testkit::kWaitMs));

    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < NetworkControlServer::kConnectionSlots; ++i) {
        clients.push_back(std::make_unique<RawClient>());
        RawClient& client = *clients.back();
        client.socket.setReadBufferSize(64 * 1024);
        QVERIFY(client.connectTo(port));
        client.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16384);
        client.setReading(false);
        client.send(cycle.repeated(kLinesPerClient / kLinesPerCycle));
    }
    QTest::qWait(1000); // replies pile up while nobody reads

    for (auto& client : clients)
        client->setReading(true);
    const QByteArray expected = cycleReply.repeated(kLinesPerClient / kLinesPerCycle);
    for (auto& client : clients) {
        QVERIFY(QTest::qWaitFor([&] { return client->received.size() >= expected.size(); }, 60000));
        QVERIFY(client->received == expected);
    }
    QVERIFY2(watch.largest < kBufferedBytesBound, QByteArray::number(watch.largest));
}

// While one controller floods the server with lines that each cost the host
// some work, another client's VERSION? is still answered: the server hands
// the flood over a few lines at a time and lets the event loop turn between.
void TestSteerlinkRobustness::floodingControllerLeavesOthersServed() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    QVERIFY(port != 0);
    int handled = 0;
    QObject::connect(&server, &NetworkControlServer::MessageFromController, &server, [&handled] {
        ++handled;
        QElapsedTimer busy; // the host's work on an item message
        busy.start();
        while (busy.nsecsElapsed() < 400000) {
        }
    });
    RawClient other;
    QVERIFY(other.connectTo(port));

    qint64 longestMs = 0;
    int answered = 0;
    {
        FloodingController flood(port, 4);
        QVERIFY(QTest::qWaitFor([&] { return handled > 0; }, testkit::kWaitMs));
        while (flood.running()) {
            QElapsedTimer waited;
            waited.start();
            other.send("VERSION?\r");
            // The flood's end may also announce that control is free.
            QVERIFY(QTest::qWaitFor([&] { return other.received.contains(kVersionReply); },
                                    testkit::kWaitMs));
            other.received.clear();
            longestMs = std::max(longestMs, waited.elapsed());
            ++answered;
            QTest::qWait(50);
        }
    }
    qInfo("VERSION? answered %d times during the flood; longest reply %lld ms; %d flood lines "
          "handled",
          answered, longestMs, handled);
    QVERIFY(answered > 0);
}

// The host handles a controller's item message with a wait that lets events
// run (an output run whose peer is silent). The lines the controller sent
// right behind it, in the same packet, are answered during that wait.
void TestSteerlinkRobustness::linesBehindAWaitingLineAreAnswered() {
    NetworkControlServer server;
    const quint16 port = testkit::listen(server);
    QVERIFY(port != 0);
    RawClient controller;
    int runs = 0;
    bool answeredDuringTheRun = false;
    QObject::connect(&server, &NetworkControlServer::MessageFromController, &server,
                     [&](const QString& text) {
                         if (!text.startsWith(QLatin1String("SET_CURRENT_ITEM")))
                             return;
                         ++runs;
                         answeredDuringTheRun = QTest::qWaitFor(
                             [&] { return controller.received.contains(kVersionReply); }, 3000);
                     });
    QVERIFY(controller.connectTo(port));
    controller.send("NET_CONTROL_LOGON castrel 0,0\r");
    QVERIFY(controller.expect("NET_CONTROL_START\r"));

    controller.send("SET_CURRENT_ITEM ItemName=Stuck\rVERSION?\r");
    QVERIFY(
        QTest::qWaitFor([&] { return runs == 1 && controller.received.contains(kVersionReply); },
                        testkit::kWaitMs));
    QVERIFY2(answeredDuringTheRun, "the VERSION? behind the run waited for the run's end");
}

QTEST_GUILESS_MAIN(TestSteerlinkRobustness)
#include "tst_steerlink_robustness.moc"
