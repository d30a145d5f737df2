#include "platform/Wait.h"
#include "platform/windows/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

namespace {

QList<QMessageBox*> VisibleBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

QMessageBox* BoxWithText(const QString& text) {
    for (QMessageBox* box : VisibleBoxes()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

// The notices of the GUI programs: real boxes that the event loop shows
// while their caller goes on.
class TestQtPrompterNotices : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        for (QMessageBox* box : VisibleBoxes())
            delete box;
    }

    // The caller goes on at once with the box up; one box per key while it
    // is open; once read, its key shows a box again.
    void noticeIsShownWithoutWaitingOncePerKey() {
        QtPrompter prompter(QStringLiteral("Tolvane ZNT"));
        const QString folder = NoticeKey(this, "folder");
        const QString credential = NoticeKey(this, "credential");

        prompter.notify(QStringLiteral("Folder missing"), PromptIcon::Exclamation, {}, folder);
        QCOMPARE(VisibleBoxes().size(), 1);
        QMessageBox* box = BoxWithText(QStringLiteral("Folder missing"));
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Tolvane ZNT"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));

        prompter.notify(QStringLiteral("Folder missing"), PromptIcon::Exclamation, {}, folder);
        QCOMPARE(VisibleBoxes().size(), 1);
        prompter.notify(QStringLiteral("Blank"), PromptIcon::Exclamation,
                        QStringLiteral("Own caption"), credential);
        QCOMPARE(VisibleBoxes().size(), 2);
        QCOMPARE(BoxWithText(QStringLiteral("Blank"))->windowTitle(),
                 QStringLiteral("Own caption"));

        box->button(QMessageBox::Ok)->click();
        QVERIFY(!prompter.noticeOpen(folder));
        QVERIFY(prompter.noticeOpen(credential));
        QTRY_COMPARE(VisibleBoxes().size(), 1);
        prompter.notify(QStringLiteral("Folder missing"), PromptIcon::Exclamation, {}, folder);
        QCOMPARE(VisibleBoxes().size(), 2);
    }

    // Escape, the close box, or the box destroyed: each ends the notice.
    void noticeEndsHoweverItsBoxGoes_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Escape") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("destroyed") << 2;
    }
    void noticeEndsHoweverItsBoxGoes() {
        QFETCH(int, how);
        QtPrompter prompter;
        const QString key = NoticeKey(this, "cause");
        prompter.notify(QStringLiteral("Notice"), PromptIcon::Information, {}, key);
        QMessageBox* box = BoxWithText(QStringLiteral("Notice"));
        QVERIFY(box);
        QVERIFY(prompter.noticeOpen(key));
        switch (how) {
        case 0:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case 1:
            box->close();
            break;
        default:
            delete box;
            break;
        }
        QVERIFY(!prompter.noticeOpen(key));
    }

    // A notice raised under an active window that closes and goes right
    // after (a window whose OK starts a send and closes it) stays up; the
    // prompter takes it along when it goes.
    void noticeOutlivesTheActiveWindow() {
        QPointer<QMessageBox> box;
        {
            QtPrompter prompter;
            auto* window = new QWidget;
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            const QString key = NoticeKey(this, "cause");
            prompter.notify(QStringLiteral("Blank"), PromptIcon::Exclamation, {}, key);
            QPointer<QWidget> closed(window);
            window->close();
            QTRY_VERIFY(!closed);
            box = BoxWithText(QStringLiteral("Blank"));
            QVERIFY(box);
            QVERIFY(prompter.noticeOpen(key));
        }
        QVERIFY(!box);
    }

    void noNoticeOnceTheCloseHasBegun() {
        QtPrompter prompter;
        CancelAllWaits();
        prompter.notify(QStringLiteral("At the close"), PromptIcon::Exclamation, {},
                        NoticeKey(this, "cause"));
        const int shown = int(VisibleBoxes().size());
        AllowWaits();
        QCOMPARE(shown, 0);
    }
};

QTEST_MAIN(TestQtPrompterNotices)
#include "tst_qtprompternotices.moc"
