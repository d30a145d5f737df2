/*
 * Drives the file output dialog, and in one test the web output dialog, and checks the grid of
 * template files, the copy options and the output object that OK produces. ScriptedEditor stands
 * in for the template-file dialog: its hook is put on fraFiles, and the tests then read what it
 * was handed and what reached the grid. The dialog works on its own list, so the tests compare
 * clsOutput with the output passed in, which must stay as it was. The last test goes further and
 * runs real publishing through the service, where the modal dialog is worked by a timer queued
 * before it opens.
 */
#include "core/windows/TwipsScale.h"
#include "core/windows/WidgetHelpers.h"
#include "dialogs/FileOutputDialog.h"
#include "dialogs/WebOutputDialog.h"
#include "tests/outputs/FileOutputTestSupport.h"
#include "tests/support/FakePrompter.h"

#include "core/OutputTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The update rule fields keep the defaults of clsFileParameters. The result is a shared pointer
// because several tests compare identity, not just content, to see which object ended up in a
// list.
FileParametersPtr MakeFile(const QString& source, const QString& destination) {
    auto file = std::make_shared<clsFileParameters>();
    file->SetSourceFileName(source);
    file->SetDestinationFileName(destination);
    return file;
}

// A template-file dialog that answers from a queue and records its calls.
struct ScriptedEditor {
    // Taken from the front, one for each call of the hook. An empty queue means the user
    // cancelled.
    QList<FileParametersPtr> answers;
    // Addresses only, nothing is kept alive by them. They are good for counting calls and for
    // comparing with an object the test still holds.
    QList<const clsFileParameters*> handed;
    QList<bool> webModes;

    // The lambda captures this, so the ScriptedEditor has to outlive every call the dialog makes
    // through the hook. A null result is how a cancelled dialog is reported to the caller.
    TemplateFileEditor Hook() {
        return [this](QWidget*, const clsFileParameters& parms, bool webMode) {
            handed.append(&parms);
            webModes.append(webMode);
            return answers.isEmpty() ? nullptr : answers.takeFirst();
        };
    }
};

// Works the file output dialog that is shown modally, once it is up.
void WithShownDialog(const std::function<void(frmFileOutputProperties&)>& work) {
    // The cast gives null both when no modal window is up yet and when the modal window is of
    // another class. In either case the function queues itself again after 10 ms. The lambda
    // copies work, since the reference would be gone by the time the timer fires.
    auto* dialog = qobject_cast<frmFileOutputProperties*>(QApplication::activeModalWidget());
    if (!dialog) {
        QTimer::singleShot(10, [work] { WithShownDialog(work); });
        return;
    }
    work(*dialog);
}

// A cell that was never filled has no item, so it reads as an empty string and a wrong grid fails
// the comparison instead of crashing the test.
QString Cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

class TestFileOutputDialog : public QObject {
    Q_OBJECT

private slots:
    void updateRulesText_data();
    void updateRulesText();
    void checkNeedsAFile();

    void addingGoesStraightIntoAddFile();
    void newOutputShowsTheClassDefaults();
    void gridShowsTheFiles();
    void editReplacesTheRowAndCancelDiscardsIt();
    void removeMovesTheRowsUp();
    void okBuildsANewOutputWithTheList();
    void doubleClickOnAnEmptyGridOpensNothing();
    void loadedGridIsReadyForRemoveFile_data();
    void loadedGridIsReadyForRemoveFile();
    void okKeepsWhatTheOldOutputCopied_data();
    void okKeepsWhatTheOldOutputCopied();

private:
    // Shared by the test functions of this class, so a test that compares the whole list of
    // messages clears it first.
    FakePrompter prompter;
};

void TestFileOutputDialog::updateRulesText_data() {
    // The flags are a bit set with one letter per known bit. 9 is 1 + 8, the first and fourth
    // bits, which gives the first and fourth letters of ACJSVU: "AS". 63 sets the six lowest bits
    // and gives the full text.
    QTest::addColumn<int>("useRules");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    // With the rules off the flags do not matter, even when the six known bits are set.
    QTest::newRow("rules off") << 0 << 63 << "Always";
    QTest::newRow("no item") << 1 << 0 << "No item";
    QTest::newRow("song and advert") << 1 << 9 << "AS";
    QTest::newRow("all six") << 1 << 63 << "ACJSVU";
    // 64 is not zero, so the text is not "No item", but it has no letter either, which leaves an
    // empty string.
    QTest::newRow("unknown bits only") << 1 << 64 << "";
}

