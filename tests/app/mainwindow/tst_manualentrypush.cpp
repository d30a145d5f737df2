// The manual-entry window closed while its own push waits on a serial port
// nobody reads: the push goes on from the event loop, its messages all
// reached the service, and nothing of the closed window is touched. A
// notice its push raises stays up after the window has gone.
#include "../../service/ServiceWindowTestKit.h"
#include "HttpTestServer.h"
#include "PtyPair.h"
#include "app/mainwindow/ManualEntryForService.h"
#include "app/mainwindow/ServiceWindows.h"
#include "app/tools/ManualEntry.h"
#include "outputs/HTTPOutput.h"
#include "outputs/StandardOutputKinds.h"
#include "platform/windows/QtPrompter.h"
#include "service/frmService.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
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

    // OK on the manual-entry window starts the push and closes the window;
    // the push's notice of an HTTP output with a blank password is shown
    // all the same, and stays up once the window has gone.
    void noticeOfItsPushOutlivesTheWindow() {
        kit::Environment env;
        RegisterStandardOutputKinds(OutputFactory::instance());
        QTcpServer peer;
        QVERIFY(HttpTestServer::ListenOnShortPort(peer));
        {
            clsZNTService service(OutputFactory::instance());
            service.SetServiceNumber(1);
            auto http = std::make_shared<clsZNTHTTPOutput>();
            http->ServerName = QStringLiteral("127.0.0.1");
            http->ServerPort = qint16(peer.serverPort());
            http->HTTPRequestType = clsZNTHTTPOutput::RequestGET;
            http->URL = QStringLiteral("/nowplaying");
            http->SimpleTextFormat = QStringLiteral("?title=<ZNT_NOW_ITEMNAME>");
            http->bAuthentication = true;
            http->mstrUsername = QStringLiteral("dj");
            service.AddHTTPOutput(http);
            service.StoreServiceInformation();
        }
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InfoSourceType", 99);
        kit::SetNumber(1, "InstantUpdate", 1);
        QtPrompter prompter;
        ScopedPrompter prompterGuard(prompter);

        QWidget mainWindow;
        mainWindow.show();
        kit::FakeMainWindow link;
        kit::FakeDialogs dialogs;
        std::unique_ptr<ServiceChildWindow> child = StandardServiceWindows(dialogs)(link, 1);
        auto* window = qobject_cast<frmService*>(child->Window());
        QVERIFY(window);
        QPointer<frmManualZNT> entry = ShowManualEntryFor(&mainWindow, *child);
        entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(entry));
        entry->txtItemName->setText("Typed Song");
        entry->cmdOK->click();
        QTRY_VERIFY(!entry);
        const QString blank = QStringLiteral("The password for HTTP Authentication is blank");
        const auto notice = [&]() -> QMessageBox* {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (box && box->isVisible() && box->text() == blank)
                    return box;
            }
            return nullptr;
        };
        QTRY_VERIFY(notice());
        QTest::qWait(200);
        QVERIFY(notice());
        QCOMPARE(window->ServiceInfo().CurrentItem()->ItemName, QString("Typed Song"));
        child->Unload();
        QTRY_VERIFY(!window->ServiceInfo().Sending());
    }
};

QTEST_MAIN(TestManualEntryPush)
#include "tst_manualentrypush.moc"
