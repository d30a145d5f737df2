/*
 * Tests the web output properties dialog at two levels. The table of checks and the port test call
 * the free functions CheckWebOutputFields and BuildWebOutput on a plain WebOutputFields, with no
 * window involved. The other tests open frmWebOutputProperties on a clsZNTWebOutput, work its
 * widgets directly and read the outcome from clsOutput, which holds a newly built output after OK
 * and stays null after Cancel. The dialog gets a pointer to an output on the test's stack, so that
 * output is declared before the dialog and outlives it.
 */
#include "dialogs/WebOutputDialog.h"
#include "tests/support/FakePrompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The tests compare whole message texts, so a change of wording or capitals in the dialog's
// messages has to be made here as well.
const QString kNoFiles = QStringLiteral("You have not added any files.");
const QString kServer = QStringLiteral("You must enter a valid FTP Server, Username and Password");
const QString kProxy = QStringLiteral("You must give the details of the Proxy server to use");

// Makes a new shared object on each call. A test that later compares file pointers must therefore
// keep the one it was given, as a second call gives a different file with the same names.
FileParametersPtr MakeFile() {
    auto file = std::make_shared<clsFileParameters>();
    file->SetSourceFileName(QStringLiteral("/tpl/now.htm"));
    file->SetDestinationFileName(QStringLiteral("now.htm"));
    return file;
}

} // namespace

// Qt Test finds the tests by running the private slots, and it feeds checks() from checks_data()
// because of the name alone: renaming one without the other leaves checks() without its rows.
class TestWebOutputDialog : public QObject {
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void portsAreReadFromTheStartOfTheText();

    void newOutputShowsTheClassDefaults();
    void proxyBoxesFollowTheCheckBox();
    void handedInOutputIsShownAndOkBuildsANewOne();
    void storedPortsLongerThanTheirBoxesSurviveEditAndOk();
    void addFileUsesWebMode();
    void failedCheckKeepsTheDialogOpen();

private:
    // Shared by the whole test object, so a test that reads its messages clears it first.
    FakePrompter prompter;
};

// Values are streamed in the order of the columns, so a column added in the middle shifts the
// values in the rows below. An empty message means that the fields are accepted.
void TestWebOutputDialog::checks_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("proxyName");
    QTest::addColumn<QString>("proxyPort");
    QTest::addColumn<QString>("message");
    // The table has no password column: checks() leaves that field as WebOutputFields starts it,
    // and the fields must still pass.
    QTest::newRow("good, empty password") << true << "ftp.example"
                                          << "21"
                                          << "me" << false << ""
                                          << "0"
                                          << "";
    // Files, server, port, user and proxy details are missing together, yet the message about
    // files is the one expected. This fixes the order: the file check runs before the server and
    // proxy checks.
    QTest::newRow("no file comes first") << false << ""
                                         << ""
                                         << "" << true << ""
                                         << "" << kNoFiles;
    // Server and user are good here, so the port alone causes the refusal; zero counts as no port
    // and shares the server message.
    QTest::newRow("port 0") << true << "ftp.example"
                            << "0"
                            << "me" << false << ""
                            << "" << kServer;
    // The ports are checked as stored, rounded half to even.
    QTest::newRow("port .4 is 0") << true << "ftp.example"
                                  << ".4"
                                  << "me" << false << ""
                                  << "" << kServer;
    // This row tells the two kinds of rounding apart: half to even turns .5 into 0, which is
    // refused, while rounding half up would give 1 and pass.
    QTest::newRow("port .5 is 0") << true << "ftp.example"
                                  << ".5"
                                  << "me" << false << ""
                                  << "" << kServer;
    // Counterpart of the .4 row: 0.6 rounds up to 1 and is accepted, whereas cutting off the
    // fraction would give 0 and a refusal.
    QTest::newRow("port 0.6 is 1") << true << "ftp.example"
                                   << "0.6"
                                   << "me" << false << ""
                                   << ""
                                   << "";
    // The server part is valid so that the check gets as far as the proxy, where .4 is rounded to
    // 0 in the same way and refused with the proxy's own message.
    QTest::newRow("proxy port .4 is 0") << true << "ftp.example"
                                        << "21"
                                        << "me" << true << "proxy"
                                        << ".4" << kProxy;
    QTest::newRow("proxy port 0.6 is 1") << true << "ftp.example"
                                         << "21"
                                         << "me" << true << "proxy"
                                         << "0.6"
                                         << "";
    QTest::newRow("empty server") << true << ""
                                  << "21"
                                  << "me" << false << ""
                                  << "" << kServer;
    QTest::newRow("empty user") << true << "ftp.example"
                                << "21"
                                << "" << false << ""
                                << "" << kServer;
    // The texts are tested for being empty and are not trimmed first: one blank as server and two
    // as user are enough to pass.
    QTest::newRow("blanks pass") << true << " "
                                 << "21"
                                 << "  " << false << ""
                                 << ""
                                 << "";
    // The leading digits give 8021 and the letters after them are ignored, so the port is not
    // zero.
    QTest::newRow("port with letters") << true << "ftp.example"
                                       << "8021ab"
                                       << "me" << false << ""
                                       << ""
                                       << "";
    // The proxy port is good, so the missing name alone must be enough for a refusal.
    QTest::newRow("proxy without name") << true << "ftp.example"
                                        << "21"
                                        << "me" << true << ""
                                        << "8080" << kProxy;
    QTest::newRow("proxy port 0") << true << "ftp.example"
                                  << "21"
                                  << "me" << true << "proxy"
                                  << "0" << kProxy;
    QTest::newRow("proxy good") << true << "ftp.example"
                                << "21"
                                << "me" << true << "proxy"
                                << "8080"
                                << "";
    // The port settings are Longs.
    QTest::newRow("largest ports") << true << "ftp.example"
                                   << "2147483647"
                                   << "me" << true << "proxy"
                                   << "2147483647"
                                   << "";
    // One above the largest 32-bit signed value. The limit has its own message, apart from the one
    // for a missing server or port.
    QTest::newRow("port beyond a Long") << true << "ftp.example"
                                        << "2147483648"
                                        << "me" << false << ""
                                        << "21"
                                        << "The Port number cannot be above 2147483647";
    // The server port is fine here, so the message has to name the proxy port as the one out of
    // range.
    QTest::newRow("proxy port beyond a Long") << true << "ftp.example"
                                              << "21"
                                              << "me" << true << "proxy"
                                              << "2147483648"
                                              << "The Proxy Port number cannot be above 2147483647";
}

