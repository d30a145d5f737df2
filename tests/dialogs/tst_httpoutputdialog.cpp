/*
 * Tests the HTTP output dialog in two layers: the functions that check the typed fields and build
 * an output from them, and the window that loads an output, calls for OK or Cancel and leaves its
 * result in clsOutput. A refused OK keeps the window open with a message, and a cancelled or
 * closed one leaves clsOutput null. The format editor is a global hook that tests replace, so it
 * is reset around them. The last test checks the table that maps output kinds to their dialogs.
 */
#include "core/OutputTypes.h"
#include "dialogs/HTTPOutputDialog.h"
#include "dialogs/OutputDialogParts.h"
#include "dialogs/OutputDialogRegistry.h"
#include "dialogs/StandardDialogs.h"
#include "tests/support/FakePrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class TestHTTPOutputDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function. A failed check leaves its function at once and
    // skips any clean-up at the end, so the global hook is cleared here as well.
    void init() { SetFormatEditor({}); }

    void checks_data();
    void checks();
    void portIsReadFromTheStartOfTheText_data();
    void portIsReadFromTheStartOfTheText();
    void buildKeepsCredentialsWithoutAuthentication();

    void newOutputShowsDefaultsAndOkGivesThem();
    void editingBuildsANewObjectAndLeavesTheOldOne();
    void storedPortLongerThanTheBoxSurvivesEditAndOk();
    void unknownRequestTypeKeepsTheDialogOpen();
    void cancelAndCloseBoxGiveNothing();
    void formatCreatorResultIsShown();
    void everyOutputKindIsRegistered();

private:
    // Collects the messages of more than one test, so a test that compares the full list clears it
    // first.
    FakePrompter prompter;
};

void TestHTTPOutputDialog::checks_data() {
    // An empty message means the fields pass. The port limits are those of a signed 16-bit number,
    // the type ServerPort is stored in: 32767 passes and 32768 does not.
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("GET") << 0 << "80"
                         << "";
    // An empty port box is accepted and not reported as missing.
    QTest::newRow("POST, empty port") << 1 << ""
                                      << "";
    QTest::newRow("no type") << -1 << "80"
                             << "You musy choose a Request Type";
    // Both fields are wrong here, and the request type is the one reported, which fixes the order
    // of the checks.
    QTest::newRow("no type comes first") << -1 << "99999"
                                         << "You musy choose a Request Type";
    QTest::newRow("largest port") << 0 << "32767"
                                  << "";
    QTest::newRow("port beyond the setting") << 0 << "32768"
                                             << "The Port number cannot be above 32767";
    QTest::newRow("port below the setting") << 0 << "-32769"
                                            << "The Port number cannot be below -32768";
}

void TestHTTPOutputDialog::checks() {
    QFETCH(int, requestType);
    QFETCH(QString, port);
    QFETCH(QString, message);
    HTTPOutputFields fields;
    fields.requestType = requestType;
    fields.serverPort = port;
    QCOMPARE(CheckHTTPOutputFields(fields).value_or(QString()), message);
}

void TestHTTPOutputDialog::portIsReadFromTheStartOfTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // The number is read from the leading digits and reading stops at the first other character,
    // so "8080x" gives 8080. Text without a number at its start gives 0, not an error.
    QTest::newRow("digits") << "8080" << 8080;
    QTest::newRow("digits then a letter") << "8080x" << 8080;
    QTest::newRow("letters first") << "x80" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestHTTPOutputDialog::portIsReadFromTheStartOfTheText() {
    QFETCH(QString, text);
    QFETCH(int, port);
    HTTPOutputFields fields;
    fields.serverPort = text;
    QCOMPARE(int(BuildHTTPOutput(fields)->ServerPort), port);
}

