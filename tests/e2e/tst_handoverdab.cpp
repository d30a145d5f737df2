#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using namespace e2e;

namespace {

// How long the link holds each line from the DAB server to znt: a log-on
// (two answers) takes about 5 s, a text's answer 2.4 s.
constexpr int kAnswerDelayMs = 2400;
// When the change comes after item B while B's answer is on its way.
constexpr int kInFlightChangeMs = 600;
// How long the output started in the old one's place may take to log on
// through the slow link, and then how long the server may take to show the
// service's text: well below the next item of a station (30 s and more).
constexpr int kLogOnMs = 12000;
constexpr int kShownMs = 10000;
// Pixels of Lumacast's text colour that a text filling its text area has
// and its default text ("-") has not: item B's text is a line of wide
// letters that fills the area for the rest of the case.
constexpr int kFilledPixels = 5000;

constexpr char kService[] = "RadioDAB";
constexpr char kPassword[] = "dab-pw";
constexpr char kOtherService[] = "OtherDAB";
constexpr char kOtherPassword[] = "other-pw";

// A slow link between znt and the DAB server: every connection made to it
// is carried on to the server's port, the lines from znt at once, each
// line from the server back to znt kAnswerDelayMs after it came. It keeps
// every line that went each way, per connection.
class SlowAnswerLink : public QObject {
public:
    // What became of the server's answer to a line znt sent.
    enum class Answer { NeverSent, Delivered, OnItsWay, CutByClose };

    explicit SlowAnswerLink(quint16 server) : m_server(server) {
        connect(&m_listener, &QTcpServer::newConnection, this, &SlowAnswerLink::Carry);
    }
    bool Listen() { return ListenOnFreeShortPort(m_listener); }
    quint16 Port() const { return m_listener.serverPort(); }

    // Whether znt sent `line` on any connection.
    bool Sent(const QByteArray& line) const { return Find(line).link != nullptr; }
    // Connections whose log-on znt saw accepted.
    int LoggedOn() const {
        int count = 0;
        for (const auto& link : m_links)
            count += link->answers.filter(QRegularExpression("^OK ")).isEmpty() ? 0 : 1;
        return count;
    }
    // The server answers every line but "BYE", in order.
    Answer AnswerTo(const QByteArray& line) const {
        const Found found = Find(line);
        if (!found.link)
            return Answer::NeverSent;
        if (found.link->answers.size() > found.answerIndex)
            return Answer::Delivered;
        return found.link->clientGone ? Answer::CutByClose : Answer::OnItsWay;
    }
    // Every connection's lines, for a failure's message.
    QString Transcript() const {
        QStringList texts;
        for (size_t i = 0; i < m_links.size(); ++i) {
            QStringList lines;
            for (const QString& line : m_links[i]->lines)
                lines << line.left(24);
            texts << QString("connection %1: %2").arg(i + 1).arg(lines.join(", "));
        }
        return texts.join("; ");
    }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray fromClient;
        QByteArray fromServer;
        // Lines from znt, and the server's lines as they reached znt.
        QList<QByteArray> requests;
        QStringList answers;
        // Both ways, in the order seen here ("> " from znt, "< " to znt).
        QStringList lines;
        int onTheirWay = 0;
        bool clientGone = false;
        bool serverGone = false;
    };
    struct Found {
        const Link* link = nullptr;
        qsizetype answerIndex = 0;
    };

    Found Find(const QByteArray& line) const {
        for (const auto& link : m_links) {
            qsizetype answered = 0;
            for (const QByteArray& request : link->requests) {
                if (request == line)
                    return {link.get(), answered};
                answered += request == "BYE" ? 0 : 1;
            }
        }
        return {};
    }

