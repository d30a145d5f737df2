#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "HttpTestServer.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

// A ShoutCast encoder output of the built znt against icecast2 with a
// SHOUTcast-style source connected: the title reaches the stream. Against a
// slow server, a pre-cue beside a run and the next item share the output's
// one connection in turn.
class ShoutCastTest : public QObject {
    Q_OBJECT

private slots:
    void titleReachesTheStream() {
        IcecastServer icecast;
        QVERIFY2(icecast.Start(), qPrintable(icecast.Error()));
        Station station;
        station.Seed([&](clsZNTService& service) {
            service.AddEncoderOutput(ShoutCastOutputFor(icecast.Port(),
                                                        IcecastServer::kSourcePassword,
                                                        "<ZNT_NOW_ITEMNAME> - <ZNT_NOW_ARTISTS>"));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        QVERIFY(station.controller.Send(
            "SET_CURRENT_ITEM ItemName=\"Blue Sky & Rain\" Artist1Name=\"The Band\" ItemType=7"));
        QString title;
        QVERIFY2(WaitUntil([&] {
                     title = icecast.Title();
                     return title == "Blue Sky & Rain - The Band";
                 }),
                 qPrintable(title));
        QVERIFY(station.Stop());
    }

    // The run waits on a DAB server that never answers while a pre-cue goes
    // out to the encoder beside it; the next item comes meanwhile. The
    // encoder's server answers each request after 4 s: every request gets
    // its answer, one at a time, and the next title is among them.
    void preCueBesideARunAndTheNextItemTakeTurns() {
        QTemporaryDir folder;
        HttpTestServer server(folder.path() + "/http");
        QVERIFY(server.start());
        server.setAnswerDelaySeconds(4);
        QTcpServer silentDab; // takes the connection and never says a word
        QVERIFY(HttpTestServer::ListenOnShortPort(silentDab));

        Station station;
        station.Seed([&](clsZNTService& service) {
            service.AddDABOutput(DabOutputFor(silentDab.serverPort(), "Radio", "secret"));
            service.AddEncoderOutput(
                ShoutCastOutputFor(server.port(), "pass", "<ZNT_NOW_ITEMNAME>"));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongA ItemType=7"));
        QVERIFY(WaitUntil([&] { return silentDab.hasPendingConnections(); }, 10000));
        QVERIFY(station.controller.Send("CURRENTITEM_NEAREND"));
        QVERIFY(WaitUntil([&] { return server.requests().size() >= 1; }, 10000));
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongB ItemType=7"));

        const auto songB = [&] {
            for (const HttpTestServer::Answer& answer : server.answers()) {
                if (answer.requestLine.contains("song=SongB"))
                    return true;
            }
            return false;
        };
        QVERIFY(WaitUntil(songB, 60000));
        const QList<HttpTestServer::Answer> answers = server.answers();
        QCOMPARE(answers.size(), server.requests().size());
        for (qsizetype i = 0; i < answers.size(); ++i) {
            QVERIFY2(!answers[i].broken, answers[i].requestLine.constData());
            // One connection at a time: a request comes only after the one
            // before it was answered.
            if (i > 0)
                QVERIFY2(answers[i].arrived >= answers[i - 1].answered,
                         answers[i].requestLine.constData());
        }
        QVERIFY(station.Stop());
    }
};

QTEST_GUILESS_MAIN(ShoutCastTest)
#include "tst_shoutcast.moc"
