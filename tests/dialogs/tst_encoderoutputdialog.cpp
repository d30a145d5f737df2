/*
 * Tests the properties dialog for encoder outputs, partly through EncoderOutputFields and its
 * read, check and build functions, partly through the real window. The dialog gets a pointer to an
 * existing output, shows it, and leaves its result in clsOutput: a new output after OK, null after
 * Cancel or the close box. It offers two encoder kinds, ShoutCast and Windows Media 7, and the
 * chosen one decides which boxes are enabled. Listing encoder names goes through the replaceable
 * lister function.
 */
#include "dialogs/EncoderOutputDialog.h"
#include "dialogs/OutputDialogParts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class TestEncoderOutputDialog : public QObject {
    Q_OBJECT

private slots:
    void handedInKindIsShown_data();
    void handedInKindIsShown();
    void sendEmptyStringsIsClamped_data();
    void sendEmptyStringsIsClamped();
    void portIsReadFromTheStartOfTheText_data();
    void portIsReadFromTheStartOfTheText();

    void portCheck_data();
    void portCheck();
    void storedFiveDigitPortSurvivesEditAndOk();
    void storedSixCharacterPortSurvivesEditAndOk();
    void portBoxTakesFiveTypedCharacters();
    void newOutputShowsDefaultsAndOkBuildsKind7();
    void shoutCastKeepsTheWindowsMediaFields();
    void listingWithoutAnAgentRestoresTheName();
    void listingShowsTheAgentsNames();
    void cancelAndCloseBoxGiveNothing();
};

void TestEncoderOutputDialog::handedInKindIsShown_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shoutCast");
    QTest::addColumn<int>("stored");
    // Of the five kinds only ShoutCast is kept as it is. 0, 1 and 4 have no button of their own:
    // they appear as Windows Media 7 and are stored as 7 after OK.
    QTest::newRow("none") << 0 << false << 7;
    QTest::newRow("RealProducer") << 1 << false << 7;
    QTest::newRow("ShoutCast") << 2 << true << 2;
    QTest::newRow("ASF") << 4 << false << 7;
    QTest::newRow("Windows Media 7") << 7 << false << 7;
}

void TestEncoderOutputDialog::handedInKindIsShown() {
    QFETCH(int, kind);
    QFETCH(bool, shoutCast);
    QFETCH(int, stored);
    clsZNTEncoderOutput old;
    old.EncoderType = kind;
    // Filled in so that the end of the test can show that OK does not carry it over into the new
    // output.
    old.ASDFileLocation = QStringLiteral("/stream.asd");
    frmEncoderOutputProperties dialog(&old);
    QCOMPARE(dialog.optShoutCast->isChecked(), shoutCast);
    QCOMPARE(dialog.optWindows7->isChecked(), !shoutCast);
    // One box from each group is enough to see that exactly the chosen kind's side can be edited.
    QCOMPARE(dialog.txtShoutCastServer->isEnabled(), shoutCast);
    QCOMPARE(dialog.txtEncoder7ComputerName->isEnabled(), !shoutCast);
    dialog.show();
    dialog.cmdOK->click();
    QCOMPARE(dialog.clsOutput->EncoderType, stored);
    QCOMPARE(dialog.clsOutput->ASDFileLocation, QString());
}

void TestEncoderOutputDialog::sendEmptyStringsIsClamped_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("checked");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("5") << 5 << true;
    // Only values above 0 tick the box. A test for "not zero" would take -1 as checked.
    QTest::newRow("-1") << -1 << false;
}

void TestEncoderOutputDialog::sendEmptyStringsIsClamped() {
    QFETCH(int, value);
    QFETCH(bool, checked);
    clsZNTEncoderOutput old;
    old.SendEmptyStrings = qint16(value);
    // The fields hold a plain yes or no, so a stored 5 is not kept as 5.
    QCOMPARE(EncoderOutputFields::FromOutput(&old).sendEmptyStrings, checked);
}

void TestEncoderOutputDialog::portIsReadFromTheStartOfTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("8000") << "8000" << 8000;
    QTest::newRow("empty") << "" << 0;
    // Reading stops at the first character that is no digit: "80ab" gives 80, and an empty text
    // gives 0.
    QTest::newRow("80ab") << "80ab" << 80;
}