    static QList<QByteArray> TakeLines(QByteArray& buffer) {
        QList<QByteArray> lines;
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
            QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            lines << line;
        }
        return lines;
    }

    void Carry() {
        while (QTcpSocket* client = m_listener.nextPendingConnection()) {
            client->setParent(this);
            auto* server = new QTcpSocket(this);
            m_links.push_back(std::make_unique<Link>());
            Link* link = m_links.back().get();
            link->client = client;
            link->server = server;
            const auto fromClient = [link] {
                if (!link->client || !link->server ||
                    link->server->state() != QAbstractSocket::ConnectedState)
                    return;
                const QByteArray bytes = link->client->readAll();
                link->server->write(bytes);
                link->fromClient += bytes;
                for (const QByteArray& line : TakeLines(link->fromClient)) {
                    link->requests << line;
                    link->lines << "> " + QString::fromUtf8(line);
                }
            };
            connect(client, &QTcpSocket::readyRead, this, fromClient);
            connect(server, &QTcpSocket::connected, this, fromClient);
            connect(server, &QTcpSocket::readyRead, this, [this, link] {
                link->fromServer += link->server->readAll();
                for (const QByteArray& line : TakeLines(link->fromServer)) {
                    ++link->onTheirWay;
                    QTimer::singleShot(kAnswerDelayMs, this,
                                       [this, link, line] { Deliver(link, line); });
                }
            });
            connect(client, &QTcpSocket::disconnected, this, [link] {
                link->clientGone = true;
                if (link->server)
                    link->server->disconnectFromHost();
            });
            connect(server, &QTcpSocket::disconnected, this, [link] {
                link->serverGone = true;
                if (link->onTheirWay == 0 && link->client)
                    link->client->disconnectFromHost();
            });
            server->connectToHost(QHostAddress::LocalHost, m_server);
        }
    }

    void Deliver(Link* link, const QByteArray& line) {
        --link->onTheirWay;
        if (!link->clientGone && link->client) {
            link->client->write(line + '\n');
            link->answers << QString::fromUtf8(line);
            link->lines << "< " + QString::fromUtf8(line);
        }
        if (link->serverGone && link->onTheirWay == 0 && link->client)
            link->client->disconnectFromHost();
    }

    QTcpServer m_listener;
    quint16 m_server;
    std::vector<std::unique_ptr<Link>> m_links;
};

// Lumacast's services: its first (the one it shows) kService with the
// default text "-", its second kOtherService.
QByteArray LumacastServices(quint16 port) {
    return QString("[General]\r\nListenPort=%1\r\nServiceCount=2\r\n"
                   "[Service1]\r\nName=%2\r\nPassword=%3\r\nDefaultText=-\r\n"
                   "[Service2]\r\nName=%4\r\nPassword=%5\r\nDefaultText=-\r\n")
        .arg(port)
        .arg(kService, kPassword, kOtherService, kOtherPassword)
        .toLatin1();
}

QString AnswerWord(SlowAnswerLink::Answer answer) {
    switch (answer) {
    case SlowAnswerLink::Answer::NeverSent:
        return "never sent";
    case SlowAnswerLink::Answer::Delivered:
        return "answered";
    case SlowAnswerLink::Answer::OnItsWay:
        return "on its way";
    case SlowAnswerLink::Answer::CutByClose:
        return "cut by the close";
    }
    return QString();
}

} // namespace

