// The configuration-set chooser: the list from "ConfigFiles", choosing and
// cancelling, and the copy, rename and delete commands.
#include "../PlayoutFixture.h"
#include "NotAFile.h"
#include "core/Registry.h"
#include "platform/IniFile.h"
#include "playout/windows/frmMultiConfig.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

// Drives the chooser window through its own widgets and menu actions, then checks the stored list,
// the ini files and the rows shown. A test creates its fixture first, writes the list and any ini
// files it needs, and only then builds the chooser, whose rows are already there once the
// constructor returns. Questions for text go through the chooser's InputBox, which Answer
// replaces, while message boxes go to the fixture's prompter, where a test queues Yes or No before
// it triggers the command. The last test reaches the chooser through WindowPlayoutDialogs instead.
class TestMultiConfig : public QObject {
    Q_OBJECT

private slots:
    void missingListEntersStandardFile();
    void namesSeparatedByBlanks();
    // Qt Test calls the slot with the _data suffix first, then runs the slot of the same name once
    // for each row it added.
    void iconsFollowDataFolder_data();
    void iconsFollowDataFolder();
    void okNeedsSelection();
    void cancelAndCloseGiveEmptyChoice_data();
    void cancelAndCloseGiveEmptyChoice();
    void clickSetsToolTip();
    void copy_data();
    void copy();
    void copyCancelled();
    void copyOfASetThatIsNoFile_data();
    void copyOfASetThatIsNoFile();
    void renameWritesDescription();
    void deleteRemovesFileAndEntry();
    void deleteAnsweredNo();
    void deleteLastSetRefused();
    void deleteLeavesFilesOutsideTheIniFolder_data();
    void deleteLeavesFilesOutsideTheIniFolder();
    void playoutDialogsHideOptions();
};

namespace {

// The tests write the list under this key and hand the same key to the chooser; with two different
// keys the chooser would not see the list a test has set.
const QString kKey = QStringLiteral("SOFTWARE\\Tolvane\\Castrel");

void SetConfigFiles(const QString& list) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ConfigFiles"), list, QString());
}

// The default cannot be mistaken for a list, so a value that is absent shows up differently from
// one that is empty.
QString ConfigFiles() {
    return GetRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("ConfigFiles"),
                             QStringLiteral("<missing>"));
}

QStringList Texts(const frmMultiConfig& chooser) {
    QStringList texts;
    for (int row = 0; row < chooser.lvwConfigs->count(); ++row)
        texts.append(chooser.lvwConfigs->item(row)->text());
    return texts;
}

// File names in row order, taken from the item data. The visible text is the description, so a
// test needs both Keys and Texts to tell a renamed set from a replaced one.
QStringList Keys(const frmMultiConfig& chooser) {
    QStringList keys;
    for (int row = 0; row < chooser.lvwConfigs->count(); ++row)
        keys.append(chooser.lvwConfigs->item(row)->data(frmMultiConfig::KeyRole).toString());
    return keys;
}

void WriteIni(const QString& name, const QString& description, const QString& data) {
    IniFile ini(name);
    // A null string leaves the entry out, while an empty but non-null string would be written as
    // an empty value. Null therefore stands for a set without a description or data folder.
    if (!description.isNull())
        ini.writeString(QStringLiteral("General"), QStringLiteral("ConfigName"), description);
    if (!data.isNull())
        ini.writeString(QStringLiteral("FileLocations"), QStringLiteral("Data"), data);
}

void Select(frmMultiConfig& chooser, int row) {
    chooser.lvwConfigs->setCurrentRow(row);
}

