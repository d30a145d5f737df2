#include "DabTestSupport.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "FtpTestServer.h"
#include "HttpTestServer.h"
#include "RevivingPeer.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace e2e;

namespace {

enum PeerKind { FtpBeforeGreeting, FtpAfterLogOn, Http, ShoutCast, Dab };

// The hold a dead peer may put on its own service's run, with some room
// over the outputs' own bounds for a loaded machine.
constexpr int kHoldLimitMs = 25000;
// How long the dead peer must stay without open connections before the
// run counts as over (a second connection would show within it).
constexpr int kSettleMs = 1500;
// What a station must see while one peer is silent.
constexpr int kAnswerLimitMs = 1000;
// Bound on one probe, so that a frozen program fails the test, not hangs it.
constexpr int kProbeLimitMs = 10000;

const QString kDabService = QStringLiteral("RadioDAB");
const QString kDabPassword = QStringLiteral("dab-pw");

// The live server of one kind, where the dead peer's port leads once it
// comes back, and the output of service 1 that talks to it.
class LivePeer {
public:
    LivePeer(PeerKind kind, Installation& installation) : m_kind(kind) {
        if (kind == FtpBeforeGreeting || kind == FtpAfterLogOn)
            m_ftp = std::make_unique<FtpTestServer>(installation.Path("ftproot"),
                                                    installation.Path("ftp.log"));
        else if (kind == Dab)
            m_dab = std::make_unique<DabTest::ServerThread>(kDabService, kDabPassword);
        else
            m_http = std::make_unique<HttpTestServer>(installation.Path("http"));
        m_template = installation.Path("web.tpl");
    }

    bool Start() {
        if (m_ftp)
            return m_ftp->start() && WriteFile(m_template, "Now: <ZNT_NOW_ITEMNAME>\n");
        if (m_http)
            return m_http->start();
        return m_dab->port() != 0;
    }

    quint16 Port() const {
        if (m_ftp)
            return m_ftp->port();
        if (m_http)
            return m_http->port();
        return quint16(m_dab->port());
    }

    // Whether `text` arrived at this server.
    bool Received(const QByteArray& text) const {
        if (m_ftp)
            return ReadFile(m_ftp->root() + "/now.txt").contains(text);
        if (m_dab)
            return m_dab->texts().join('\n').contains(QString::fromLatin1(text));
        for (const HttpTestServer::Request& request : m_http->requests()) {
            if (request.requestLine.contains(text))
                return true;
        }
        return false;
    }

    // The output of the kind, pointed at `port` on 127.0.0.1.
    void AddOutput(clsZNTService& service, quint16 port) const {
        switch (m_kind) {
        case FtpBeforeGreeting:
        case FtpAfterLogOn:
            service.AddWebOutput(
                WebOutputFor(port, m_ftp->user(), m_ftp->password(), m_template, "now.txt"));
            break;
        case Http:
            service.AddHTTPOutput(HttpOutputFor(port));
            break;
        case ShoutCast:
            service.AddEncoderOutput(ShoutCastOutputFor(port, "source-pw", "<ZNT_NOW_ITEMNAME>"));
            break;
        case Dab:
            service.AddDABOutput(DabOutputFor(port, kDabService, kDabPassword));
            break;
        }
    }

private:
    PeerKind m_kind;
    QString m_template;
    std::unique_ptr<FtpTestServer> m_ftp;
    std::unique_ptr<HttpTestServer> m_http;
    std::unique_ptr<DabTest::ServerThread> m_dab;
};

// A dead FTP server that logs on and then never answers again; the other
// kinds accept and never say anything.
std::unique_ptr<RevivingPeer> DeadPeer(PeerKind kind) {
    if (kind == FtpAfterLogOn)
        return std::make_unique<RevivingPeer>("220 Ready",
                                              QList<QByteArray>{"331 Password?", "230 Welcome"});
    return std::make_unique<RevivingPeer>();
}

bool ListenOnShortPort(RevivingPeer& peer) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreeShortPort();
        if (port != 0 && peer.listen(port))
            return true;
    }
    return false;
}

// Sends `message` and gives how long it took until `arrived` held; -1 when
// it never did within the probe's bound.
qint64 AnswerTime(Controller& controller, const QByteArray& message,
                  const std::function<bool()>& arrived) {
    QElapsedTimer clock;
    clock.start();
    if (!controller.Send(message) || !WaitUntil(arrived, kProbeLimitMs))
        return -1;
    return clock.elapsed();
}

int VersionReplies(Controller& controller) {
    return int(controller.Lines().filter(QRegularExpression("^VERSION ")).size());
}

