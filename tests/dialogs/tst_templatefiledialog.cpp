/*
 * These tests drive the template file dialog on two levels: table-driven cases feed a plain fields
 * struct to the check and build functions, and the rest operate a real dialog through its widgets.
 * Each dialog starts from a parameters object and a web or file mode flag, and its outcome is read
 * from the result pointer: a new object after an accepted OK, null after a refusal or Cancel.
 * Where browsing is scripted, the hook has to be in place before the dialog is shown, because the
 * first activation may already browse. The object handed in must stay unchanged throughout.
 */
#include "dialogs/OutputDialogParts.h"
#include "dialogs/TemplateFileDialog.h"
#include "tests/support/FakePrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The checks compare whole texts, so a change of wording in the dialog has to be repeated here.
const QString kRefreshMessage = QStringLiteral(
    "You can only give a number from 1 to 3600 seconds (1 Hour) for the Auto-Refresh");
const QString kBackslashMessage =
    QStringLiteral("You cannot use the \"\\\" character in the destination file name.\n"
                   "Web/WAP servers use a \"/\" instead");
const QString kSameMessage = QStringLiteral(
    "The Source and Destination filenames cannot be the same in the same directory.");

// A file dialog that answers from a queue and records what it was asked.
struct ScriptedBrowser {
    // Used from the front, one per request. An empty optional stands for a cancelled dialog.
    QList<std::optional<QString>> answers;
    // Filled before an answer is chosen, so cancelled requests count too.
    QList<FileBrowseRequest> asked;

    // The returned function keeps a pointer to this object, which must therefore outlive its use
    // by the dialog. The tests declare the browser before the dialog, so it is destroyed after it.
    FileBrowser Hook() {
        return [this](QWidget*, const FileBrowseRequest& request) {
            asked.append(request);
            // Once the queue is used up, further requests are answered as cancelled; takeFirst
            // must not be called on an empty list.
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
    }
};

} // namespace

class TestTemplateFileDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names must be changed together.
    void checks_data();
    void checks();
    void refreshSecondsStored_data();
    void refreshSecondsStored();
    void rulesFlags_data();
    void rulesFlags();

    void newFileShowsDefaults();
    void handedInFileIsShownAndOkGivesANewObject();
    void firstActivationBrowsesInFileMode();
    void firstActivationInWebModeFillsTheDestination();
    void cancelledBrowseChangesNothing();
    void failedCheckKeepsTheDialogOpen();
    void cancelGivesNothing();
    void typingKeepsTheFormatsLineBreaks_data();
    void typingKeepsTheFormatsLineBreaks();

private:
    // One test object serves the whole run, so messages recorded here outlast a single test; a
    // test that reads them clears them first.
    FakePrompter prompter;
};

