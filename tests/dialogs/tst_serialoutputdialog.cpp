/*
 * Tests the properties dialog of the serial output, from its field rules up to the finished output
 * object. CheckSerialOutputFields and BuildSerialOutput are first tried without a window, on a
 * plain SerialOutputFields value. The dialog tests then hand in an existing output, change or
 * leave the boxes and press a button. The result is read from clsOutput, which stays null until OK
 * passes the check, and the output handed in is not changed. Messages go to a fake prompter and
 * the list editor is replaced by a callback, so no second window has to be operated.
 */
#include "dialogs/OutputDialogParts.h"
#include "dialogs/SerialOutputDialog.h"
#include "tests/support/FakePrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Both texts are compared with the program's messages character by character, so a change of
// wording has to be made in both places.
const QString kComPortMessage = QStringLiteral("You must enter a Com Port number from 1 to 16");
const QString kSettingsMessage =
    QStringLiteral("You must enter a set of Serial Settings such as '9600,n,8,1'");

// Empty entries are kept, because an empty alternate string between two others is a valid entry.
QStringList ListEntries(const QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->item(row)->text());
    return entries;
}

} // namespace

class TestSerialOutputDialog : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test, also a failed one. It removes the editor callback set by
    // alternateStringsEditor, which refers to locals that are gone by then.
    void cleanup() { SetListEditor({}); }

    void checks_data();
    void checks();
    void comPortIsRoundedHalfToEven_data();
    void comPortIsRoundedHalfToEven();
    void lengthLimit_data();
    void lengthLimit();
    void handedInOutputIsShown_data();
    void handedInOutputIsShown();

    void newOutputShowsDefaultsAndOkGivesAnEqualOutput();
    void failedCheckKeepsTheDialogOpen();
    void storedComPortLongerThanTheBoxIsShownWholeAndRefused();
    void alternateStringsEditor();
    void cancelGivesNothing();
    void formatKeepsItsCarriageReturns();

private:
    // Shared by all tests of the class, so a test that reads the messages clears it first.
    FakePrompter prompter;
};

// An empty message column means that the fields pass the check.
void TestSerialOutputDialog::checks_data() {
    QTest::addColumn<QString>("comPort");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("message");
    QTest::newRow("good") << "1"
                          << "9600,n,8,1"
                          << "";
    // 16 is the highest port allowed. The settings "abc" pass as well, since the check asks for
    // some text and not for a valid serial format.
    QTest::newRow("16") << "16"
                        << "abc"
                        << "";
    // The number at the start counts and the rest is ignored, so this is port 3.
    QTest::newRow("3x") << "3x"
                        << "9600,n,8,1"
                        << "";
    QTest::newRow("1.5") << "1.5"
                         << "9600,n,8,1"
                         << "";
    QTest::newRow("0") << "0"
                       << "9600,n,8,1" << kComPortMessage;
    QTest::newRow("17") << "17"
                        << "9600,n,8,1" << kComPortMessage;
    QTest::newRow("empty port") << ""
                                << "9600,n,8,1" << kComPortMessage;
    // The port is checked as stored, rounded half to even.
    QTest::newRow(".4 is port 0") << ".4"
                                  << "9600,n,8,1" << kComPortMessage;
    // .5 lies midway between 0 and 1 and goes to the even 0, which is out of range, while 0.6 is
    // nearer to 1 and passes.
    QTest::newRow(".5 is port 0") << ".5"
                                  << "9600,n,8,1" << kComPortMessage;
    QTest::newRow("0.6 is port 1") << "0.6"
                                   << "9600,n,8,1"
                                   << "";
    // 16.5 goes to the even 16 and passes although the typed value is above the limit; 16.6
    // becomes 17 and is refused.
    QTest::newRow("16.5 is port 16") << "16.5"
                                     << "9600,n,8,1"
                                     << "";
    QTest::newRow("16.6 is port 17") << "16.6"
                                     << "9600,n,8,1" << kComPortMessage;
    // Only the first failure is reported, and the port is checked before the settings.
    QTest::newRow("both wrong: port first") << "0"
                                            << "  " << kComPortMessage;
    // Spaces alone count as no settings.
    QTest::newRow("blank settings") << "2"
                                    << "   " << kSettingsMessage;
}

void TestSerialOutputDialog::checks() {
    QFETCH(QString, comPort);
    QFETCH(QString, settings);
    QFETCH(QString, message);
    SerialOutputFields fields;
    fields.comPort = comPort;
    fields.settings = settings;
    // No message comes back as an empty optional, which value_or turns into the empty text used in
    // the table.
    QCOMPARE(CheckSerialOutputFields(fields).value_or(QString()), message);
}

void TestSerialOutputDialog::comPortIsRoundedHalfToEven_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // The pair 1.5 and 2.5 tells the rounding rules apart: both give 2, whereas rounding halves up
    // would give 2 and 3.
    QTest::newRow("1.5") << "1.5" << 2;
    QTest::newRow("2.5") << "2.5" << 2;
    QTest::newRow("3x") << "3x" << 3;
}