void TestFileOutputDialog::updateRulesText() {
    QFETCH(int, useRules);
    QFETCH(int, flags);
    clsFileParameters file;
    file.UseUpdateRules = useRules;
    file.UpdateRulesFlags = flags;
    QTEST(UpdateRulesText(file), "text");
}

void TestFileOutputDialog::checkNeedsAFile() {
    FileOutputFields fields;
    // The check returns a message when it refuses the fields and an empty optional when they pass.
    // The paths themselves are not examined here: "a" and "b" are enough.
    QCOMPARE(CheckFileOutputFields(fields).value_or(QString()),
             QStringLiteral("You have not added any files."));
    fields.files.push_back(MakeFile(QStringLiteral("a"), QStringLiteral("b")));
    QVERIFY(!CheckFileOutputFields(fields));
}

void TestFileOutputDialog::addingGoesStraightIntoAddFile() {
    ScopedPrompter scoped(prompter);
    prompter.clear();
    ScriptedEditor editor; // the template-file dialog is cancelled
    const clsZNTFileOutput fresh;
    frmFileOutputProperties dialog(&fresh);
    // The hook has to be in place before show(), because showing the dialog for an output without
    // files opens the template-file dialog with no click.
    dialog.fraFiles->editor = editor.Hook();
    dialog.show();
    // Waits with the event loop running, so the test holds whether the editor is opened during
    // show() or by a later event.
    QTRY_COMPARE(editor.handed.size(), 1);
    QCOMPARE(editor.webModes, QList<bool>{false});
    QCOMPARE(dialog.fraFiles->grdFiles->rowCount(), 0);
    // The cancelled editor left the list empty, so OK is refused with a message and the dialog
    // stays up. Closing it afterwards must leave clsOutput null.
    dialog.cmdOK->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("You have not added any files.")});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Information);
    dialog.close();
    QVERIFY(!dialog.clsOutput);
}

void TestFileOutputDialog::newOutputShowsTheClassDefaults() {
    const clsZNTFileOutput fresh;
    frmFileOutputProperties dialog(&fresh);
    QVERIFY(dialog.chkCopyAdditionalFiles->isChecked());
    QVERIFY(dialog.chkAlwaysCopyFiles->isEnabled());
    QVERIFY(!dialog.chkAlwaysCopyFiles->isChecked());
    QVERIFY(!dialog.fraFiles->cmdRemoveFile->isEnabled());
    // The second box can be used only while the first is ticked, and this must follow a change
    // made in the open dialog, not just the loaded state.
    dialog.chkCopyAdditionalFiles->setChecked(false);
    QVERIFY(!dialog.chkAlwaysCopyFiles->isEnabled());
}

void TestFileOutputDialog::gridShowsTheFiles() {
    clsZNTFileOutput old;
    old.AddUpdateFile(MakeFile(QStringLiteral("/tpl/now.htm"), QStringLiteral("/www/now.htm")));
    // A path with backslashes, to show that the Source column cuts the folder off this form as
    // well as off the "/" form in the first row. The flags 9 then give "AS" in the last column.
    auto ruled = MakeFile(QStringLiteral("C:\\tpl\\next.htm"), QStringLiteral("next.htm"));
    ruled->UseUpdateRules = 1;
    ruled->UpdateRulesFlags = 9;
    old.AddUpdateFile(ruled);
    frmFileOutputProperties dialog(&old);
    const QTableWidget* grid = dialog.fraFiles->grdFiles;
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Source"));
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Update?"));
    QCOMPARE(Cell(grid, 0, 0), QStringLiteral("1"));
    QCOMPARE(Cell(grid, 0, 1), QStringLiteral("now.htm"));
    QCOMPARE(Cell(grid, 0, 3), QStringLiteral("Always"));
    QCOMPARE(Cell(grid, 1, 1), QStringLiteral("next.htm"));
    QCOMPARE(Cell(grid, 1, 3), QStringLiteral("AS"));
}

