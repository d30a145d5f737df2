#include "E2eHarness.h"

#include <QtTest>

using namespace e2e;

// A playout controller on the built znt's control port: what it sends comes
// out of a File output, however the bytes are cut into packets and even when
// the playout closes the connection right after sending.
class ControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Station> station;
    QString published;
    // A second File output with the further slots, presenter and show.
    QString summary;

    // Waits until `file` holds `expected`.
    static bool Holds(const QString& file, const QByteArray& expected) {
        return WaitUntil([&] { return ReadFile(file) == expected; });
    }
    bool Publishes(const QByteArray& expected) { return Holds(published, expected); }

    // `count` item lines of `command` for slots 1 to count, named `name` and
    // the slot number.
    static QByteArray ItemLines(const QByteArray& command, const QByteArray& name, int count) {
        QByteArray lines;
        for (int k = 1; k <= count; ++k) {
            const QByteArray number = QByteArray::number(k);
            lines += command + " ItemIndexNumber=" + number + " ItemName=\"" + name + ' ' + number +
                     "\" ItemType=7\r";
        }
        return lines;
    }

private slots:
    void init() {
        station = std::make_unique<Station>();
        published = station->Path("now.txt");
        const QString page = station->Path("now.tpl");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>|Next: <ZNT_NEXT1_ITEMNAME>"));
        summary = station->Path("summary.txt");
        const QString summaryPage = station->Path("summary.tpl");
        QVERIFY(WriteFile(summaryPage, "Now: <ZNT_NOW_ITEMNAME>|Next 10: <ZNT_NEXT10_ITEMNAME>"
                                       "|Previous 5: <ZNT_PREV5_ITEMNAME>"
                                       "|Presenter: <ZNT_SPECIAL_PRESENTERFULLNAME>"
                                       "|Show: <ZNT_SPECIAL_SHOWTITLE>"));
        station->Seed([&](clsZNTService& service) {
            service.ProcessPresenterUpdates = true;
            service.ProcessShowUpdates = true;
            service.AddFileOutput(FileOutputFor(page, published));
            service.AddFileOutput(FileOutputFor(summaryPage, summary));
        });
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

    void burstThenClose() {
        QVERIFY(station->controller.SendRaw(ItemLines("SET_CURRENT_ITEM", "Item", 20)));
        station->controller.Close();
        // Each item moves the one before down the previous slots.
        QVERIFY2(Holds(summary, "Now: Item 20|Next 10: |Previous 5: Item 15|Presenter: |Show: "),
                 ReadFile(summary).constData());
    }

    // A one-shot playout waits until the station's controller has left, then
    // logs on, sends the whole update and closes, all at once.
    void oneShotUpdateThenClose() {
        Controller oneShot;
        QVERIFY2(oneShot.ConnectTo(station->ControlNumber()), qPrintable(oneShot.Error()));
        station->controller.Close();
        QVERIFY(WaitUntil(
            [&] { return oneShot.Lines().contains(QStringLiteral("NET_CONTROL_AVAILABLE")); }));

        const QByteArray update = "NET_CONTROL_LOGON OneShot 0,0\r"
                                  "SET_CURRENT_ITEM ItemName=Playing ItemType=7\r" +
                                  ItemLines("SET_NEXT_ITEM", "Next", 10) +
                                  ItemLines("SET_PREVIOUS_ITEM", "Previous", 5) +
                                  "SET_PRESENTER PRESENTER=ann FULLNAME=\"Ann Lee\"\r"
                                  "SET_SHOW SHOW=bk TITLE=Breakfast\r";
        QVERIFY(oneShot.SendRaw(update));
        oneShot.Close();
        QVERIFY2(Holds(summary, "Now: Playing|Next 10: Next 10|Previous 5: Previous 5"
                                "|Presenter: Ann Lee|Show: Breakfast"),
                 ReadFile(summary).constData());
    }
};

QTEST_GUILESS_MAIN(ControllerTest)
#include "tst_controller.moc"
