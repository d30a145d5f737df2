// The message boxes of the GUI programs: which button Enter presses, and
// the answer of a box closed with Escape.
#include "platform/windows/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `act` on the message box once it is shown.
void WhenBoxShown(std::function<void(QMessageBox&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(*box);
                return;
            }
        }
    });
    timer->start();
}

std::optional<PromptAnswer> OptionalAnswer(int value) {
    return value < 0 ? std::nullopt : std::optional(PromptAnswer(value));
}

} // namespace

class TestQtPrompter : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void escapeOfAYesNoQuestionAnswersNo_data();
    void escapeOfAYesNoQuestionAnswersNo();
    void progressWindowShowsItsTitleUntilItGoes();
};

void TestQtPrompter::enterPressesTheDefaultButton_data() {
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<int>("requested"); // a PromptAnswer, -1 for none
    QTest::addColumn<PromptAnswer>("answer");
    // A question that names no default button has Yes as its default.
    QTest::newRow("YesNo") << PromptButtons::YesNo << -1 << PromptAnswer::Yes;
    QTest::newRow("YesNo, No named")
        << PromptButtons::YesNo << int(PromptAnswer::No) << PromptAnswer::No;
    QTest::newRow("YesNoCancel") << PromptButtons::YesNoCancel << -1 << PromptAnswer::Yes;
    QTest::newRow("YesNoCancel, No named")
        << PromptButtons::YesNoCancel << int(PromptAnswer::No) << PromptAnswer::No;
    QTest::newRow("OkCancel") << PromptButtons::OkCancel << -1 << PromptAnswer::Ok;
    QTest::newRow("OkCancel, a button it lacks")
        << PromptButtons::OkCancel << int(PromptAnswer::Yes) << PromptAnswer::Ok;
    QTest::newRow("Ok") << PromptButtons::Ok << -1 << PromptAnswer::Ok;
}

void TestQtPrompter::enterPressesTheDefaultButton() {
    QFETCH(PromptButtons, buttons);
    QFETCH(int, requested);
    QtPrompter prompter(QStringLiteral("Test"));
    QString defaultText;
    WhenBoxShown([&](QMessageBox& box) {
        QVERIFY(box.defaultButton());
        defaultText = box.defaultButton()->text();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    const PromptAnswer answer = prompter.message(QStringLiteral("Question?"), PromptIcon::Question,
                                                 buttons, QString(), OptionalAnswer(requested));
    QVERIFY(!defaultText.isEmpty());
    QTEST(answer, "answer");
}

void TestQtPrompter::escapeOfAYesNoQuestionAnswersNo_data() {
    QTest::addColumn<int>("requested");
    QTest::newRow("Yes the default") << -1;
    QTest::newRow("No the default") << int(PromptAnswer::No);
}

void TestQtPrompter::escapeOfAYesNoQuestionAnswersNo() {
    QFETCH(int, requested);
    QtPrompter prompter(QStringLiteral("Test"));
    WhenBoxShown([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(prompter.message(QStringLiteral("Question?"), PromptIcon::Question,
                              PromptButtons::YesNo, QString(), OptionalAnswer(requested)),
             PromptAnswer::No);
}

// A progress window comes up with its title, once its operation has taken
// a while, and a bar that follows the steps; it stays at its last step
// until the object goes.
void TestQtPrompter::progressWindowShowsItsTitleUntilItGoes() {
    QtPrompter prompter(QStringLiteral("Test"));
    const auto shown = [] {
        QList<QProgressDialog*> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (dialog && dialog->isVisible())
                dialogs << dialog;
        }
        return dialogs;
    };
    std::unique_ptr<ProgressWindow> progress =
        prompter.progress(QStringLiteral("Copying Configuration"));
    progress->setProgress(0, 4);
    // Not at once: a short operation shows nothing.
    QCOMPARE(shown().size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown().size(), 1, 10000);
    QProgressDialog* dialog = shown().first();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Copying Configuration"));
    // The title stands whole in the window too; nothing offers to stop it.
    QCOMPARE(dialog->labelText(), QStringLiteral("Copying Configuration"));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog->isModal());
    progress->setProgress(1, 4);
    QCOMPARE(dialog->value(), 1);
    QCOMPARE(dialog->maximum(), 4);
    progress->setProgress(4, 4);
    QCOMPARE(shown().size(), 1);
    QCOMPARE(dialog->value(), 4);
    progress.reset();
    QCOMPARE(shown().size(), 0);
}

QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