void TestEncoderOutputDialog::portIsReadFromTheStartOfTheText() {
    QFETCH(QString, text);
    QFETCH(int, port);
    EncoderOutputFields fields;
    fields.shoutCastPort = text;
    QCOMPARE(int(BuildEncoderOutput(fields)->SHOUTCastServerPort), port);
}

// This port is a 16-bit setting, so the limits are 32767 and -32768. The rows stand on and just
// beyond each limit.
void TestEncoderOutputDialog::portCheck_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("largest port") << "32767"
                                  << "";
    QTest::newRow("port beyond the setting") << "32768"
                                             << "The Port number cannot be above 32767";
    QTest::newRow("smallest port") << "-32768"
                                   << "";
    QTest::newRow("port below the setting") << "-32769"
                                            << "The Port number cannot be below -32768";
}

void TestEncoderOutputDialog::portCheck() {
    QFETCH(QString, port);
    QFETCH(QString, message);
    EncoderOutputFields fields;
    fields.shoutCastPort = port;
    QCOMPARE(CheckEncoderOutputFields(fields).value_or(QString()), message);
}

// Five digits fill the box exactly, so a limit of four would already cut this port to 1234.
void TestEncoderOutputDialog::storedFiveDigitPortSurvivesEditAndOk() {
    clsZNTEncoderOutput stored;
    stored.EncoderType = EncoderKindShoutCast;
    stored.SHOUTCastServerPort = 12345;
    frmEncoderOutputProperties dialog(&stored);
    QCOMPARE(dialog.txtShoutCastPort->text(), QStringLiteral("12345"));
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.clsOutput);
    QCOMPARE(dialog.clsOutput->SHOUTCastServerPort, qint16(12345));
}

// "-32768" has six characters, one more than the box takes when typing.
void TestEncoderOutputDialog::storedSixCharacterPortSurvivesEditAndOk() {
    clsZNTEncoderOutput stored;
    stored.EncoderType = EncoderKindShoutCast;
    stored.SHOUTCastServerPort = -32768;
    frmEncoderOutputProperties dialog(&stored);
    // Cut to five characters the text would be "-3276", a valid number that OK would store without
    // a word.
    QCOMPARE(dialog.txtShoutCastPort->text(), QStringLiteral("-32768"));
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.clsOutput);
    QCOMPARE(dialog.clsOutput->SHOUTCastServerPort, qint16(-32768));
}

void TestEncoderOutputDialog::portBoxTakesFiveTypedCharacters() {
    clsZNTEncoderOutput stored;
    stored.EncoderType = EncoderKindShoutCast;
    frmEncoderOutputProperties dialog(&stored);
    dialog.show();
    // The default port is selected so that the keys replace it. Of the seven digits the first five
    // get in.
    dialog.txtShoutCastPort->selectAll();
    QTest::keyClicks(dialog.txtShoutCastPort, QStringLiteral("1234567"));
    QCOMPARE(dialog.txtShoutCastPort->text(), QStringLiteral("12345"));
}

// Shows an untouched output and accepts it, so the stored values must equal the defaults; the kind
// is set to Windows Media 7.
void TestEncoderOutputDialog::newOutputShowsDefaultsAndOkBuildsKind7() {
    const clsZNTEncoderOutput fresh;
    frmEncoderOutputProperties dialog(&fresh);
    QVERIFY(dialog.optWindows7->isChecked());
    QCOMPARE(dialog.txtEncoder7ComputerName->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog.txtShoutCastServer->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog.txtShoutCastPort->text(), QStringLiteral("8000"));
    QCOMPARE(dialog.comboEncoder7IDName->currentText(), QString());
    QVERIFY(dialog.chkSendEmptyStrings->isChecked());
    QVERIFY(dialog.txtSimpleText->Format().startsWith(QStringLiteral("####TEXT:")));
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    // The reference points into the output that the dialog holds, so it may be used only while
    // dialog.clsOutput stays unchanged.
    const auto& built = *dialog.clsOutput;
    QCOMPARE(built.EncoderType, qint32(EncoderKindWindowsMedia7));
    QCOMPARE(built.WME7ComputerName, fresh.WME7ComputerName);
    QCOMPARE(built.SHOUTCastServerPort, fresh.SHOUTCastServerPort);
    QCOMPARE(built.SendEmptyStrings, qint16(1));
    QCOMPARE(built.SimpleTextFormat, fresh.SimpleTextFormat);
}