// Runs once for each row, with fresh fields each time, so nothing carries over from one row to the
// next.
void TestWebOutputDialog::checks() {
    QFETCH(bool, withFile);
    WebOutputFields fields;
    if (withFile)
        fields.files.push_back(MakeFile());
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(bool, proxy);
    QFETCH(QString, proxyName);
    QFETCH(QString, proxyPort);
    fields.serverName = server;
    fields.serverPort = port;
    fields.userName = user;
    fields.useProxy = proxy;
    fields.proxyName = proxyName;
    fields.proxyPort = proxyPort;
    // An absent message becomes an empty string, which is what the accepted rows hold in their
    // last column.
    QTEST(CheckWebOutputFields(fields).value_or(QString()), "message");
}

// Calls BuildWebOutput without the checks, to show how the texts turn into stored values: reading
// stops at the first letter, so "8021ab" gives 8021.
void TestWebOutputDialog::portsAreReadFromTheStartOfTheText() {
    WebOutputFields fields;
    fields.serverPort = QStringLiteral("8021ab");
    fields.proxyPort = QStringLiteral("99999");
    fields.proxyName = QStringLiteral("kept");
    const auto built = BuildWebOutput(fields);
    QCOMPARE(built->FTPServerPort, 8021);
    // Above 65535 on purpose: the value must be stored whole and not be cut to 16 bits.
    QCOMPARE(built->FTPProxyPort, 99999);
    // The proxy is off, yet its name and port are still stored, so switching it off does not lose
    // the details. The cast gives both sides of the comparison the same type.
    QCOMPARE(built->FTPUseProxy, qint16(0));
    QCOMPARE(built->FTPProxyName, QStringLiteral("kept"));
}

// The proxy boxes must be disabled as soon as the dialog is built. A dialog that set them just
// when the check box changes would fail here, since nothing is toggled in this test.
void TestWebOutputDialog::newOutputShowsTheClassDefaults() {
    const clsZNTWebOutput fresh;
    frmWebOutputProperties dialog(&fresh);
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("21"));
    QCOMPARE(dialog.txtWebProxyPort->text(), QStringLiteral("21"));
    QCOMPARE(dialog.txtPassword->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.chkCopyAdditionalFiles->isChecked());
    QVERIFY(!dialog.chkWEBUseProxy->isChecked());
    QVERIFY(!dialog.txtWebProxyName->isEnabled());
    QVERIFY(!dialog.txtWebProxyPort->isEnabled());
    QVERIFY(!dialog.lblWebProxyName->isEnabled());
}

void TestWebOutputDialog::proxyBoxesFollowTheCheckBox() {
    const clsZNTWebOutput fresh;
    frmWebOutputProperties dialog(&fresh);
    // Typed while the box is still disabled; the text must come through both switches of the check
    // box unchanged.
    dialog.txtWebProxyName->setText(QStringLiteral("typed"));
    dialog.chkWEBUseProxy->setChecked(true);
    QVERIFY(dialog.txtWebProxyName->isEnabled());
    QVERIFY(dialog.lblWebProxyPort->isEnabled());
    dialog.chkWEBUseProxy->setChecked(false);
    QVERIFY(!dialog.txtWebProxyName->isEnabled());
    QCOMPARE(dialog.txtWebProxyName->text(), QStringLiteral("typed"));
}

