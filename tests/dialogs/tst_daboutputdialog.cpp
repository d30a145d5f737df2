/*
 * Tests the properties dialog for DAB outputs on two levels. The table tests fill a
 * DABOutputFields directly and call the check or the build function, without a window. The others
 * hand a clsZNTDABOutput to DisplayOutput, work the real boxes and buttons, and read GetOutput.
 * That gives a newly built output after an accepted OK, the one handed in while OK is refused, and
 * null after Cancel or the close box. Format and list editors are installed through program-wide
 * setters, so they are reset after each test.
 */
#include "dialogs/DABOutputDialog.h"
#include "dialogs/FormatCreator.h"
#include "dialogs/OutputDialogParts.h"
#include "tests/support/FakePrompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Expected both from the check function and from the prompter, so the dialog must show the check's
// text unchanged.
const QString kCarriageReturnMessage =
    QStringLiteral("The Eureka 147 DAB protocol that ZNT uses does not allow Carriage Returns "
                   "inside DLS messages");

} // namespace

class TestDABOutputDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. An editor left installed
    // would otherwise answer in the next test.
    void cleanup() {
        SetFormatEditor({});
        SetListEditor({});
    }

    void carriageReturnCheck_data();
    void carriageReturnCheck();
    void numbersAndLimit_data();
    void numbersAndLimit();
    void numbersTheSettingsCannotHold_data();
    void numbersTheSettingsCannotHold();
    void storedNumbersLongerThanTheirBoxesSurviveEditAndOk();
    void portAndPollingBoxesTakeFourTypedCharacters();

    void newOutputShowsDefaultsAndOkGivesAnEqualOutput();
    void outputWithoutLimitShowsTheBoxUnchecked();
    void formatWithCarriageReturnKeepsTheDialogOpen();
    void alternateStringWithSeparatorBecomesTwoEntries();
    void cancelAndCloseBoxGiveNothing();

private:
    // Shared by the tests that expect messages. Each clears it first, so texts() holds only that
    // test's own messages.
    FakePrompter prompter;
};

void TestDABOutputDialog::carriageReturnCheck_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("message");
    QTest::newRow("one line") << "<ZNT_NOW_ITEMNAME>"
                              << ""
                              << "";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "" << kCarriageReturnMessage;
    // A single CR is enough to be refused, while LF alone passes: the check looks for the CR, not
    // for line breaks in general.
    QTest::newRow("CR alone") << "a\rb"
                              << "" << kCarriageReturnMessage;
    QTest::newRow("LF alone") << "a\nb"
                              << ""
                              << "";
    // Only the format is searched; a CR in the appended characters brings no message.
    QTest::newRow("appended text not searched") << "a"
                                                << "\r"
                                                << "";
}

void TestDABOutputDialog::carriageReturnCheck() {
    QFETCH(QString, format);
    QFETCH(QString, appended);
    QFETCH(QString, message);
    DABOutputFields fields;
    fields.simpleText = format;
    fields.appendChars = appended;
    // The check returns no value when the fields are in order, which the tables write as an empty
    // message.
    QCOMPARE(CheckDABOutputFields(fields).value_or(QString()), message);
}

void TestDABOutputDialog::numbersAndLimit_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("poll");
    QTest::addColumn<bool>("limitOn");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("storedPort");
    QTest::addColumn<int>("storedPoll");
    QTest::addColumn<int>("storedLimit");
    QTest::newRow("defaults") << "4000"
                              << "20" << true << "128" << 4000 << 20 << 128;
    // Empty boxes are read as 0; the defaults of a new output are not put back.
    QTest::newRow("empty boxes") << ""
                                 << "" << true << "" << 0 << 0 << 0;
    // A number is read from the start of the text, so "5x" gives 5. With the limit switched off 0
    // is stored, whatever its box still holds.
    QTest::newRow("limit off") << "9999"
                               << "5x" << false << "128" << 9999 << 5 << 0;
    // 40000 does not fit the 16-bit limit and is held at 32767, where plain narrowing would wrap
    // it to a negative number.
    QTest::newRow("limit beyond the setting") << "1"
                                              << "1" << true << "40000" << 1 << 1 << 32767;
    // The port setting is a Long: a port above 32767 is kept.
    QTest::newRow("port above 16 bits") << "40000"
                                        << "20" << false << "128" << 40000 << 20 << 0;
}