void TestHTTPOutputDialog::buildKeepsCredentialsWithoutAuthentication() {
    // bAuthentication is left at its default, off. The user name and password must still be
    // copied, so that switching authentication off does not lose them.
    HTTPOutputFields fields;
    fields.requestType = 1;
    fields.serverName = QStringLiteral("example.org");
    fields.url = QStringLiteral("/now");
    fields.userName = QStringLiteral("me");
    fields.password = QStringLiteral("secret");
    fields.simpleText = QStringLiteral("?t=<ZNT_NOW_ITEMNAME>");
    const auto output = BuildHTTPOutput(fields);
    QCOMPARE(output->HTTPRequestType, 1);
    QCOMPARE(output->ServerName, QStringLiteral("example.org"));
    QCOMPARE(output->URL, QStringLiteral("/now"));
    QVERIFY(!output->bAuthentication);
    QCOMPARE(output->mstrUsername, QStringLiteral("me"));
    QCOMPARE(output->mstrPassword, QStringLiteral("secret"));
    QCOMPARE(output->SimpleTextFormat, QStringLiteral("?t=<ZNT_NOW_ITEMNAME>"));
}

void TestHTTPOutputDialog::newOutputShowsDefaultsAndOkGivesThem() {
    const clsZNTHTTPOutput fresh;
    frmHTTPOutputProperties dialog(&fresh);
    QCOMPARE(dialog.tbsOptions->currentIndex(), 0);
    QCOMPARE(dialog.txtServerName->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("80"));
    QCOMPARE(dialog.comboRequestType->currentText(), QStringLiteral("GET"));
    QVERIFY(!dialog.chkAuthentication->isChecked());
    QVERIFY(!dialog.txtUserName->isEnabled());
    QVERIFY(!dialog.txtPassword->isEnabled());
    QCOMPARE(dialog.txtPassword->echoMode(), QLineEdit::Password);
    // The text cannot be typed into; it changes through the format creator. Format() is compared
    // here because it gives the format itself.
    QVERIFY(dialog.txtSimpleText->isReadOnly());
    QCOMPARE(dialog.txtSimpleText->Format(), clsZNTHTTPOutput::DefaultFormat);

    dialog.show();
    // OK with nothing touched: loading the fields and building from them must give back the same
    // values.
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.clsOutput);
    QCOMPARE(dialog.clsOutput->ServerName, fresh.ServerName);
    QCOMPARE(dialog.clsOutput->ServerPort, fresh.ServerPort);
    QCOMPARE(dialog.clsOutput->HTTPRequestType, fresh.HTTPRequestType);
    QCOMPARE(dialog.clsOutput->URL, fresh.URL);
    QCOMPARE(dialog.clsOutput->bAuthentication, fresh.bAuthentication);
    QCOMPARE(dialog.clsOutput->SimpleTextFormat, fresh.SimpleTextFormat);
}

void TestHTTPOutputDialog::editingBuildsANewObjectAndLeavesTheOldOne() {
    clsZNTHTTPOutput old;
    old.HTTPRequestType = 1;
    old.bAuthentication = true;
    old.mstrUsername = QStringLiteral("me");
    frmHTTPOutputProperties dialog(&old);
    QCOMPARE(dialog.comboRequestType->currentText(), QStringLiteral("POST"));
    QVERIFY(dialog.txtUserName->isEnabled());
    dialog.txtServerName->setText(QStringLiteral("radio.example"));
    // Unticking disables the user name box but does not empty it, and so "me" still reaches the
    // new output below.
    dialog.chkAuthentication->setChecked(false);
    QVERIFY(!dialog.txtUserName->isEnabled());
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.clsOutput);
    // OK must give a separate object. The old one keeps its server name and its authentication
    // setting.
    QVERIFY(dialog.clsOutput.get() != &old);
    QCOMPARE(dialog.clsOutput->ServerName, QStringLiteral("radio.example"));
    QVERIFY(!dialog.clsOutput->bAuthentication);
    QCOMPARE(dialog.clsOutput->mstrUsername, QStringLiteral("me"));
    QCOMPARE(old.ServerName, QStringLiteral("127.0.0.1"));
    QVERIFY(old.bAuthentication);
}

