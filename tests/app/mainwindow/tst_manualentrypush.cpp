// The manual-entry window closed while its own push waits on a serial port
// nobody reads: the push goes on from the event loop, its messages all
// reached the service, and nothing of the closed window is touched.
#include "../../service/ServiceWindowTestKit.h"
#include "PtyPair.h"
#include "app/mainwindow/ManualEntryForService.h"
#include "app/mainwindow/ServiceWindows.h"
#include "app/tools/ManualEntry.h"
#include "outputs/StandardOutputKinds.h"
#include "service/frmService.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestManualEntryPush : public QObject {
    Q_OBJECT

private slots:
    void closedDuringItsPush_data() {
        QTest::addColumn<bool>("ok");       // OK, else Update!
        QTest::addColumn<bool>("closeBox"); // the close box, else Cancel
        QTest::newRow("OK, then Cancel") << true << false;
        QTest::newRow("OK, then the close box") << true << true;
        QTest::newRow("Update!, then Cancel") << false << false;
        QTest::newRow("Update!, then the close box") << false << true;
    }
    void closedDuringItsPush() {
        QFETCH(bool, ok);
        QFETCH(bool, closeBox);
        kit::Environment env;
        RegisterStandardOutputKinds(OutputFactory::instance());
        PtyPair pty;
        QVERIFY(pty.isOpen());
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InfoSourceType", 99);
        kit::SetNumber(1, "InstantUpdate", 1);
        kit::SeedSlowSerialOutput(1, 7, pty.slavePath());

        kit::FakeMainWindow mainWindow;
        kit::FakeDialogs dialogs;
        std::unique_ptr<ServiceChildWindow> child = StandardServiceWindows(dialogs)(mainWindow, 1);
        auto* window = qobject_cast<frmService*>(child->Window());
        QVERIFY(window);
        // Nobody reads the terminal: the push's slow send waits.
        QVERIFY(kit::StopReadingSerial(window->Core()));

        QPointer<frmManualZNT> entry = ShowManualEntryFor(nullptr, *child);
        entry->txtItemName->setText("Typed Song");
        entry->txtPresenterReference->setText("P7");
        (ok ? entry->cmdOK : entry->cmdUpdate)->click();
        // The push waits on the port without holding the window.
        QVERIFY(window->ServiceInfo().Sending());
        QTest::qWait(300);
        QVERIFY(window->ServiceInfo().Updating);
        if (entry) {
            if (closeBox)
                entry->close();
            else
                entry->cmdCancel->click();
        }
        QTRY_VERIFY(!entry);
        QVERIFY(window->ServiceInfo().Updating);
        QCOMPARE(window->ServiceInfo().CurrentItem()->ItemName, QString("Typed Song"));
        QCOMPARE(window->ServiceInfo().PresenterReference, QString("P7"));
        child->Unload();
        // The unload stopped the output: the push ends on what it owns.
        QTRY_VERIFY(!window->ServiceInfo().Sending());
    }
};

QTEST_MAIN(TestManualEntryPush)
#include "tst_manualentrypush.moc"