// An empty message column means that the fields are accepted. Apart from the rows about empty or
// equal names, each row keeps both names valid, so that the rule under test alone decides.
void TestTemplateFileDialog::checks_data() {
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message");
    const QString src = QStringLiteral("/tpl/now.htm");
    QTest::newRow("good file") << false << false << "" << src << "/www/now.htm"
                               << "";
    QTest::newRow("refresh 0") << false << true << "0" << src << "out.htm" << kRefreshMessage;
    QTest::newRow("refresh -5") << false << true << "-5" << src << "out.htm" << kRefreshMessage;
    QTest::newRow("refresh 3600") << false << true << "3600" << src << "out.htm"
                                  << "";
    // The seconds are checked as stored, rounded half to even.
    QTest::newRow("refresh 3600.4 is 3600") << false << true << "3600.4" << src << "out.htm"
                                            << "";
    // The tie goes to the even neighbour: 3600.5 becomes 3600 and is still in range, whereas
    // rounding half up would give 3601 and a refusal.
    QTest::newRow("refresh 3600.5 is 3600") << false << true << "3600.5" << src << "out.htm"
                                            << "";
    QTest::newRow("refresh 3600.6 is 3601")
        << false << true << "3600.6" << src << "out.htm" << kRefreshMessage;
    QTest::newRow("refresh 0.4 is 0")
        << false << true << "0.4" << src << "out.htm" << kRefreshMessage;
    // The same tie rule at the lower end: .5 becomes 0, which is below 1. It also shows that a
    // number may lack its leading digit.
    QTest::newRow("refresh .5 is 0")
        << false << true << ".5" << src << "out.htm" << kRefreshMessage;
    QTest::newRow("refresh 0.6 is 1") << false << true << "0.6" << src << "out.htm"
                                      << "";
    // The number at the start counts and the text after it is ignored, so this is 30. Text without
    // a number, as in the next row, gets the same message as one out of range.
    QTest::newRow("refresh 30 secs") << false << true << "30 secs" << src << "out.htm"
                                     << "";
    QTest::newRow("refresh text") << false << true << "soon" << src << "out.htm" << kRefreshMessage;
    QTest::newRow("refresh off, any text") << false << false << "soon" << src << "out.htm"
                                           << "";
    // A backslash is refused in web mode alone; the file mode row further down accepts a path full
    // of them.
    QTest::newRow("web: backslash")
        << true << false << "" << src << "pages\\now.htm" << kBackslashMessage;
    QTest::newRow("web: slash") << true << false << "" << src << "pages/now.htm"
                                << "";
    QTest::newRow("file: slash") << false << false << "" << src << "pages/now.htm"
                                 << "";
    QTest::newRow("file: backslash") << false << false << "" << src << "C:\\www\\now.htm"
                                     << "";
    // Both names are missing but one message is expected, which fixes the order of the checks:
    // source before destination.
    QTest::newRow("both empty: source first") << false << false << ""
                                              << ""
                                              << ""
                                              << "You must choose a Source File to use.";
    QTest::newRow("web: empty source") << true << false << ""
                                       << ""
                                       << "x"
                                       << "You must choose a Source Page to use.";
    QTest::newRow("empty destination") << false << false << "" << src << ""
                                       << "You must choose an Destination File to use.";
    // Names are not trimmed before the test for emptiness. The two differ in length, so the rule
    // against equal names does not apply either.
    QTest::newRow("blanks pass") << false << false << ""
                                 << " "
                                 << "  "
                                 << "";
    QTest::newRow("same") << false << false << "" << src << src << kSameMessage;
    // The comparison is case-sensitive: /tpl/now.htm and /TPL/now.htm count as two files.
    QTest::newRow("same but for case") << false << false << "" << src << "/TPL/now.htm"
                                       << "";
}

void TestTemplateFileDialog::checks() {
    TemplateFileFields fields;
    QFETCH(bool, web);
    QFETCH(bool, refresh);
    QFETCH(QString, seconds);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    fields.webMode = web;
    fields.addRefreshTag = refresh;
    fields.refreshSeconds = seconds;
    fields.source = source;
    fields.destination = destination;
    // The check returns an optional message; no message becomes the empty string that the accepted
    // rows expect.
    QCOMPARE(CheckTemplateFileFields(fields).value_or(QString()), message);
}

void TestTemplateFileDialog::refreshSecondsStored_data() {
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("stored");
    QTest::newRow("on, 90") << true << "90" << 90;
    // Building does not repeat the range check: 0.4 is stored as 0, although the check refuses it
    // while the tag is on.
    QTest::newRow("on, 0.4") << true << "0.4" << 0;
    QTest::newRow("on, 2.5 half to even") << true << "2.5" << 2;
    // With the tag off the typed 90 is dropped and 0 is stored.
    QTest::newRow("off") << false << "90" << 0;
}

void TestTemplateFileDialog::refreshSecondsStored() {
    QFETCH(bool, refresh);
    QFETCH(QString, seconds);
    QFETCH(int, stored);
    TemplateFileFields fields;
    fields.addRefreshTag = refresh;
    fields.refreshSeconds = seconds;
    QCOMPARE(BuildTemplateFile(fields)->RefreshTagSeconds, stored);
}