void TestFileOutputDialog::editReplacesTheRowAndCancelDiscardsIt() {
    clsZNTFileOutput old;
    const auto first = MakeFile(QStringLiteral("/tpl/a.htm"), QStringLiteral("/www/a.htm"));
    old.AddUpdateFile(first);
    ScriptedEditor editor;
    editor.answers = {MakeFile(QStringLiteral("/tpl/b.htm"), QStringLiteral("/www/b.htm"))};
    frmFileOutputProperties dialog(&old);
    dialog.fraFiles->editor = editor.Hook();
    dialog.show();
    // EditCurrentFile works on the grid's current row, so the row is chosen first.
    dialog.fraFiles->grdFiles->setCurrentCell(0, 1);
    dialog.fraFiles->EditCurrentFile();
    QCOMPARE(editor.handed.size(), 1);
    // The editor is given the very object that the old output holds, not a copy of it. An edit
    // therefore has to put a new object into the dialog's list, as writing into this one would
    // change the old output before OK.
    QCOMPARE(editor.handed[0], first.get());
    QCOMPARE(Cell(dialog.fraFiles->grdFiles, 0, 1), QStringLiteral("b.htm"));

    dialog.cmdCancel->click();
    QVERIFY(!dialog.clsOutput);
    QCOMPARE(old.UpdateFileCount(), 1);
    // Both checks are needed: the old output still points to the same object, and that object
    // still has its first source name.
    QCOMPARE(old.UpdateFile(1), first);
    QCOMPARE(first->SourceFileName(), QStringLiteral("/tpl/a.htm"));
}

void TestFileOutputDialog::removeMovesTheRowsUp() {
    clsZNTFileOutput old;
    for (const char* name : {"a", "b", "c"})
        old.AddUpdateFile(MakeFile(QStringLiteral("/tpl/%1.htm").arg(QLatin1String(name)),
                                   QStringLiteral("%1.htm").arg(QLatin1String(name))));
    frmFileOutputProperties dialog(&old);
    // Row 1 is "b". Once it is removed, "c" moves from row 2 to row 1 and its number changes from
    // 3 to 2, so the first column always counts without gaps.
    dialog.fraFiles->grdFiles->setCurrentCell(1, 1);
    QVERIFY(dialog.fraFiles->cmdRemoveFile->isEnabled());
    dialog.fraFiles->cmdRemoveFile->click();
    const QTableWidget* grid = dialog.fraFiles->grdFiles;
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(Cell(grid, 1, 0), QStringLiteral("2"));
    QCOMPARE(Cell(grid, 1, 1), QStringLiteral("c.htm"));
    // The removal touched the dialog's list only, as OK was not pressed.
    QCOMPARE(old.UpdateFileCount(), 3);
}

void TestFileOutputDialog::okBuildsANewOutputWithTheList() {
    clsZNTFileOutput old;
    const auto first = MakeFile(QStringLiteral("/tpl/a.htm"), QStringLiteral("/www/a.htm"));
    old.AddUpdateFile(first);
    // An unusual pair on purpose: the second option is on while the first, which enables its box,
    // is off. The box must then show ticked but disabled, and OK must still store 1 for it.
    old.CopyAdditionalFiles = 0;
    old.AlwaysCopyFiles = 1;
    ScriptedEditor editor;
    const auto added = MakeFile(QStringLiteral("/tpl/b.htm"), QStringLiteral("/www/b.htm"));
    editor.answers = {added};
    frmFileOutputProperties dialog(&old);
    QVERIFY(!dialog.chkCopyAdditionalFiles->isChecked());
    QVERIFY(!dialog.chkAlwaysCopyFiles->isEnabled());
    QVERIFY(dialog.chkAlwaysCopyFiles->isChecked());
    dialog.fraFiles->editor = editor.Hook();
    dialog.show();
    dialog.fraFiles->cmdAddFile->click();
    dialog.cmdOK->click();
    QVERIFY(!dialog.isVisible());
    const auto& built = *dialog.clsOutput;
    QVERIFY(&built != &old);
    QCOMPARE(built.UpdateFileCount(), 2);
    // The new output shares the file objects with the old one. The untouched entry is the same
    // pointer, and the added one comes after it.
    QCOMPARE(built.UpdateFile(1), first);
    QCOMPARE(built.UpdateFile(2), added);
    QCOMPARE(built.CopyAdditionalFiles, qint16(0));
    QCOMPARE(built.AlwaysCopyFiles, qint16(1)); // stored even while disabled
    QCOMPARE(old.UpdateFileCount(), 1);
}