// Input answers in order; nullopt cancels.
void Answer(frmMultiConfig& chooser, QList<std::optional<QString>> answers,
            QStringList* prompts = nullptr) {
    // The lambda owns its copy of the answers and is mutable because each call takes one off the
    // front. The prompts list is held by pointer, so it must live as long as the chooser may ask.
    chooser.InputBox = [answers, prompts](const QString& prompt, const QString& defaultText,
                                          int maxLength, QString& result) mutable {
        // One string per question, in the form prompt|default|length limit, so that a single
        // comparison covers all three.
        if (prompts)
            prompts->append(prompt + QStringLiteral("|") + defaultText + QStringLiteral("|") +
                            QString::number(maxLength));
        // When the answers run out, any further question counts as cancelled instead of failing on
        // an empty list.
        const std::optional<QString> answer =
            answers.isEmpty() ? std::nullopt : answers.takeFirst();
        result = answer.value_or(QString());
        // True means cancelled, so an answer that is present, even an empty one, returns false.
        return !answer.has_value();
    };
}

} // namespace

void TestMultiConfig::missingListEntersStandardFile() {
    PlayoutFixture fixture;
    // Without this the description checked below could come from a file that was already there;
    // now the chooser itself must have entered it.
    QFile::remove(fixture.Path(QStringLiteral("windows/castrel.ini")));
    frmMultiConfig chooser(kKey, QStringLiteral("castrel.ini"));

    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini"));
    QCOMPARE(IniFile(QStringLiteral("castrel.ini"))
                 .readString(QStringLiteral("General"), QStringLiteral("ConfigName"), QString()),
             QStringLiteral("Standard Configuration"));
    QCOMPARE(Texts(chooser), QStringList{QStringLiteral("Standard Configuration")});
}

void TestMultiConfig::namesSeparatedByBlanks() {
    PlayoutFixture fixture;
    // Both values are null, so no description is written, and the row for this set is expected to
    // show its file name instead.
    WriteIni(QStringLiteral("plain.ini"), QString(), QString());
    // Leading, trailing and repeated blanks must not yield empty rows, and the second studio2.ini
    // must not yield another row: four names become three keys, in order of first appearance.
    SetConfigFiles(QStringLiteral("  castrel.ini   studio2.ini plain.ini  studio2.ini "));
    frmMultiConfig chooser(kKey, QStringLiteral("castrel.ini"));

    QCOMPARE(Keys(chooser),
             (QStringList{QStringLiteral("castrel.ini"), QStringLiteral("studio2.ini"),
                          QStringLiteral("plain.ini")}));
    QCOMPARE(Texts(chooser),
             (QStringList{QStringLiteral("Main Studio"), QStringLiteral("Studio Two"),
                          QStringLiteral("plain.ini")}));
}

void TestMultiConfig::iconsFollowDataFolder_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("icon");
    QTest::newRow("none") << QString() << "localdrive";
    QTest::newRow("server share") << "\\\\server\\share\\data"
                                  << "network";
    QTest::newRow("local") << "D:\\Playout\\Data"
                           << "localdrive";
}

void TestMultiConfig::iconsFollowDataFolder() {
    QFETCH(QString, data);
    QFETCH(QString, icon);
    PlayoutFixture fixture;
    // An empty cell becomes null, so WriteIni leaves the Data entry out rather than writing an
    // empty one.
    WriteIni(QStringLiteral("one.ini"), QStringLiteral("One"), data.isEmpty() ? QString() : data);
    SetConfigFiles(QStringLiteral("one.ini"));
    frmMultiConfig chooser(kKey, QString());
    QCOMPARE(chooser.lvwConfigs->item(0)->data(frmMultiConfig::IconKeyRole).toString(), icon);
}

void TestMultiConfig::okNeedsSelection() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini studio2.ini"));
    frmMultiConfig chooser(kKey, QStringLiteral("castrel.ini"));
    chooser.show();
    // This clears the selection but not a current row, so OK has to go by what is selected.
    chooser.lvwConfigs->clearSelection();

    chooser.cmdOK->click();
    QVERIFY(chooser.isVisible());

    Select(chooser, 1);
    chooser.cmdOK->click();
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.ChosenFile(), QStringLiteral("studio2.ini"));
    // OK hands the result over twice, through ChosenFile and through the global path, and the two
    // must agree.
    QCOMPARE(CastrelIniPath, QStringLiteral("studio2.ini"));
}