void TestTemplateFileDialog::rulesFlags_data() {
    QTest::addColumn<bool>("useRules");
    QTest::addColumn<bool>("whenTrue");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("stored");
    // The no-item choice wins over the checked types: bits 9 are stored as 0.
    QTest::newRow("no item") << true << false << 9 << 0;
    QTest::newRow("song and advert") << true << true << 9 << 9;
    // This stores the same 0 as the no-item choice, so the two can't be told apart later: it reads
    // back with whenAnyTrue false.
    QTest::newRow("when true, nothing checked") << true << true << 0 << 0;
    // Switching the rules off clears only the use flag; the chosen types are kept.
    QTest::newRow("rules off still stored") << false << true << 32 << 32;
}

void TestTemplateFileDialog::rulesFlags() {
    QFETCH(bool, useRules);
    QFETCH(bool, whenTrue);
    QFETCH(int, bits);
    QFETCH(int, stored);
    TemplateFileFields fields;
    fields.useUpdateRules = useRules;
    fields.whenAnyTrue = whenTrue;
    fields.typeBits = bits;
    const auto built = BuildTemplateFile(fields);
    QCOMPARE(built->UpdateRulesFlags, stored);
    QCOMPARE(built->UseUpdateRules, useRules ? 1 : 0);
    // Read back: no flags shows the no-item option.
    QCOMPARE(TemplateFileFields::FromParameters(built.get(), false).whenAnyTrue, stored != 0);
}

void TestTemplateFileDialog::newFileShowsDefaults() {
    const clsFileParameters fresh;
    // Neither dialog in this test is shown, so the widgets are seen as construction leaves them,
    // and the browsing that starts on activation when both names are empty can't interfere.
    frmGetFileParameters dialog(&fresh, false);
    QVERIFY(dialog.chkAddNoCache->isChecked());
    QVERIFY(!dialog.chkAddRefreshTag->isChecked());
    QCOMPARE(dialog.txtRefreshSeconds->text(), QStringLiteral("30"));
    // The default of 30 seconds is visible but can't be edited while the refresh tag is off.
    QVERIFY(!dialog.txtRefreshSeconds->isEnabled());
    QVERIFY(!dialog.chkUseUpdateRules->isChecked());
    QVERIFY(!dialog.comboUpdateRulesItem->isEnabled());
    QCOMPARE(dialog.comboUpdateRulesItem->currentText(), QStringLiteral("Current Item"));
    QVERIFY(dialog.optUseWhenNoItem->isChecked());
    for (QCheckBox* box : dialog.typeBoxes) {
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isEnabled());
    }
    QCOMPARE(dialog.txtSimpleText->Format(), clsFileParameters::DefaultSimpleTextFormat());
    QVERIFY(dialog.cmdBrowseDest->isEnabled());
    QCOMPARE(dialog.lblSource->text(), QStringLiteral("&Source File"));

    frmGetFileParameters web(&fresh, true);
    QVERIFY(!web.cmdBrowseDest->isEnabled());
    QCOMPARE(web.lblDestination->text(), QStringLiteral("&Output Page"));
    QCOMPARE(web.optUseWhenTrue->text(),
             QStringLiteral("Update this Page when any of the following are true:"));
}