void TestDABOutputDialog::numbersAndLimit() {
    QFETCH(QString, port);
    QFETCH(QString, poll);
    QFETCH(bool, limitOn);
    QFETCH(QString, limit);
    DABOutputFields fields;
    fields.serverPort = port;
    fields.pollSeconds = poll;
    fields.maxLengthOn = limitOn;
    fields.maxLength = limit;
    const auto output = BuildDABOutput(fields);
    // QTEST compares with the named column of the current row, so the stored values need no
    // QFETCH.
    QTEST(int(output->ServerPort), "storedPort");
    QTEST(int(output->PollSeconds), "storedPoll");
    QTEST(int(output->MaxNumberChars), "storedLimit");
}

void TestDABOutputDialog::numbersTheSettingsCannotHold_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("poll");
    QTest::addColumn<QString>("message");
    // This row and the next hold the outermost values that pass: 32 bits for the port, 16 bits for
    // the polling interval.
    QTest::newRow("largest") << "2147483647"
                             << "32767"
                             << "";
    QTest::newRow("smallest") << "-2147483648"
                              << "-32768"
                              << "";
    QTest::newRow("port beyond a Long") << "2147483648"
                                        << "20"
                                        << "The Port number cannot be above 2147483647";
    QTest::newRow("polling beyond 16 bits") << "4000"
                                            << "32768"
                                            << "The polling interval cannot be above 32767";
    QTest::newRow("polling below 16 bits") << "4000"
                                           << "-32769"
                                           << "The polling interval cannot be below -32768";
    // 32767.5 rounds up to 32768 and is refused. A check that only looked at the whole part would
    // let it pass, and OK would then read a number the setting cannot hold.
    QTest::newRow("rounded as OK reads it") << "4000"
                                            << "32767.5"
                                            << "The polling interval cannot be above 32767";
}

void TestDABOutputDialog::numbersTheSettingsCannotHold() {
    QFETCH(QString, port);
    QFETCH(QString, poll);
    QFETCH(QString, message);
    DABOutputFields fields;
    fields.serverPort = port;
    fields.pollSeconds = poll;
    QCOMPARE(CheckDABOutputFields(fields).value_or(QString()), message);
}

// A port or polling interval stored with more digits than the boxes take
// (imported or hand-edited settings) is shown whole and kept by OK.
void TestDABOutputDialog::storedNumbersLongerThanTheirBoxesSurviveEditAndOk() {
    const auto stored = std::make_shared<clsZNTDABOutput>();
    stored->ServerPort = 14000;
    stored->PollSeconds = 12000;
    frmDABOutputProperties dialog;
    dialog.DisplayOutput(stored);
    // Had the four-character limit cut the stored numbers, the boxes would show 1400 and 1200, and
    // OK would store those.
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("14000"));
    QCOMPARE(dialog.txtPollSeconds->text(), QStringLiteral("12000"));
    dialog.show();
    dialog.cmdOK->click();
    // An accepted OK hides the dialog; a refused one leaves it visible.
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.GetOutput());
    QCOMPARE(dialog.GetOutput()->ServerPort, 14000);
    QCOMPARE(dialog.GetOutput()->PollSeconds, qint16(12000));
}