// "-32768" has one character more than the port box takes when typing.
void TestHTTPOutputDialog::storedPortLongerThanTheBoxSurvivesEditAndOk() {
    clsZNTHTTPOutput stored;
    stored.HTTPRequestType = 0;
    stored.ServerPort = -32768;
    frmHTTPOutputProperties dialog(&stored);
    // QLineEdit cuts text that is set beyond its maximum length, which would turn this value into
    // "-3276". The full text shows that loading makes room for it.
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("-32768"));
    dialog.show();
    // Puts the caret at the end without selecting anything, so the typed digit would be added and
    // not replace text. The box is already full and must refuse it.
    dialog.txtServerPort->end(false);
    QTest::keyClicks(dialog.txtServerPort, QStringLiteral("1"));
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("-32768"));
    dialog.cmdOK->click();
    QVERIFY(dialog.clsOutput);
    QCOMPARE(dialog.clsOutput->ServerPort, qint16(-32768));
}

void TestHTTPOutputDialog::unknownRequestTypeKeepsTheDialogOpen() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    clsZNTHTTPOutput old;
    // 7 is in neither entry of the box, so no entry is selected and OK is refused as if no type
    // had been chosen.
    old.HTTPRequestType = 7;
    frmHTTPOutputProperties dialog(&old);
    QCOMPARE(dialog.comboRequestType->currentIndex(), -1);
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.clsOutput);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("You musy choose a Request Type")});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Exclamation);

    // Choosing a valid type in the same window is enough for the next OK to go through, so a
    // refusal leaves the dialog usable.
    dialog.comboRequestType->setCurrentIndex(0);
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.clsOutput->HTTPRequestType, 0);
}

void TestHTTPOutputDialog::cancelAndCloseBoxGiveNothing() {
    const clsZNTHTTPOutput old;
    frmHTTPOutputProperties cancelled(&old);
    cancelled.show();
    cancelled.cmdCancel->click();
    QVERIFY(!cancelled.isVisible());
    QVERIFY(!cancelled.clsOutput);

    ScopedPrompter scoped(prompter);
    const auto bad = std::make_shared<clsZNTHTTPOutput>();
    bad->HTTPRequestType = 9;
    frmHTTPOutputProperties closed(bad.get());
    // A result is planted beforehand, so that the null check at the end proves the close box
    // clears clsOutput and does not merely leave it unset.
    closed.clsOutput = bad;
    closed.show();
    closed.cmdOK->click(); // refused, stays open
    closed.close();
    QVERIFY(!closed.isVisible());
    QVERIFY(!closed.clsOutput);
}

void TestHTTPOutputDialog::formatCreatorResultIsShown() {
    QString handedIn;
    // The captured handedIn is a local, so the hook must be taken off again before the function
    // ends.
    SetFormatEditor([&handedIn](QWidget*, const QString& format) {
        handedIn = format;
        return QStringLiteral("?x=<ZNT_NOW_ARTISTS>");
    });
    const clsZNTHTTPOutput old;
    frmHTTPOutputProperties dialog(&old);
    dialog.cmdUseFormatCreator->click();
    // The creator starts from the format the dialog is showing, and what it returns replaces that
    // text.
    QCOMPARE(handedIn, clsZNTHTTPOutput::DefaultFormat);
    QCOMPARE(dialog.txtSimpleText->Format(), QStringLiteral("?x=<ZNT_NOW_ARTISTS>"));
    SetFormatEditor({});
}

void TestHTTPOutputDialog::everyOutputKindIsRegistered() {
    RegisterOutputKindDialogs();
    for (qint32 kind : {OutputTypeWeb, OutputTypeEncoder, OutputTypeFile, OutputTypeDAB,
                        OutputTypeHTTP, OutputTypeSerial}) {
        const OutputPropertiesRunner* runner = FindOutputPropertiesDialog(kind);
        // Two things can be missing: the entry itself, giving a null pointer, or the function held
        // in it. RDS is the opposite case and must have no entry after registration.
        QVERIFY(runner && *runner);
    }
    QVERIFY(!FindOutputPropertiesDialog(OutputTypeRDS));
}

QTEST_MAIN(TestHTTPOutputDialog)
#include "tst_httpoutputdialog.moc"