void TestTemplateFileDialog::handedInFileIsShownAndOkGivesANewObject() {
    clsFileParameters old;
    old.SetSourceFileName(QStringLiteral("/tpl/now.htm"));
    old.SetDestinationFileName(QStringLiteral("/www/now.htm"));
    // Any nonzero value has to count as on: -1 is shown as checked here and comes back from OK as
    // 1.
    old.UseUpdateRules = -1;
    old.UpdateRulesFlags = clsFileParameters::UpdateRuleSong;
    old.UpdateRulesUsingItem = 2;
    old.RefreshTagSeconds = 45;
    frmGetFileParameters dialog(&old, false);
    QVERIFY(dialog.chkUseUpdateRules->isChecked());
    QVERIFY(dialog.optUseWhenTrue->isChecked());
    QVERIFY(dialog.typeBoxes[3]->isChecked());
    QVERIFY(dialog.typeBoxes[3]->isEnabled());
    QCOMPARE(dialog.comboUpdateRulesItem->currentIndex(), 2);
    QVERIFY(dialog.txtRefreshSeconds->isEnabled());
    QCOMPARE(dialog.txtRefreshSeconds->text(), QStringLiteral("45"));

    // Adds 1 to the song flag, 8, which is already set, so OK must deliver 9.
    dialog.typeBoxes[0]->setChecked(true);
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.clsFileParms);
    // A separate object, not the old one edited in place; the old flags are still 8 at the end.
    QVERIFY(dialog.clsFileParms.get() != &old);
    QCOMPARE(dialog.clsFileParms->UpdateRulesFlags, 9);
    QCOMPARE(dialog.clsFileParms->UseUpdateRules, 1);
    // The path part is split off the full name and keeps its trailing slash.
    QCOMPARE(dialog.clsFileParms->DestinationPath, QStringLiteral("/www/"));
    QCOMPARE(old.UpdateRulesFlags, 8);
}

void TestTemplateFileDialog::firstActivationBrowsesInFileMode() {
    ScriptedBrowser browser;
    browser.answers = {QStringLiteral("/tpl/now.htm"), QStringLiteral("/www/current.htm")};
    const clsFileParameters fresh;
    frmGetFileParameters dialog(&fresh, false);
    dialog.browser = browser.Hook();
    dialog.show();
    // Activation arrives through the event loop after show, so the test waits for both requests
    // instead of expecting them at once.
    QTRY_COMPARE(browser.asked.size(), 2);
    QVERIFY(!browser.asked[0].save);
    QCOMPARE(browser.asked[0].initialName, QStringLiteral("*.ht*"));
    QCOMPARE(browser.asked[0].title, QStringLiteral("Select the Source File you want to use:"));
    QVERIFY(browser.asked[1].save);
    // The save dialog suggests the file name of the source just chosen, without its folder.
    QCOMPARE(browser.asked[1].initialName, QStringLiteral("now.htm"));
    QCOMPARE(dialog.txtSourceFile->text(), QStringLiteral("/tpl/now.htm"));
    QCOMPARE(dialog.txtDestination->text(), QStringLiteral("/www/current.htm"));
}

void TestTemplateFileDialog::firstActivationInWebModeFillsTheDestination() {
    ScriptedBrowser browser;
    browser.answers = {QStringLiteral("/tpl/now.htm")};
    const clsFileParameters fresh;
    frmGetFileParameters dialog(&fresh, true);
    dialog.browser = browser.Hook();
    dialog.show();
    QTRY_COMPARE(browser.asked.size(), 1);
    // Lets pending events run, so that an unwanted second request would have been recorded before
    // the count is compared again.
    QTest::qWait(0);
    QCOMPARE(browser.asked.size(), 1);
    // In web mode the destination isn't browsed for; it takes the source's file name without the
    // folder.
    QCOMPARE(dialog.txtDestination->text(), QStringLiteral("now.htm"));
}

void TestTemplateFileDialog::cancelledBrowseChangesNothing() {
    ScriptedBrowser browser; // every answer: cancelled
    clsFileParameters old;
    // One name is enough to stop the browsing on activation, so the requests counted below come
    // from the two clicks.
    old.SetSourceFileName(QStringLiteral("/tpl/a.htm"));
    frmGetFileParameters dialog(&old, false);
    dialog.browser = browser.Hook();
    dialog.show();
    QCoreApplication::processEvents();
    QVERIFY(browser.asked.isEmpty()); // not both empty: no browsing on activation
    dialog.cmdBrowseSource->click();
    dialog.cmdBrowseDest->click();
    QCOMPARE(browser.asked.size(), 2);
    // Browsing starts in the folder of the current source, /tpl for /tpl/a.htm.
    QCOMPARE(browser.asked[0].folder, QStringLiteral("/tpl"));
    QCOMPARE(dialog.txtSourceFile->text(), QStringLiteral("/tpl/a.htm"));
    QCOMPARE(dialog.txtDestination->text(), QString());
}