void TestEncoderOutputDialog::shoutCastKeepsTheWindowsMediaFields() {
    const clsZNTEncoderOutput fresh;
    frmEncoderOutputProperties dialog(&fresh);
    // Clicked as a user would, so the other button must go off and the two groups of boxes must
    // change places.
    dialog.optShoutCast->click();
    QVERIFY(dialog.optShoutCast->isChecked());
    QVERIFY(!dialog.optWindows7->isChecked());
    QVERIFY(dialog.txtShoutCastPassword->isEnabled());
    QVERIFY(!dialog.comboEncoder7IDName->isEnabled());
    dialog.txtShoutCastServer->setText(QStringLiteral("stream.example"));
    dialog.txtShoutCastPort->setText(QStringLiteral("8010"));
    dialog.txtShoutCastPassword->setText(QStringLiteral("hackme"));
    // A new output has this ticked; unticking it shows that 0 is stored and not the default 1.
    dialog.chkSendEmptyStrings->setChecked(false);
    dialog.show();
    dialog.cmdOK->click();
    const auto& built = *dialog.clsOutput;
    QCOMPARE(built.EncoderType, qint32(EncoderKindShoutCast));
    QCOMPARE(built.SHOUTCastServerName, QStringLiteral("stream.example"));
    QCOMPARE(built.SHOUTCastServerPort, qint16(8010));
    QCOMPARE(built.SHOUTCastServerPassword, QStringLiteral("hackme"));
    QCOMPARE(built.SendEmptyStrings, qint16(0));
    // The Windows Media boxes were disabled but not emptied, so their values are stored along with
    // the ShoutCast ones and are there when the user switches back.
    QCOMPARE(built.WME7ComputerName, QStringLiteral("127.0.0.1"));
}

void TestEncoderOutputDialog::listingWithoutAnAgentRestoresTheName() {
    const clsZNTEncoderOutput fresh;
    frmEncoderOutputProperties dialog(&fresh);
    dialog.comboEncoder7IDName->setEditText(QStringLiteral("Studio encoder"));
    // No lister is set here, so the list stays empty. The name typed before must be put back and
    // not lost with the old entries.
    dialog.ListEncoderNames();
    QCOMPARE(dialog.comboEncoder7IDName->count(), 0);
    QCOMPARE(dialog.comboEncoder7IDName->currentText(), QStringLiteral("Studio encoder"));
}

void TestEncoderOutputDialog::listingShowsTheAgentsNames() {
    const clsZNTEncoderOutput fresh;
    frmEncoderOutputProperties dialog(&fresh);
    QString asked;
    // Takes the place of the agent: it notes which computer was asked for and fills in two names.
    dialog.lister = [&asked](const QString& computer, QStringList& names) {
        asked = computer;
        names = {QStringLiteral("One"), QStringLiteral("Two")};
        return false; // failed after two names: they stay
    };
    dialog.txtEncoder7ComputerName->setText(QStringLiteral("encoder-pc"));
    dialog.comboEncoder7IDName->setEditText(QStringLiteral("Two"));
    dialog.ListEncoderNames();
    // The computer name comes from the box as it stands now, not from the output handed in.
    QCOMPARE(asked, QStringLiteral("encoder-pc"));
    QCOMPARE(dialog.comboEncoder7IDName->count(), 2);
    // The name in the edit field survives the refill: "Two" stays, although "One" is the first
    // entry.
    QCOMPARE(dialog.comboEncoder7IDName->currentText(), QStringLiteral("Two"));
}

void TestEncoderOutputDialog::cancelAndCloseBoxGiveNothing() {
    const clsZNTEncoderOutput fresh;
    frmEncoderOutputProperties cancelled(&fresh);
    cancelled.show();
    cancelled.cmdCancel->click();
    QVERIFY(!cancelled.clsOutput);
    const auto handedIn = std::make_shared<clsZNTEncoderOutput>();
    frmEncoderOutputProperties closed(handedIn.get());
    // Setting clsOutput first makes the null at the end a result of closing the window and not
    // just its starting value. The test keeps its own share, so the output stays alive when the
    // dialog lets go.
    closed.clsOutput = handedIn;
    closed.show();
    closed.close();
    QVERIFY(!closed.isVisible());
    QVERIFY(!closed.clsOutput);
}

QTEST_MAIN(TestEncoderOutputDialog)
#include "tst_encoderoutputdialog.moc"
