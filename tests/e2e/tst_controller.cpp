#include "E2eHarness.h"

#include <QtTest>

using namespace e2e;

// A playout controller on the built znt's control port: what it sends comes
// out of a File output, however the bytes are cut into packets.
class ControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Station> station;
    QString published;

    // Waits until the published file holds `expected`; the file's last
    // content in the failure message.
    bool Publishes(const QByteArray& expected) {
        return WaitUntil([&] { return ReadFile(published) == expected; });
    }

private slots:
    void init() {
        station = std::make_unique<Station>();
        published = station->Path("now.txt");
        const QString page = station->Path("now.tpl");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>|Next: <ZNT_NEXT1_ITEMNAME>"));
        station->Seed(
            [&](clsZNTService& service) { service.AddFileOutput(FileOutputFor(page, published)); });
        QVERIFY2(station->Start(), qPrintable(station->Error()));
    }
    void cleanup() {
        QVERIFY(station->Stop());
        station.reset();
    }

    void itemMessages() {
        Controller& castrel = station->controller;
        QVERIFY(castrel.Send("SET_CURRENT_ITEM ItemName=Hello ItemType=7"));
        QVERIFY2(Publishes("Now: Hello|Next: "), ReadFile(published).constData());
        QVERIFY(castrel.Send("SET_NEXT_ITEM ItemIndexNumber=1 ItemName=\"Blue Sky\""));
        QVERIFY2(Publishes("Now: Hello|Next: Blue Sky"), ReadFile(published).constData());
        // Short key form; lower-case command word.
        QVERIFY(castrel.Send("set_current_item SerVer=3.005011 ITitle=Third IType=7"));
        QVERIFY2(Publishes("Now: Third|Next: Blue Sky"), ReadFile(published).constData());
    }

    void currentItemsList() {
        QVERIFY(station->controller.Send(
            "SET LOG CURRENTITEMS,ItemName=One ItemType=7,ItemName=Two ItemType=7"));
        QVERIFY2(Publishes("Now: One|Next: Two"), ReadFile(published).constData());
        // A shorter list empties the next slots after it.
        QVERIFY(station->controller.Send("SET LOG CURRENTITEMS,ItemName=Alone ItemType=7"));
        QVERIFY2(Publishes("Now: Alone|Next: "), ReadFile(published).constData());
    }

    void messageSplitOverTwoPackets() {
        Controller& castrel = station->controller;
        QVERIFY(castrel.SendRaw("SET_CURRENT_ITEM ItemNa"));
        // Give the first part time to arrive on its own before the rest.
        QTest::qWait(200);
        QVERIFY(castrel.SendRaw("me=Split ItemType=7\r"));
        QVERIFY2(Publishes("Now: Split|Next: "), ReadFile(published).constData());
    }

    void twoMessagesInOnePacket() {
        QVERIFY(station->controller.SendRaw(
            "SET_CURRENT_ITEM ItemName=First ItemType=7\r"
            "SET_NEXT_ITEM ItemIndexNumber=1 ItemName=Second ItemType=7\r"));
        QVERIFY2(Publishes("Now: First|Next: Second"), ReadFile(published).constData());
    }
};

QTEST_GUILESS_MAIN(ControllerTest)
#include "tst_controller.moc"