void TestSerialOutputDialog::comPortIsRoundedHalfToEven() {
    QFETCH(QString, text);
    QFETCH(int, port);
    SerialOutputFields fields;
    fields.comPort = text;
    // The blanks around the settings must be gone in the built output.
    fields.settings = QStringLiteral(" 9600,n,8,1 ");
    const auto output = BuildSerialOutput(fields);
    QCOMPARE(int(output->CommPort), port);
    QCOMPARE(output->Settings, QStringLiteral("9600,n,8,1"));
}

void TestSerialOutputDialog::lengthLimit_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::newRow("on, 100") << true << "100" << 100;
    // With the limit switched off, 0 is stored whatever number is still in the box; 0 therefore
    // means no limit.
    QTest::newRow("off keeps the number shown") << false << "100" << 0;
    QTest::newRow("on, empty") << true << "" << 0;
    // 32767 is the largest value a qint16 holds; a larger number is held at that value instead of
    // wrapping round to a wrong or negative one.
    QTest::newRow("on, beyond the setting") << true << "99999" << 32767;
}

void TestSerialOutputDialog::lengthLimit() {
    QFETCH(bool, on);
    QFETCH(QString, text);
    QFETCH(int, stored);
    SerialOutputFields fields;
    fields.maxLengthOn = on;
    fields.maxLength = text;
    QCOMPARE(int(BuildSerialOutput(fields)->MaxNumberChars), stored);
}

void TestSerialOutputDialog::handedInOutputIsShown_data() {
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<int>("handShaking");
    QTest::addColumn<bool>("limitOn");
    QTest::addColumn<QString>("limitText");
    QTest::addColumn<QString>("handshakingText");
    // Without a limit the box is disabled but shows 64, not the stored 0. A negative stored value
    // is treated the same way.
    QTest::newRow("no limit") << 0 << 2 << false << "64"
                              << "RTS-CTS";
    QTest::newRow("negative limit") << -3 << 3 << false << "64"
                                    << "RTS+XON";
    QTest::newRow("limit 200") << 200 << 1 << true << "200"
                               << "XOn-XOff";
    // A handshaking code that the dialog does not know leaves the combo box text empty instead of
    // picking some other entry.
    QTest::newRow("unknown handshaking") << 0 << 9 << false << "64"
                                         << "";
}

void TestSerialOutputDialog::handedInOutputIsShown() {
    QFETCH(int, maxChars);
    QFETCH(int, handShaking);
    QFETCH(bool, limitOn);
    QFETCH(QString, limitText);
    QFETCH(QString, handshakingText);
    clsZNTSerialOutput old;
    old.MaxNumberChars = qint16(maxChars);
    old.HandShaking = handShaking;
    frmSerialOutputProperties dialog(&old);
    QCOMPARE(dialog.chkMaxLength->isChecked(), limitOn);
    QCOMPARE(dialog.txtMaxLength->isEnabled(), limitOn);
    QCOMPARE(dialog.txtMaxLength->text(), limitText);
    QCOMPARE(dialog.comboHandshaking->currentText(), handshakingText);
}

// Opens the dialog on an untouched output and presses OK at once. Each value must survive the way
// into the widgets and back, so that opening and confirming changes nothing.
void TestSerialOutputDialog::newOutputShowsDefaultsAndOkGivesAnEqualOutput() {
    const clsZNTSerialOutput fresh;
    frmSerialOutputProperties dialog(&fresh);
    QCOMPARE(dialog.txtComPort->text(), QStringLiteral("1"));
    QCOMPARE(dialog.txtSettings->text(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(dialog.comboHandshaking->currentText(), QStringLiteral("None"));
    // The control characters are shown in their written form, {0D}{0A}, and not as real line ends.
    QCOMPARE(dialog.txtTravelFlagActivate->text(), QStringLiteral("TA=1{0D}{0A}"));
    QCOMPARE(dialog.txtTravelFlagDeactivate->text(), QStringLiteral("TA=0{0D}{0A}"));
    QCOMPARE(dialog.listAlternateStrings->count(), 0);
    QVERIFY(dialog.chkAltStringsWhenNoScriptCommand->isChecked());
    QVERIFY(!dialog.chkUseSlowSend->isChecked());
    QVERIFY(!dialog.txtMaxLength->isEnabled());

    // Shown first, so that being invisible after the click proves that OK closed the dialog.
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    // Refers to the object held by the dialog, so it is valid only while the dialog lives and its
    // result is not replaced.
    const auto& built = *dialog.clsOutput;
    QCOMPARE(built.CommPort, fresh.CommPort);
    QCOMPARE(built.Settings, fresh.Settings);
    QCOMPARE(built.HandShaking, fresh.HandShaking);
    QCOMPARE(built.SimpleTextFormat, fresh.SimpleTextFormat);
    QCOMPARE(built.AppendCharsFormat, fresh.AppendCharsFormat);
    QCOMPARE(built.AlternateStrings, fresh.AlternateStrings);
    QCOMPARE(built.AlternateStringsWhenEmpty, fresh.AlternateStringsWhenEmpty);
    QCOMPARE(built.TravelActivateFormat, fresh.TravelActivateFormat);
    QCOMPARE(built.TravelDeactivateFormat, fresh.TravelDeactivateFormat);
    QCOMPARE(built.MaxNumberChars, fresh.MaxNumberChars);
    QCOMPARE(built.UseSlowSend, fresh.UseSlowSend);
}

void TestSerialOutputDialog::failedCheckKeepsTheDialogOpen() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    const clsZNTSerialOutput old;
    frmSerialOutputProperties dialog(&old);
    dialog.show();
    dialog.txtComPort->setText(QStringLiteral("17"));
    // Both fields are now wrong, yet a single message about the port is expected.
    dialog.txtSettings->setText(QString());
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.clsOutput);
    QCOMPARE(prompter.texts(), QStringList{kComPortMessage});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);
    // The refused text stays in the box for the user to correct.
    QCOMPARE(dialog.txtComPort->text(), QStringLiteral("17"));
    // Leaving through the close box after a refused OK must not produce an output either.
    dialog.close();
    QVERIFY(!dialog.clsOutput);
}