void TestDABOutputDialog::portAndPollingBoxesTakeFourTypedCharacters() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    const auto stored = std::make_shared<clsZNTDABOutput>();
    // Five digits, but still within 16 bits: a valid stored value that is longer than its box
    // takes by typing.
    stored->PollSeconds = 30000;
    frmDABOutputProperties dialog;
    dialog.DisplayOutput(stored);
    dialog.show();
    // The box starts with the four characters of 4000 and is already full, so they must be
    // selected for the first key to replace them.
    dialog.txtServerPort->selectAll();
    QTest::keyClicks(dialog.txtServerPort, QStringLiteral("123456"));
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("1234"));
    // A longer stored interval does not grow; typed over, it may leave what
    // the setting holds, and OK refuses it.
    dialog.txtPollSeconds->end(false);
    QTest::keyClicks(dialog.txtPollSeconds, QStringLiteral("1"));
    QCOMPARE(dialog.txtPollSeconds->text(), QStringLiteral("30000"));
    // Replacing the 3 keeps the length at five, so the typing limit lets the key through although
    // 90000 is far above 32767. Only the check made by OK catches it.
    dialog.txtPollSeconds->setSelection(0, 1);
    QTest::keyClicks(dialog.txtPollSeconds, QStringLiteral("9"));
    QCOMPARE(dialog.txtPollSeconds->text(), QStringLiteral("90000"));
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    // Compares the pointers: the refused OK built nothing, and the stored output is still the one
    // held.
    QCOMPARE(dialog.GetOutput(), stored);
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("The polling interval cannot be above 32767")});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);
}

void TestDABOutputDialog::newOutputShowsDefaultsAndOkGivesAnEqualOutput() {
    const auto fresh = std::make_shared<clsZNTDABOutput>();
    frmDABOutputProperties dialog;
    dialog.DisplayOutput(fresh);
    QCOMPARE(dialog.txtServerName->text(), QString());
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("4000"));
    QCOMPARE(dialog.txtPollSeconds->text(), QStringLiteral("20"));
    // The polling label's "&" marks its access key, not a character to show.
    bool pollLabelFound = false;
    // The label is looked up by its text, with the "&" that marks the access key. Its buddy is the
    // box that gets the focus when the key is pressed.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Keep the link open by po&lling every:")) {
            pollLabelFound = true;
            QCOMPARE(label->buddy(), dialog.txtPollSeconds);
        }
    }
    QVERIFY(pollLabelFound);
    QCOMPARE(dialog.txtServicePassword->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.chkMaxLength->isChecked());
    QVERIFY(dialog.txtMaxLength->isEnabled());
    QCOMPARE(dialog.txtMaxLength->text(), QStringLiteral("128"));
    QVERIFY(dialog.chkAltStringsWhenNoScriptCommand->isChecked());
    QCOMPARE(dialog.txtSimpleText->Format(), fresh->SimpleTextFormat);

    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    const auto built = dialog.GetOutput();
    QVERIFY(built);
    // Nothing was edited, so each field must come through the boxes and back unchanged. A new
    // setting needs a line here too, or its loss on OK goes unnoticed.
    QCOMPARE(built->ServerName, fresh->ServerName);
    QCOMPARE(built->ServerPort, fresh->ServerPort);
    QCOMPARE(built->ServiceName, fresh->ServiceName);
    QCOMPARE(built->ServicePassword, fresh->ServicePassword);
    QCOMPARE(built->PollSeconds, fresh->PollSeconds);
    QCOMPARE(built->SimpleTextFormat, fresh->SimpleTextFormat);
    QCOMPARE(built->AppendCharsFormat, fresh->AppendCharsFormat);
    QCOMPARE(built->AlternateStrings, fresh->AlternateStrings);
    QCOMPARE(built->AlternateStringsWhenEmpty, fresh->AlternateStringsWhenEmpty);
    QCOMPARE(built->MaxNumberChars, fresh->MaxNumberChars);
}

void TestDABOutputDialog::outputWithoutLimitShowsTheBoxUnchecked() {
    const auto old = std::make_shared<clsZNTDABOutput>();
    // 0 stands for no limit, the same value that OK stores when the box is unchecked.
    old->MaxNumberChars = 0;
    frmDABOutputProperties dialog;
    dialog.DisplayOutput(old);
    QVERIFY(!dialog.chkMaxLength->isChecked());
    QVERIFY(!dialog.txtMaxLength->isEnabled());
    // The disabled box offers 128 instead of 0, so ticking the check box gives a usable limit at
    // once.
    QCOMPARE(dialog.txtMaxLength->text(), QStringLiteral("128"));
    dialog.chkMaxLength->setChecked(true);
    QVERIFY(dialog.txtMaxLength->isEnabled());
}

