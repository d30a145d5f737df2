#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"

#include <QtTest>

using namespace e2e;

// A ShoutCast encoder output of the built znt against icecast2 with a
// SHOUTcast-style source connected: the title reaches the stream.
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
};

QTEST_GUILESS_MAIN(ShoutCastTest)
#include "tst_shoutcast.moc"