void TestMultiConfig::cancelAndCloseGiveEmptyChoice_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestMultiConfig::cancelAndCloseGiveEmptyChoice() {
    QFETCH(bool, closeBox);
    PlayoutFixture fixture;
    // Starts with a value so that the empty path at the end proves that cancelling cleared it.
    CastrelIniPath = QStringLiteral("castrel.ini");
    frmMultiConfig chooser(kKey, QStringLiteral("castrel.ini"));
    Select(chooser, 0);
    // exec blocks until the window closes, so the click is queued beforehand and runs once the
    // dialog's event loop has started.
    QTimer::singleShot(0, &chooser, [&] {
        if (closeBox)
            chooser.close();
        else
            chooser.cmdCancel->click();
    });
    chooser.exec();
    QCOMPARE(chooser.ChosenFile(), QString());
    QCOMPARE(CastrelIniPath, QString());
}

void TestMultiConfig::clickSetsToolTip() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini studio2.ini"));
    frmMultiConfig chooser(kKey, QString());
    chooser.show();
    const QRect row = chooser.lvwConfigs->visualItemRect(chooser.lvwConfigs->item(1));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it.
    QTest::mouseClick(chooser.lvwConfigs->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(chooser.lvwConfigs->toolTip(), QStringLiteral("Selected Configuration : studio2.ini"));
}

void TestMultiConfig::copy_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("newFile");
    QTest::addColumn<QString>("message");
    QTest::newRow("blanks removed") << "New Set 2"
                                    << "NewSet2.ini" << QString();
    QTest::newRow("hyphen refused")
        << "Set-2" << QString() << "You can only use letters and numbers";
    // A name that is empty once its blanks are gone ends the command without a message, unlike the
    // hyphen, which is refused with one.
    QTest::newRow("only blanks") << "   " << QString() << QString();
    // The extension is added before the comparison: "castrel" becomes "castrel.ini", which is the
    // file being copied.
    QTest::newRow("the set's own name")
        << "castrel" << QString() << "Cannot copy 'castrel.ini' onto itself.";
}

void TestMultiConfig::copy() {
    QFETCH(QString, answer);
    QFETCH(QString, newFile);
    QFETCH(QString, message);
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini"));
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 0);
    QStringList prompts;
    // The second answer is used only when the file name is accepted; in the refused rows it stays
    // in the queue.
    Answer(chooser, {answer, QStringLiteral("Copied set")}, &prompts);

    chooser.mnuCopyConfig->trigger();

    // Nothing stands between the two bars because the file name has no default; 20 is the length
    // limit.
    QCOMPARE(prompts.first(),
             QStringLiteral("What filename do you want to use for the new Configuration Set?\n\n"
                            "(You can only use letters and numbers)||20"));
    if (newFile.isEmpty()) {
        QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini"));
        QCOMPARE(fixture.prompter.texts(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        // A refused copy must leave the source's description alone, above all when the name given
        // was the source's own.
        QCOMPARE(
            IniFile(QStringLiteral("castrel.ini"))
                .readString(QStringLiteral("General"), QStringLiteral("ConfigName"), QString()),
            QStringLiteral("Main Studio"));
        return;
    }
    QCOMPARE(prompts.at(1), QStringLiteral("What Description do you want to use for the new "
                                           "Configuration Set?|Copy of Main Studio|30"));
    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini ") + newFile);
    const IniFile copied(newFile);
    QCOMPARE(copied.readString(QStringLiteral("General"), QStringLiteral("ConfigName"), QString()),
             QStringLiteral("Copied set"));
    // The data folder comes across from the source, so the copy differs from it in the description
    // but keeps the other settings checked here.
    QCOMPARE(copied.readString(QStringLiteral("FileLocations"), QStringLiteral("Data"), QString()),
             QStringLiteral("D:\\Playout\\Data"));
    QCOMPARE(Texts(chooser),
             (QStringList{QStringLiteral("Main Studio"), QStringLiteral("Copied set")}));
}

void TestMultiConfig::copyCancelled() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini"));
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 0);
    // The file name is accepted and the description cancelled, so this shows that nothing is
    // created or listed until both questions are answered.
    Answer(chooser, {QStringLiteral("Fresh"), std::nullopt});

    chooser.mnuCopyConfig->trigger();

    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini"));
    QVERIFY(!QFile::exists(fixture.Path(QStringLiteral("windows/Fresh.ini"))));
}