void TestFileOutputDialog::doubleClickOnAnEmptyGridOpensNothing() {
    clsZNTFileOutput old;
    old.AddUpdateFile(MakeFile(QStringLiteral("a"), QStringLiteral("b")));
    ScriptedEditor editor;
    frmFileOutputProperties dialog(&old);
    dialog.fraFiles->editor = editor.Hook();
    dialog.fraFiles->grdFiles->setCurrentCell(0, 0);
    // Takes away the only row, so the grid is empty although a cell had been current.
    // EditCurrentFile is then called directly, and it must notice that there is no row before it
    // asks the editor for anything.
    dialog.fraFiles->cmdRemoveFile->click();
    dialog.fraFiles->EditCurrentFile();
    QVERIFY(editor.handed.isEmpty());
}

void TestFileOutputDialog::loadedGridIsReadyForRemoveFile_data() {
    QTest::addColumn<bool>("web");
    QTest::addColumn<int>("files");
    QTest::newRow("file output") << false << 2;
    QTest::newRow("web output") << true << 2;
    QTest::newRow("two-digit numbers") << false << 12;
}

// The grid's columns have their designed widths in the grid's font (the
// number column wider only where a number would not show), the number
// column cannot be resized, and Remove File works on the first row without
// a click in the grid.
void TestFileOutputDialog::loadedGridIsReadyForRemoveFile() {
    QFETCH(bool, web);
    QFETCH(int, files);
    // Kept beside the outputs so that the pointer at the front of the dialog's list can be
    // compared after the removal.
    FileParametersList list;
    for (int n = 1; n <= files; ++n)
        list.push_back(
            MakeFile(QStringLiteral("/tpl/%1.htm").arg(n), QStringLiteral("%1.htm").arg(n)));
    clsZNTFileOutput fileOutput;
    clsZNTWebOutput webOutput;
    for (const auto& file : list) {
        fileOutput.AddUpdateFile(file);
        webOutput.AddUpdateFile(file);
    }
    // Owns the dialog, while controls is a second, non-owning pointer to the same object through
    // its other base class. This lets the rest of the test treat both dialogs alike.
    std::unique_ptr<QDialog> dialog;
    TemplateFilesControls* controls = nullptr;
    if (web) {
        auto* webDialog = new frmWebOutputProperties(&webOutput);
        controls = webDialog;
        dialog.reset(webDialog);
    } else {
        auto* fileDialog = new frmFileOutputProperties(&fileOutput);
        controls = fileDialog;
        dialog.reset(fileDialog);
    }
    dialog->show();
    // Widths are measured and a real mouse click is sent below, so the window must be on screen
    // with its layout done.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTableWidget* grid = controls->fraFiles->grdFiles;
    const TwipsScale scale = TwipsScale::Of(*grid);
    const double numberWidth =
        QFontMetricsF(grid->font()).horizontalAdvance(QString::number(files));
    QVERIFY2(numberWidth + CellTextMargin(*grid) <= grid->columnWidth(0),
             "the highest number shows whole");
    // The exact width is asked for only with one-digit numbers. With 12 files the column may have
    // been widened to fit "12", which the check above covers.
    if (files < 10)
        QCOMPARE(grid->columnWidth(0), scale.X(200));
    QCOMPARE(grid->columnWidth(1), scale.X(1450));
    QCOMPARE(grid->columnWidth(2), scale.X(1450));
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // No cell was made current before this click, so it works only if loading the files already
    // chose the first row. "2.htm" then becomes row 0 with number 1.
    QTest::mouseClick(controls->fraFiles->cmdRemoveFile, Qt::LeftButton);
    QCOMPARE(grid->rowCount(), files - 1);
    QCOMPARE(Cell(grid, 0, 0), QStringLiteral("1"));
    QCOMPARE(Cell(grid, 0, 1), QStringLiteral("2.htm"));
    QCOMPARE(controls->fraFiles->Files().size(), size_t(files - 1));
    QCOMPARE(controls->fraFiles->Files().front(), list[1]);
}