// Changes one field, the user name, and expects the others to pass through the dialog as they
// were. The output handed in must stay untouched, as it still belongs to the caller.
void TestWebOutputDialog::handedInOutputIsShownAndOkBuildsANewOne() {
    clsZNTWebOutput old;
    old.FTPServerName = QStringLiteral("ftp.example");
    old.FTPServerPort = 2121;
    old.FTPUsername = QStringLiteral("me");
    old.FTPPassword = QStringLiteral("pw");
    old.FTPUseProxy = 1;
    old.FTPProxyName = QStringLiteral("proxy");
    old.FTPProxyPort = 3128;
    const auto file = MakeFile();
    old.AddUpdateFile(file);
    frmWebOutputProperties dialog(&old);
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("2121"));
    QVERIFY(dialog.chkWEBUseProxy->isChecked());
    QVERIFY(dialog.txtWebProxyName->isEnabled());
    dialog.txtUserName->setText(QStringLiteral("you"));
    // Shown before the click because isVisible() is false for a dialog that was never shown, and
    // the check after OK would then prove nothing.
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    const auto& built = *dialog.clsOutput;
    QVERIFY(&built != &old);
    QCOMPARE(built.FTPServerName, QStringLiteral("ftp.example"));
    QCOMPARE(built.FTPServerPort, 2121);
    QCOMPARE(built.FTPUsername, QStringLiteral("you"));
    QCOMPARE(built.FTPPassword, QStringLiteral("pw"));
    QCOMPARE(built.FTPUseProxy, qint16(1));
    QCOMPARE(built.FTPProxyPort, 3128);
    QCOMPARE(built.UpdateFileCount(), 1);
    // Files are numbered from 1. The comparison is between shared pointers, so the new output must
    // hold the very same file object and not a copy.
    QCOMPARE(built.UpdateFile(1), file);
    QCOMPARE(old.FTPUsername, QStringLiteral("me"));
}

// Ports stored with more digits than the boxes take when typing are shown
// whole and kept by OK.
void TestWebOutputDialog::storedPortsLongerThanTheirBoxesSurviveEditAndOk() {
    // QLineEdit cuts text set from code to its maximum length too: with a limit of 5, for
    // instance, 123456 would show as 12345 and OK would store that.
    clsZNTWebOutput old;
    old.FTPServerName = QStringLiteral("ftp.example");
    old.FTPServerPort = 123456;
    old.FTPUsername = QStringLiteral("me");
    old.FTPUseProxy = 1;
    old.FTPProxyName = QStringLiteral("proxy");
    old.FTPProxyPort = 654321;
    old.AddUpdateFile(MakeFile());
    frmWebOutputProperties dialog(&old);
    QCOMPARE(dialog.txtServerPort->text(), QStringLiteral("123456"));
    QCOMPARE(dialog.txtWebProxyPort->text(), QStringLiteral("654321"));
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.clsOutput->FTPServerPort, 123456);
    QCOMPARE(dialog.clsOutput->FTPProxyPort, 654321);
}

void TestWebOutputDialog::addFileUsesWebMode() {
    // Declared before the dialog because the editor lambda keeps a reference to it.
    QList<bool> modes;
    const clsZNTWebOutput fresh;
    frmWebOutputProperties dialog(&fresh);
    // Takes the place of the window for editing a file, so that the test needs no user. It has to
    // be set before show(), which is what starts Add File.
    dialog.fraFiles->editor = [&modes](QWidget*, const clsFileParameters&, bool webMode) {
        modes.append(webMode);
        return MakeFile();
    };
    dialog.show(); // an empty list goes straight into Add File
    // Keeps the event loop running until the list matches, so it does not matter whether the
    // editor is called inside show() or from a later event.
    QTRY_COMPARE(modes, QList<bool>{true});
    QCOMPARE(dialog.fraFiles->Files().size(), size_t(1));
}

// The output has a file but no server name, so OK gets past the file check and fails at the server
// check.
void TestWebOutputDialog::failedCheckKeepsTheDialogOpen() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    clsZNTWebOutput old;
    old.AddUpdateFile(MakeFile());
    frmWebOutputProperties dialog(&old);
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    // Compares the whole list, so a second message after the same click would fail the test as
    // well.
    QCOMPARE(prompter.texts(), QStringList{kServer});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);
    // After a refused OK the dialog can still be cancelled, and clsOutput then stays null, which
    // tells the caller that there is nothing to take over.
    dialog.cmdCancel->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.clsOutput);
}

// Creates the QApplication that the widgets need. The moc output is included after it because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestWebOutputDialog)
#include "tst_weboutputdialog.moc"