// A DAB output logged on to Lumacast through a link that answers each line
// after 2.4 s, when the user changes the service's outputs through znt's
// own windows: the service settings' OK with nothing changed, the DAB
// output's properties OK, or the delete of the DAB output before it. Each
// closes the output's connection, so the server falls back to its default
// text. With item B acknowledged, or with B's answer still on its way (the
// change 0.6 s after B), the server ends showing B again soon after the
// output in the old one's place has logged on, long before the next item.
class HandOverDabTest : public QObject {
    Q_OBJECT

private slots:
    void serverShowsNewestTextAfterTheChange_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("answerOnItsWay");
        QTest::newRow("acknowledged, settings OK") << int(OutputChange::SettingsOk) << false;
        QTest::newRow("acknowledged, Edit OK") << int(OutputChange::EditOk) << false;
        QTest::newRow("acknowledged, DAB output before it deleted")
            << int(OutputChange::DeleteBefore) << false;
        QTest::newRow("in flight, settings OK") << int(OutputChange::SettingsOk) << true;
        QTest::newRow("in flight, Edit OK") << int(OutputChange::EditOk) << true;
        QTest::newRow("in flight, DAB output before it deleted")
            << int(OutputChange::DeleteBefore) << true;
    }
    void serverShowsNewestTextAfterTheChange() {
        QFETCH(int, change);
        QFETCH(bool, answerOnItsWay);
        Station station;
        LumacastOnItsDisplay lumacast;
        const quint16 lumacastPort = FreeShortPort();
        QVERIFY(lumacastPort != 0);
        QVERIFY2(lumacast.Start(station, LumacastServices(lumacastPort)),
                 ReadFile(station.Path("lumacast.out")).constData());
        SlowAnswerLink link(lumacastPort);
        QVERIFY(link.Listen());
        // A folder that exists: the settings' OK asks about one that does not.
        QVERIFY(QDir().mkpath(station.Path("sendlogs")));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            // The output before it publishes the other service, straight to
            // the server.
            if (OutputChange(change) == OutputChange::DeleteBefore)
                service.AddDABOutput(DabOutputFor(lumacastPort, kOtherService, kOtherPassword));
            service.AddDABOutput(DabOutputFor(link.Port(), kService, kPassword));
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());
        QVERIFY2(WaitUntil([&] { return link.LoggedOn() == 1; }), qPrintable(link.Transcript()));

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=A ItemType=7"));
        QVERIFY2(
            WaitUntil([&] { return link.AnswerTo("DLS A") == SlowAnswerLink::Answer::Delivered; }),
            qPrintable(link.Transcript()));
        const QByteArray textB(110, 'W');
        const QByteArray lineB = "DLS " + textB;
        int pixels = 0;
        int pixelsOfB = 0; // while B showed before the change
        const auto showsB = [&] {
            pixels = LumacastTextPixels(lumacast.display->Screenshot());
            return pixels > kFilledPixels;
        };
        QElapsedTimer sinceB;
        sinceB.start();
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=" + textB + " ItemType=7"));
        QVERIFY2(WaitUntil([&] { return link.Sent(lineB); }), qPrintable(link.Transcript()));
        if (answerOnItsWay) {
            QTest::qWait(std::max<int>(0, kInFlightChangeMs - int(sinceB.elapsed())));
        } else {
            QVERIFY2(WaitUntil(
                         [&] { return link.AnswerTo(lineB) == SlowAnswerLink::Answer::Delivered; }),
                     qPrintable(link.Transcript()));
            // What the server shows is read as the case expects.
            QVERIFY2(WaitUntil(showsB, kShownMs),
                     qPrintable(QString("item B fills %1 pixels of the text area").arg(pixels)));
            pixelsOfB = pixels;
        }
        const int loggedOn = link.LoggedOn();
        QVERIFY2(gui.Change(station.ServiceName(), OutputChange(change), "DAB"),
                 qPrintable(gui.Error()));
        // The case holds only if the change met B's answer as it meant to.
        const SlowAnswerLink::Answer answer = link.AnswerTo(lineB);
        const SlowAnswerLink::Answer meant =
            answerOnItsWay ? SlowAnswerLink::Answer::CutByClose : SlowAnswerLink::Answer::Delivered;
        QVERIFY2(WaitUntil([&] { return link.AnswerTo(lineB) == meant; }, kAnswerDelayMs),
                 qPrintable("B's answer was " + AnswerWord(answer) + " at the change, then " +
                            AnswerWord(link.AnswerTo(lineB)) + "; " + link.Transcript()));

        // The old connection has gone (the server shows its default text
        // until it is told otherwise) once the new one has logged on.
        WaitUntil([&] { return link.LoggedOn() > loggedOn; }, kLogOnMs);
        QVERIFY2(WaitUntil(showsB, kShownMs),
                 qPrintable(QString("Lumacast does not show item B: %1 pixels of text (B fills "
                                    "more than %2, %3 before the change; its default text far "
                                    "fewer); log-ons after the change: %4; %5")
                                .arg(pixels)
                                .arg(kFilledPixels)
                                .arg(pixelsOfB)
                                .arg(link.LoggedOn() - loggedOn)
                                .arg(link.Transcript())));
        QVERIFY(station.Stop());
        QVERIFY(lumacast.program->IsRunning());
        const QString report = SanitizerReport(station.znt.Output());
        QVERIFY2(report.isEmpty(), qPrintable(report));
    }
};

QTEST_MAIN(HandOverDabTest)
#include "tst_handoverdab.moc"
