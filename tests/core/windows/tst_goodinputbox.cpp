// The general input box: its outcome for OK, Cancel, Escape and the close
// box, the length limit, masking, colour and font.
#include "core/windows/GoodInputBox.h"
#include "core/windows/SystemColour.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// The slots drive the box in two ways: some build frmGoodInputBox directly and type into it,
// others call GoodInputBox, which returns only when the box is done and so needs WhenShown set up
// beforehand.
class TestGoodInputBox : public QObject {
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
    void defaultLongerThanLimitStaysWhole();
    void noLimit();
    void maskingUsesFirstCharacter();
    void colourAndFont();
    void modelessWaitsAndOwnerComesBack();
};

namespace {

// Runs `act` on the input box once it shows.
void WhenShown(const std::function<void(frmGoodInputBox&)>& act) {
    // The caller is about to block in GoodInputBox, so the action has to come from a timer that
    // the box's own event loop serves. `act` is captured by copy because the caller's function
    // object is gone by then. What it captures by reference stays valid, as the caller is still
    // waiting.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<frmGoodInputBox*>(w);
            if (box && box->isVisible()) {
                // Stopped before `act` runs, so a slow action or one that spins the event loop is
                // not started twice.
                poll->stop();
                poll->deleteLater();
                act(*box);
                return;
            }
        }
    });
    poll->start(10);
}

} // namespace

void TestGoodInputBox::outcome_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("result");
    QTest::newRow("OK keeps blanks") << "ok"
                                     << "  two words  " << false << "  two words  ";
    // An empty answer can come from OK as well as from Cancel, so the returned flag is the only
    // way to tell them apart.
    QTest::newRow("OK empty") << "ok"
                              << "" << false << "";
    QTest::newRow("Enter") << "enter"
                           << "abc" << false << "abc";
    QTest::newRow("Cancel") << "cancel"
                            << "abc" << true << "";
    QTest::newRow("Escape") << "escape"
                            << "abc" << true << "";
    QTest::newRow("close box") << "close"
                               << "abc" << true << "";
}

void TestGoodInputBox::outcome() {
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(bool, cancelled);
    QFETCH(QString, result);
    QString caption;
    QString prompt;
    WhenShown([&](frmGoodInputBox& box) {
        // Title and prompt are read while the box is up and compared after the call.
        caption = box.windowTitle();
        prompt = box.lblCaption->text();
        box.Text1->setText(typed);
        if (how == QLatin1String("ok"))
            box.cmdOK->click();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(box.Text1, Qt::Key_Return);
        else if (how == QLatin1String("cancel"))
            box.cmdCancel->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box.Text1, Qt::Key_Escape);
        else
            box.close();
    });

    // Starts with a marker to show that cancelling empties the answer, leaving neither the old
    // value nor the default "x".
    QString answer = QStringLiteral("unchanged");
    const bool wasCancelled =
        GoodInputBox(QStringLiteral("  Name?\nSecond line  "), QStringLiteral("  Title "),
                     QStringLiteral("x"), 0, answer, nullptr, QString(), true, 0xFFFFFF, nullptr);

    QCOMPARE(wasCancelled, cancelled);
    QCOMPARE(answer, result);
    QCOMPARE(caption, QStringLiteral("Title"));
    // Blanks around title and prompt are trimmed and the inner line break is kept, whereas typed
    // text comes back with its blanks.
    QCOMPARE(prompt, QStringLiteral("Name?\nSecond line"));
}

void TestGoodInputBox::defaultLongerThanLimitStaysWhole() {
    frmGoodInputBox box;
    box.SetDefaultText(QString(30, QLatin1Char('a')));
    // QLineEdit's own maximum length would cut the 30 characters to 20 here, so the limit must act
    // on typing alone.
    box.SetMaxLength(20);
    box.show();
    box.Text1->setFocus();
    // Moves the cursor to the end and drops any selection; otherwise the typed letter would
    // replace the selected text.
    box.Text1->end(false);

    QTest::keyClicks(box.Text1, QStringLiteral("b"));
    QCOMPARE(box.Text1->text(), QString(30, QLatin1Char('a')));

    // Once shorter than the limit, typing goes on up to it.
    box.Text1->setText(QString(18, QLatin1Char('a')));
    QTest::keyClick(box.Text1, Qt::Key_Backspace);
    // 17 characters are left after the backspace, so "bcd" fills the limit of 20 and "ef" is
    // refused.
    QTest::keyClicks(box.Text1, QStringLiteral("bcdef"));
    QCOMPARE(box.Text1->text(), QString(17, QLatin1Char('a')) + QStringLiteral("bcd"));
}