// A stored COM port of three digits is shown whole, not cut to a port of
// two that OK would store; OK refuses it.
void TestSerialOutputDialog::storedComPortLongerThanTheBoxIsShownWholeAndRefused() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    clsZNTSerialOutput old;
    old.CommPort = 100;
    frmSerialOutputProperties dialog(&old);
    QCOMPARE(dialog.txtComPort->text(), QStringLiteral("100"));
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.clsOutput);
    QCOMPARE(prompter.texts(), QStringList{kComPortMessage});
    // Typing stops at two characters.
    dialog.txtComPort->selectAll();
    // The selected "100" is replaced by the typing; "1" and "2" are accepted and "3" is dropped,
    // leaving 12, which is in range and can be stored.
    QTest::keyClicks(dialog.txtComPort, QStringLiteral("123"));
    QCOMPARE(dialog.txtComPort->text(), QStringLiteral("12"));
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.clsOutput->CommPort, qint16(12));
}

void TestSerialOutputDialog::alternateStringsEditor() {
    clsZNTSerialOutput old;
    old.AlternateStrings = QStringLiteral("one||three");
    frmSerialOutputProperties dialog(&old);
    // Splitting at the bar keeps the empty part, so "one||three" gives three entries with an empty
    // one in the middle.
    QCOMPARE(ListEntries(dialog.listAlternateStrings),
             (QStringList{QStringLiteral("one"), QString(), QStringLiteral("three")}));

    QString handedIn;
    QString separator;
    std::optional<QString> answer = QStringLiteral("a|b|c");
    // The callback reads answer by reference, so assigning to it below changes what the next click
    // on the edit button gets.
    SetListEditor([&](QWidget*, const QString& joined, const QString& sep) {
        handedIn = joined;
        separator = sep;
        return answer;
    });
    dialog.cmdEditAlternateStrings->click();
    // The editor receives the list joined again, with the empty entry intact.
    QCOMPARE(handedIn, QStringLiteral("one||three"));
    QCOMPARE(separator, QStringLiteral("|"));
    QCOMPARE(dialog.listAlternateStrings->count(), 3);

    answer = std::nullopt; // cancelled: the list stays
    dialog.cmdEditAlternateStrings->click();
    QCOMPARE(dialog.listAlternateStrings->count(), 3);

    // An empty text is an answer and clears the list, unlike the missing value above, which stands
    // for Cancel.
    answer = QString(); // an empty list empties it
    dialog.cmdEditAlternateStrings->click();
    QCOMPARE(dialog.listAlternateStrings->count(), 0);
    dialog.show();
    dialog.cmdOK->click();
    QCOMPARE(dialog.clsOutput->AlternateStrings, QString());
    // The edits went into a new output; the one handed in still has its old strings.
    QCOMPARE(old.AlternateStrings, QStringLiteral("one||three"));
}

void TestSerialOutputDialog::cancelGivesNothing() {
    const clsZNTSerialOutput old;
    frmSerialOutputProperties dialog(&old);
    dialog.show();
    dialog.cmdCancel->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.clsOutput);
}

// Qt's multi-line text widgets hand text back with bare line feeds, so the carriage returns of a
// stored format are easily lost between opening and OK.
void TestSerialOutputDialog::formatKeepsItsCarriageReturns() {
    clsZNTSerialOutput old;
    old.SimpleTextFormat = QStringLiteral("line one\r\nline two");
    frmSerialOutputProperties dialog(&old);
    dialog.show();
    dialog.cmdOK->click();
    QCOMPARE(dialog.clsOutput->SimpleTextFormat, QStringLiteral("line one\r\nline two"));
}

QTEST_MAIN(TestSerialOutputDialog)
#include "tst_serialoutputdialog.moc"