// A set whose file is a named pipe (which would hold the copy) or a link to
// a device (which would copy until the disk is full) is not copied, as one
// whose file is missing: no new file, the list of sets unchanged.
void TestMultiConfig::copyOfASetThatIsNoFile_data() {
    QTest::addColumn<QString>("kind"); // what stands as the set's file
    QTest::newRow("missing") << QString();
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
}

void TestMultiConfig::copyOfASetThatIsNoFile() {
    QFETCH(QString, kind);
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini"));
    const QString setFile = fixture.Path(QStringLiteral("windows/castrel.ini"));
    QFile::remove(setFile);
    // Stays null in the "missing" row. Otherwise it is held to the end of the test, so the object
    // is still there for the last check.
    std::unique_ptr<NotAFile> notAFile;
    if (!kind.isEmpty()) {
        notAFile = std::make_unique<NotAFile>(setFile, kind);
        QVERIFY(notAFile->IsPlaced());
    }
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 0);
    // Both answers are supplied, so a missing copy cannot be explained by a cancelled question.
    Answer(chooser, {QStringLiteral("Fresh"), QStringLiteral("Copied set")});

    chooser.mnuCopyConfig->trigger();

    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini"));
    QVERIFY(!QFileInfo::exists(fixture.Path(QStringLiteral("windows/Fresh.ini"))));
    QCOMPARE(Keys(chooser), QStringList{QStringLiteral("castrel.ini")});
    // The chooser must neither remove nor replace what stands at the set's path; the "missing" row
    // has nothing to check.
    QVERIFY(!notAFile || notAFile->StillInPlace());
}

void TestMultiConfig::renameWritesDescription() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini studio2.ini"));
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 1);
    QStringList prompts;
    // The blanks around the answer are there to be trimmed: "  Late Show " must appear as "Late
    // Show".
    Answer(chooser, {QStringLiteral("  Late Show ")}, &prompts);

    chooser.mnuRenameConfig->trigger();

    QCOMPARE(prompts, QStringList{QStringLiteral("What Description do you want to use for this "
                                                 "Configuration Set?|Studio Two|30")});
    QCOMPARE(Texts(chooser).at(1), QStringLiteral("Late Show"));
    // Renaming changes the description only; the file name that identifies the set stays.
    QCOMPARE(Keys(chooser).at(1), QStringLiteral("studio2.ini"));
}

void TestMultiConfig::deleteRemovesFileAndEntry() {
    PlayoutFixture fixture;
    WriteIni(QStringLiteral("test.ini"), QStringLiteral("Test"), QString());
    // "mytest.ini" ends in "test.ini", so removing the name by a plain text search would also cut
    // into this entry. Only a match on the whole name passes.
    WriteIni(QStringLiteral("mytest.ini"), QStringLiteral("My test"), QString());
    SetConfigFiles(QStringLiteral("castrel.ini test.ini mytest.ini"));
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 1);
    fixture.prompter.queueAnswer(PromptAnswer::Yes);

    chooser.mnuDeleteConfig->trigger();

    QCOMPARE(fixture.prompter.lastMessage().text,
             QStringLiteral("Are you sure you want to delete the Test Configuration Set?"));
    QCOMPARE(fixture.prompter.lastMessage().buttons, PromptButtons::YesNo);
    // No is the default button.
    QCOMPARE(fixture.prompter.lastMessage().defaultButton, PromptAnswer::No);
    // The two blanks are expected: the name goes and the blank on either side of it stays. The
    // list still reads correctly, since runs of blanks count as one separator.
    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini  mytest.ini"));
    QVERIFY(!QFile::exists(fixture.Path(QStringLiteral("windows/test.ini"))));
    QVERIFY(QFile::exists(fixture.Path(QStringLiteral("windows/mytest.ini"))));
    QCOMPARE(Keys(chooser),
             (QStringList{QStringLiteral("castrel.ini"), QStringLiteral("mytest.ini")}));
}

