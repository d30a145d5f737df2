#include "E2eHarness.h"

#include <QtTest>

using namespace e2e;

// A playout that sends its lines in one write and closes the connection at
// once, as playouts do for a one-shot update: everything it sent before the
// close comes out of the built znt's File output.
class ClosingControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Station> station;
    QString published;

    // Waits until the published file holds `expected`.
    bool Publishes(const QByteArray& expected) {
        return WaitUntil([&] { return ReadFile(published) == expected; });
    }

    // `count` item lines of `command` for slots 1 to count, named
    // `name` and the slot number.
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
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>|Next 10: <ZNT_NEXT10_ITEMNAME>"
                                "|Previous 5: <ZNT_PREV5_ITEMNAME>"
                                "|Presenter: <ZNT_SPECIAL_PRESENTERFULLNAME>"
                                "|Show: <ZNT_SPECIAL_SHOWTITLE>"));
        station->Seed([&](clsZNTService& service) {
            service.ProcessPresenterUpdates = true;
            service.ProcessShowUpdates = true;
            service.AddFileOutput(FileOutputFor(page, published));
        });
        QVERIFY2(station->Start(), qPrintable(station->Error()));
    }
    void cleanup() {
        QVERIFY(station->Stop());
        station.reset();
    }

    void burstThenClose() {
        QVERIFY(station->controller.SendRaw(ItemLines("SET_CURRENT_ITEM", "Item", 20)));
        station->controller.Close();
        // Each item moves the one before down the previous slots.
        QVERIFY2(Publishes("Now: Item 20|Next 10: |Previous 5: Item 15|Presenter: |Show: "),
                 ReadFile(published).constData());
    }

    // The one-shot playout waits until the station's controller has left,
    // then logs on, sends the whole update and closes, all at once.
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
        QVERIFY2(Publishes("Now: Playing|Next 10: Next 10|Previous 5: Previous 5"
                           "|Presenter: Ann Lee|Show: Breakfast"),
                 ReadFile(published).constData());
    }
};

QTEST_GUILESS_MAIN(ClosingControllerTest)
#include "tst_closingcontroller.moc"