// A second client on a control port, beside the controller, that asks for
// the version and times the answer.
class VersionQuery {
public:
    bool Connect(int controlNumber) {
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(6900 + controlNumber));
        return m_socket.waitForConnected(kProbeLimitMs);
    }
    // How long the answer took; -1 when none came within the probe's bound.
    qint64 AnswerTime() {
        QElapsedTimer clock;
        clock.start();
        m_received.clear();
        m_socket.write("VERSION?\r");
        m_socket.flush();
        const bool answered = WaitUntil(
            [&] {
                m_received += m_socket.readAll();
                return m_received.contains("VERSION ") && m_received.endsWith('\r');
            },
            kProbeLimitMs);
        return answered ? clock.elapsed() : -1;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace

// One service's peer accepts and never answers: while its run waits, the
// built znt keeps answering on that service's control port and another
// service keeps publishing; the wait ends by itself, and once the peer is
// back the output publishes again on the next update.
class DeadPeerTest : public QObject {
    Q_OBJECT

private slots:
    void otherServicesCarryOn_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("FTP before the greeting") << int(FtpBeforeGreeting);
        QTest::newRow("FTP after log-on") << int(FtpAfterLogOn);
        QTest::newRow("HTTP") << int(Http);
        QTest::newRow("ShoutCast") << int(ShoutCast);
        QTest::newRow("DAB") << int(Dab);
    }

    void otherServicesCarryOn() {
        QFETCH(int, kind);
        Installation installation;
        LivePeer live(PeerKind(kind), installation);
        QVERIFY(live.Start());
        const std::unique_ptr<RevivingPeer> dead = DeadPeer(PeerKind(kind));
        QVERIFY(ListenOnShortPort(*dead));
        ControlNumbers numbers(2);
        QCOMPARE(numbers.Count(), 2);

        const int tag = QRandomGenerator::global()->bounded(1000000);
        const QString stuckName = QString("E2E Stuck %1").arg(tag);
        const QString otherName = QString("E2E Other %1").arg(tag);
        const QString page = installation.Path("other.tpl");
        const QString published = installation.Path("other.txt");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>"));
        const auto seed = [&](qint16 number, const QString& name, int controlNumber,
                              const std::function<void(clsZNTService&)>& outputs) {
            installation.SeedService(number, [&](clsZNTService& service) {
                service.ServiceName = name;
                service.InfoSourceType = 0;
                service.CastrelTCPControlPort = qint16(controlNumber);
                service.InstantUpdate = true;
                outputs(service);
            });
        };
        seed(1, stuckName, numbers.At(0),
             [&](clsZNTService& service) { live.AddOutput(service, dead->port()); });
        seed(2, otherName, numbers.At(1), [&](clsZNTService& service) {
            service.AddFileOutput(FileOutputFor(page, published));
        });

        Znt znt(installation);
        QVERIFY(znt.Start());
        Controller stuck;
        Controller other;
        QVERIFY2(stuck.LogOn(numbers.At(0), "Castrel", stuckName),
                 qPrintable(stuck.Error() + "\n" + znt.Output()));
        QVERIFY2(other.LogOn(numbers.At(1), "Castrel", otherName),
                 qPrintable(other.Error() + "\n" + znt.Output()));

        VersionQuery query;
        QVERIFY(query.Connect(numbers.At(0)));

        QElapsedTimer held;
        held.start();
        QVERIFY(stuck.Send("SET_CURRENT_ITEM ItemName=Stuck ItemType=7"));
        QVERIFY(WaitUntil([&] { return dead->deadConnections() > 0; }, kProbeLimitMs));
        // The controller's own connection asks too; its answer is timed on
        // the way, without holding the probes up.
        const qint64 askedAt = held.elapsed();
        QVERIFY(stuck.Send("VERSION?"));
        qint64 controllerAnswer = -1;

        // Probe both until the dead peer has had no open connection for a
        // while: the run that talked to it is over.
        qint64 heldMs = -1;
        qint64 longestUpdate = 0;
        qint64 longestAnswer = 0;
        int probes = 0;
        QElapsedTimer quiet;
        while (held.elapsed() < kHoldLimitMs + kSettleMs) {
            if (dead->deadConnectionsOpen() > 0) {
                quiet.invalidate();
            } else if (!quiet.isValid()) {
                heldMs = held.elapsed();
                quiet.start();
            } else if (quiet.elapsed() > kSettleMs) {
                break;
            }
            ++probes;
            const QByteArray item = "Other" + QByteArray::number(probes);
            const qint64 update =
                AnswerTime(other, "SET_CURRENT_ITEM ItemName=" + item + " ItemType=7",
                           [&] { return ReadFile(published) == "Now: " + item; });
            const qint64 answer = query.AnswerTime();
            if (controllerAnswer < 0 && VersionReplies(stuck) > 0)
                controllerAnswer = held.elapsed() - askedAt;
            QVERIFY2(update >= 0, "the other service stopped publishing");
            QVERIFY2(answer >= 0, "the control port stopped answering");
            longestUpdate = qMax(longestUpdate, update);
            longestAnswer = qMax(longestAnswer, answer);
        }
        if (controllerAnswer < 0 && WaitUntil([&] { return VersionReplies(stuck) > 0; }))
            controllerAnswer = held.elapsed() - askedAt;
        qInfo("%s: run held %lld ms; over %d probes the longest control-port answer took "
              "%lld ms, the longest other-service file update %lld ms; the controller's own "
              "query was answered after %lld ms",
              QTest::currentDataTag(), heldMs, probes, longestAnswer, longestUpdate,
              controllerAnswer);
        QVERIFY2(quiet.isValid() && heldMs <= kHoldLimitMs,
                 qPrintable(QString("still held after %1 ms").arg(held.elapsed())));
        QVERIFY2(longestAnswer < kAnswerLimitMs, qPrintable(QString::number(longestAnswer)));
        QVERIFY2(longestUpdate < kAnswerLimitMs, qPrintable(QString::number(longestUpdate)));
        // Sent right behind the line that started the run, often in the same
        // packet: answered during the run all the same.
        QVERIFY2(controllerAnswer >= 0 && controllerAnswer < kAnswerLimitMs,
                 qPrintable(QString::number(controllerAnswer)));

        // Back on the same port: the next update gets through.
        dead->revive(live.Port());
        QVERIFY(stuck.Send("SET_CURRENT_ITEM ItemName=Recovered ItemType=7"));
        QVERIFY2(WaitUntil([&] { return live.Received("Recovered"); }),
                 qPrintable(installation.ProgramLog("znt")));
        QVERIFY(znt.Stop());
    }
};

QTEST_GUILESS_MAIN(DeadPeerTest)
#include "tst_deadpeer.moc"