void TestFileOutputDialog::okKeepsWhatTheOldOutputCopied_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("same folder") << "web";
    QTest::newRow("another folder") << "web2";
}

// OK gives a new output object. When its template file 1 still publishes
// into the same folder, it takes over the pictures the old one copied there:
// a picture the old one copied goes once no page names it.
void TestFileOutputDialog::okKeepsWhatTheOldOutputCopied() {
    QFETCH(QString, folder);
    FileOutputFixture fx;
    // Made beforehand so that the "another folder" row has a place to publish into.
    QVERIFY(QDir(fx.Path()).mkpath("web2"));
    FileOutputFixture::WriteFile(fx.Path("pictures/a.jpg"), "picture a");
    FileOutputFixture::WriteFile(fx.Path("templates/now.htm"),
                                 "<ZNT_NOW_PICTUREFILENAME>|<ZNT_NOW_ITEMNAME>");
    fx.WriteFileOutput({{fx.Path("templates/now.htm"), fx.Path("web/now.htm")}});
    QVERIFY(fx.Open());
    fx.SetCurrent("One", 7, {fx.Path("pictures/a.jpg")});
    fx.Run();
    // The first run by the old output copied the picture beside the page. The rest of the test is
    // about who looks after that copy.
    QCOMPARE(fx.FolderNames("web"), (QStringList{"a.jpg", "now.htm"}));

    // Template file 1 edited to publish into `folder`, then OK.
    ScriptedEditor editor;
    editor.answers = {MakeFile(fx.Path("templates/now.htm"), fx.Path(folder + "/now.htm"))};
    // RunFileOutputDialog does not return until the dialog closes, so the work is queued first and
    // runs inside the dialog's own event loop. In it the order counts: hook, current row, edit,
    // and OK last, since OK ends the dialog. The captured editor lives until the end of the test.
    QTimer::singleShot(0, [&editor] {
        WithShownDialog([&editor](frmFileOutputProperties& dialog) {
            dialog.fraFiles->editor = editor.Hook();
            dialog.fraFiles->grdFiles->setCurrentCell(0, 1);
            dialog.fraFiles->EditCurrentFile();
            dialog.cmdOK->click();
        });
    });
    const OutputPtr old = fx.service->Output(OutputTypeFile, 1);
    const OutputPtr edited = RunFileOutputDialog(nullptr, old);
    QVERIFY(edited);
    // Shows that the queued work really reached the editor, so the new path in edited comes from
    // the scripted answer.
    QCOMPARE(editor.handed.size(), 1);
    // The service window puts it in the old one's place.
    old->StopOutput();
    // The old output is stopped before its place is taken, and the new one is started only once it
    // is in the service, so the two never run side by side.
    fx.service->SetFileOutput(1, edited);
    edited->StartOutput(&fx.pageBox);

    fx.SetCurrent("Two", 7, {fx.Path("pictures/a.jpg")});
    fx.Run();
    QCOMPARE(FileOutputFixture::ReadFile(fx.Path(folder + "/now.htm")), QByteArray("a.jpg|Two"));
    // No picture this time. The page falls back to "nopicture.jpg", nothing names a.jpg any more,
    // and the copy must go from the folder. In the "web" row that copy was first made by the old
    // output, so this works only if the new one took it over.
    fx.SetCurrent("Three", 7);
    fx.Run();
    QCOMPARE(edited->Status(), 4);
    QCOMPARE(FileOutputFixture::ReadFile(fx.Path(folder + "/now.htm")),
             QByteArray("nopicture.jpg|Three"));
    QCOMPARE(fx.FolderNames(folder), QStringList{"now.htm"});
    // Another folder's output leaves the old folder as it was.
    if (folder != "web")
        QCOMPARE(fx.FolderNames("web"), (QStringList{"a.jpg", "now.htm"}));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFileOutputDialog)
#include "tst_fileoutputdialog.moc"