void TestTemplateFileDialog::failedCheckKeepsTheDialogOpen() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    clsFileParameters old;
    old.SetSourceFileName(QStringLiteral("/tpl/a.htm"));
    // One real backslash once the literal is read. It is refused because the dialog below is in
    // web mode.
    old.SetDestinationFileName(QStringLiteral("pages\\a.htm"));
    frmGetFileParameters dialog(&old, true);
    dialog.show();
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.clsFileParms);
    QCOMPARE(prompter.texts(), QStringList{kBackslashMessage});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);
    // Closing after a refused OK must not deliver a result either.
    dialog.close();
    QVERIFY(!dialog.clsFileParms);
}

void TestTemplateFileDialog::cancelGivesNothing() {
    clsFileParameters old;
    old.SetSourceFileName(QStringLiteral("/tpl/a.htm"));
    old.SetDestinationFileName(QStringLiteral("/www/a.htm"));
    frmGetFileParameters dialog(&old, false);
    dialog.show();
    // An edit that Cancel has to discard: it reaches neither the result nor the object handed in.
    dialog.txtDestination->setText(QStringLiteral("/elsewhere.htm"));
    dialog.cmdCancel->click();
    QVERIFY(!dialog.clsFileParms);
    QCOMPARE(old.DestinationFileName(), QStringLiteral("/www/a.htm"));
}

// Qt's text editors hold line breaks in a form of their own, so the stored kind of each break has
// to survive an edit. The x typed at the end makes sure the text really changes.
void TestTemplateFileDialog::typingKeepsTheFormatsLineBreaks_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("enterFirst");
    QTest::addColumn<QString>("result");
    QTest::newRow("CR LF") << "<ZNT_NOW_ITEMNAME>\r\n<ZNT_NOW_ARTISTS>" << false
                           << "<ZNT_NOW_ITEMNAME>\r\n<ZNT_NOW_ARTISTS>x";
    QTest::newRow("CR LF at the end") << "a\r\n" << false << "a\r\nx";
    // Mixed breaks are kept one by one, not unified: LF stays LF and CR stays CR.
    QTest::newRow("lone LF and lone CR") << "a\nb\rc" << false << "a\nb\rcx";
    QTest::newRow("Enter types CR LF") << "a\r\nb" << true << "a\r\nb\r\nx";
}

void TestTemplateFileDialog::typingKeepsTheFormatsLineBreaks() {
    QFETCH(QString, stored);
    QFETCH(bool, enterFirst);
    clsFileParameters old;
    old.SetSourceFileName(QStringLiteral("/tpl/a.htm"));
    old.SetDestinationFileName(QStringLiteral("/www/a.htm"));
    old.SimpleTextFormat = stored;
    frmGetFileParameters dialog(&old, false);
    dialog.show();
    dialog.tbsOptions->setCurrentIndex(2);
    // Typing has to land behind the stored text, where the expected results have the x.
    dialog.txtSimpleText->moveCursor(QTextCursor::End);
    if (enterFirst)
        QTest::keyClick(dialog.txtSimpleText, Qt::Key_Return);
    QTest::keyClicks(dialog.txtSimpleText, QStringLiteral("x"));
    dialog.cmdOK->click();
    QVERIFY(dialog.clsFileParms);
    // QTEST fetches the expected value from the row's result column itself, which is why that
    // column has no QFETCH above.
    QTEST(dialog.clsFileParms->SimpleTextFormat, "result");
    QCOMPARE(old.SimpleTextFormat, stored);
}

// The widgets need the application object this macro creates. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTemplateFileDialog)
#include "tst_templatefiledialog.moc"