void TestDABOutputDialog::formatWithCarriageReturnKeepsTheDialogOpen() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    // The real format creator: the user types two lines (Enter in its box
    // makes CR LF) and presses OK.
    SetFormatEditor(&frmFormatCreator::EditFormat);
    // Must be called before the click that opens the creator: that click returns only once the
    // creator has closed, so the typing has to be waiting in the event loop already. The lines are
    // captured by value because the inner function runs after this one has returned.
    const auto typeIntoCreator = [](const QStringList& lines) {
        QTimer::singleShot(0, [lines] {
            frmFormatCreator& creator = frmFormatCreator::Instance();
            QPlainTextEdit* box = creator.txtFormatString();
            // The creator is a shared instance and may still hold text, so what is there is
            // selected and replaced by the first key.
            box->selectAll();
            // Return is pressed only between lines: "one" and "two" give one break, and a single
            // line gives none.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(box, Qt::Key_Return);
                QTest::keyClicks(box, lines.at(i));
            }
            // Closes the creator, which lets the waiting click in the test go on.
            creator.cmdOK()->click();
        });
    };
    const auto old = std::make_shared<clsZNTDABOutput>();
    frmDABOutputProperties dialog;
    dialog.DisplayOutput(old);
    dialog.show();
    typeIntoCreator({QStringLiteral("one"), QStringLiteral("two")});
    dialog.cmdUseFormatCreator->click();
    // The break arrives as CR LF, so its CR is what makes the following OK fail.
    QCOMPARE(dialog.txtSimpleText->Format(), QStringLiteral("one\r\ntwo"));
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.GetOutput(), old); // still the output handed in
    QCOMPARE(prompter.texts(), QStringList{kCarriageReturnMessage});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);

    // The same dialog is used again after the refusal: with a format of one line, OK now closes
    // it.
    typeIntoCreator({QStringLiteral("one two")});
    dialog.cmdUseFormatCreator->click();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.GetOutput()->SimpleTextFormat, QStringLiteral("one two"));
}

void TestDABOutputDialog::alternateStringWithSeparatorBecomesTwoEntries() {
    // Answers at once with a single text that contains "|", the character that separates the
    // entries in the stored setting.
    SetListEditor([](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("left|right"));
    });
    const auto old = std::make_shared<clsZNTDABOutput>();
    frmDABOutputProperties dialog;
    dialog.DisplayOutput(old);
    dialog.cmdEditAlternateStrings->click();
    // The one text is split into two entries in the list; OK joins them again with the same
    // separator, so the stored setting reads as it was entered.
    QCOMPARE(dialog.listAlternateStrings->count(), 2);
    dialog.show();
    dialog.cmdOK->click();
    QCOMPARE(dialog.GetOutput()->AlternateStrings, QStringLiteral("left|right"));
}

// Both ways out must leave a null output, so the caller cannot take the output handed in for an
// accepted one.
void TestDABOutputDialog::cancelAndCloseBoxGiveNothing() {
    const auto old = std::make_shared<clsZNTDABOutput>();
    frmDABOutputProperties cancelled;
    cancelled.DisplayOutput(old);
    cancelled.show();
    cancelled.cmdCancel->click();
    QVERIFY(!cancelled.GetOutput());

    frmDABOutputProperties closed;
    closed.DisplayOutput(old);
    closed.show();
    // close() goes the way of the window's close box, without a click on any button.
    closed.close();
    QVERIFY(!closed.isVisible());
    QVERIFY(!closed.GetOutput());
}

QTEST_MAIN(TestDABOutputDialog)
#include "tst_daboutputdialog.moc"