void TestMultiConfig::deleteAnsweredNo() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini studio2.ini"));
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 1);
    fixture.prompter.queueAnswer(PromptAnswer::No);

    chooser.mnuDeleteConfig->trigger();

    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini studio2.ini"));
    QVERIFY(QFile::exists(fixture.Path(QStringLiteral("windows/studio2.ini"))));
}

void TestMultiConfig::deleteLastSetRefused() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini"));
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 0);

    chooser.mnuDeleteConfig->trigger();

    // Comparing the whole list of messages also shows that the Yes/No question was not asked
    // before the refusal.
    QCOMPARE(fixture.prompter.texts(),
             QStringList{QStringLiteral("You cannot delete the last Configuration Set")});
    QCOMPARE(fixture.prompter.lastMessage().icon, PromptIcon::Information);
    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini"));
}

void TestMultiConfig::deleteLeavesFilesOutsideTheIniFolder_data() {
    QTest::addColumn<QString>("key");
    // LOCAL is replaced by the fixture's root folder when the test runs, because that path is not
    // known when the rows are built.
    QTest::newRow("path") << "LOCAL/outside.ini";
    QTest::newRow("parent folder") << "../outside.ini";
}

void TestMultiConfig::deleteLeavesFilesOutsideTheIniFolder() {
    QFETCH(QString, key);
    PlayoutFixture fixture;
    const QString outside = fixture.Path(QStringLiteral("outside.ini"));
    PlayoutFixture::WriteFile(outside, "[General]\r\nConfigName=Outside\r\n");
    // Both rows now name the same file, one by its full path and one by climbing out of the
    // windows folder. The second has no LOCAL in it and passes unchanged.
    key.replace(QStringLiteral("LOCAL"), fixture.Path());
    SetConfigFiles(QStringLiteral("castrel.ini ") + key);
    frmMultiConfig chooser(kKey, QString());
    Select(chooser, 1);
    fixture.prompter.queueAnswer(PromptAnswer::Yes);

    chooser.mnuDeleteConfig->trigger();

    // After a Yes the entry leaves the list, but a file outside the ini folder stays on disk.
    QVERIFY(QFile::exists(outside));
    QCOMPARE(ConfigFiles(), QStringLiteral("castrel.ini"));
}

void TestMultiConfig::playoutDialogsHideOptions() {
    PlayoutFixture fixture;
    SetConfigFiles(QStringLiteral("castrel.ini studio2.ini"));
    // Starts as true, so the final check also fails if the timer's code never got as far as
    // reading the menu.
    bool optionsShown = true;
    // chooseConfigurationSet creates the chooser itself and returns only when it closes, so this
    // must be queued before the call and find the window as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<frmMultiConfig*>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        optionsShown = chooser->mnuOptions->menuAction()->isVisible();
        Select(*chooser, 1);
        chooser->cmdOK->click();
    });
    WindowPlayoutDialogs dialogs;
    QCOMPARE(dialogs.chooseConfigurationSet(kKey, QStringLiteral("castrel.ini"), false),
             QStringLiteral("studio2.ini"));
    QVERIFY(!optionsShown);
}

QTEST_MAIN(TestMultiConfig)
#include "tst_multiconfig.moc"