void TestGoodInputBox::noLimit() {
    frmGoodInputBox box;
    // Zero means no limit, unlike in QLineEdit, where a maximum length of 0 admits no text.
    box.SetMaxLength(0);
    box.show();
    QTest::keyClicks(box.Text1, QString(300, QLatin1Char('z')));
    QCOMPARE(box.Text1->text().size(), 300);
}

void TestGoodInputBox::maskingUsesFirstCharacter() {
    QChar mask;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    WhenShown([&](frmGoodInputBox& box) {
        // The mask is asked from the box, because the echo mode only says that text is hidden, not
        // by which character.
        mask = box.MaskCharacter();
        mode = box.Text1->echoMode();
        box.cmdOK->click();
    });
    QString answer;
    GoodInputBox(QStringLiteral("Password"), QString(), QStringLiteral("secret"), 0, answer,
                 nullptr, QStringLiteral("*#"), true, ButtonFaceColour, nullptr);
    QCOMPARE(mask, QLatin1Char('*'));
    QCOMPARE(mode, QLineEdit::Password);
    // Masking affects the display alone; the answer is the plain text.
    QCOMPARE(answer, QStringLiteral("secret"));
}

void TestGoodInputBox::colourAndFont() {
    QWidget owner;
    QFont ownerFont(QStringLiteral("Courier"), 15);
    owner.setFont(ownerFont);
    QColor background;
    QFont font;
    QFont entryFont;
    WhenShown([&](frmGoodInputBox& box) {
        background = box.palette().color(QPalette::Window);
        font = box.font();
        entryFont = box.Text1->font();
        box.cmdCancel->click();
    });
    QString answer;
    GoodInputBox(QString(), QString(), QString(), 0, answer, &owner, QString(), true, 0x00FF8040,
                 nullptr);

    // Colour values hold blue, green and red, red the lowest byte.
    QCOMPARE(background, QColor(0x40, 0x80, 0xFF));
    // The size follows the owner's font, while the entry field sets its own family. QFont reports
    // the requested family, so this holds even where Arial is not installed.
    QCOMPARE(font.pointSize(), 15);
    QCOMPARE(entryFont.family(), QStringLiteral("Arial"));
    // This value stands for a palette role and is not split into blue, green and red bytes.
    QCOMPARE(ColourFromValue(ButtonFaceColour), QApplication::palette().color(QPalette::Button));
}

void TestGoodInputBox::modelessWaitsAndOwnerComesBack() {
    QWidget owner;
    owner.show();
    // The owner is hidden before the call, so its being visible at the end can only come from
    // GoodInputBox.
    owner.hide();
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(5);
    WhenShown([&](frmGoodInputBox& box) {
        // The answer is given 100 ms late to leave time for the 5 ms timer to tick. Using the box
        // as context cancels the call if the box is destroyed first.
        QTimer::singleShot(100, &box, [&box] {
            box.Text1->setText(QStringLiteral("later"));
            box.cmdOK->click();
        });
    });
    QString answer;
    // With `false` the box is modeless, yet the call still waits for the outcome and returns the
    // answer.
    const bool cancelled = GoodInputBox(QStringLiteral("Wait"), QString(), QString(), 0, answer,
                                        &owner, QString(), false, ButtonFaceColour, nullptr);

    QVERIFY(!cancelled);
    QCOMPARE(answer, QStringLiteral("later"));
    QVERIFY(ticks > 0); // timers kept running while the box was up
    QVERIFY(owner.isVisible());
}

QTEST_MAIN(TestGoodInputBox)
#include "tst_goodinputbox.moc"
