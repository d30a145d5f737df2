// The file-locations dialog: loading the fields, the one-folder check box,
// OK storing into the playout INI and the running program, Escape, and a
// playout INI that cannot be written.
#include "../PlayoutFixture.h"
#include "core/FileHelpers.h"
#include "platform/IniFile.h"
#include "playout/AudioWallSettings.h"
#include "playout/CartStore.h"
#include "playout/windows/frmFileLocations.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

// Opens the real dialog over a fixture wall, fills its fields, presses OK or Escape, and compares
// the results in castrel.ini, in the globals CastrelDataLocation, CartPart and NoCarts, and in the
// folders on disk. The dialog takes its INI path and field texts from the globals when it is
// constructed, so a test sets those first. Two tests hook the prompter to look up carts while OK
// is held at a message, and connect the wall afterwards as the caller would. Parts are counted
// from 1 throughout.
class TestFileLocations : public QObject {
    Q_OBJECT

private slots:
    void loadTicksOneFolderWhenAllPartsAgree_data();
    void loadTicksOneFolderWhenAllPartsAgree();
    void typingInPartOneFillsTheOthers();
    void okStoresEverything();
    void okNormalisesFolders_data();
    void okNormalisesFolders();
    void sharedMissingFolderCreatedOnce();
    void escapeChangesNothing();
    void failedIniWriteKeepsDialogOpen();
    void movedPartReadsNoListUntilOkHasFinished_data();
    void movedPartReadsNoListUntilOkHasFinished();
    void lookupLeavesPartsOkHasNotReached_data();
    void lookupLeavesPartsOkHasNotReached();
    void browseReplacesFieldUnlessCancelled();
    void emptyFirstPartTakesTheDefaultNumberOfCarts();
    void okReadsTheCartCountAsTheStartUpDoes_data();
    void okReadsTheCartCountAsTheStartUpDoes();
    void folderFieldsSelectTheirTextOnFocus();
};

namespace {

QString IniValue(const QString& key) {
    // A key that is not there reads as "<missing>", so a comparison with an empty string proves
    // that the key was written with an empty value.
    return IniFile(QStringLiteral("castrel.ini"))
        .readString(QStringLiteral("FileLocations"), key, QStringLiteral("<missing>"));
}

} // namespace

void TestFileLocations::loadTicksOneFolderWhenAllPartsAgree_data() {
    QTest::addColumn<QString>("part2");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("all equal") << "D:\\Carts" << true;
    QTest::newRow("one differs") << "D:\\Other" << false;
}

void TestFileLocations::loadTicksOneFolderWhenAllPartsAgree() {
    QFETCH(QString, part2);
    QFETCH(bool, ticked);
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    // The blanks around the folder must be gone once the dialog shows it.
    CastrelDataLocation = QStringLiteral("  D:\\Playout\\Data ");
    for (int p = 1; p <= CartPartCount; ++p)
        CartPart[p].Directory = QStringLiteral("D:\\Carts");
    // Comes after the loop so that it overrides the common folder; in the "all equal" row it
    // changes nothing.
    CartPart[2].Directory = part2;

    frmFileLocations dialog;
    QCOMPARE(dialog.IniFile, QStringLiteral("castrel.ini"));
    QCOMPARE(dialog.txtDataLocation->text(), QStringLiteral("D:\\Playout\\Data"));
    QCOMPARE(dialog.txtCartLocations[2]->text(), part2);
    QCOMPARE(dialog.chkUseOneCartLocation->isChecked(), ticked);
    // Starts at part 2: with the box ticked, part 1 is the field that the others follow, so it
    // stays open for typing, as the last check confirms.
    for (int p = 2; p <= frmFileLocations::PartCount; ++p) {
        QCOMPARE(dialog.txtCartLocations[p]->isEnabled(), !ticked);
        QCOMPARE(dialog.cmdChangeCartLocation[p]->isEnabled(), !ticked);
    }
    QVERIFY(dialog.txtCartLocations[1]->isEnabled());
}

void TestFileLocations::typingInPartOneFillsTheOthers() {
    PlayoutFixture fixture;
    frmFileLocations dialog; // all parts empty: ticked
    QVERIFY(dialog.chkUseOneCartLocation->isChecked());
    dialog.show();

    // Goes in key by key, so the other parts have to follow every change and end up with the whole
    // text.
    QTest::keyClicks(dialog.txtCartLocations[1], QStringLiteral("/srv/Carts"));
    for (int p = 2; p <= frmFileLocations::PartCount; ++p)
        QCOMPARE(dialog.txtCartLocations[p]->text(), QStringLiteral("/srv/Carts"));

    dialog.chkUseOneCartLocation->setChecked(false);
    // With the box cleared, part 1 becomes /srv/Carts2 while part 2 keeps /srv/Carts and can be
    // edited by itself.
    QTest::keyClicks(dialog.txtCartLocations[1], QStringLiteral("2"));
    QCOMPARE(dialog.txtCartLocations[2]->text(), QStringLiteral("/srv/Carts"));
    QVERIFY(dialog.txtCartLocations[2]->isEnabled());
}

void TestFileLocations::okStoresEverything() {
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    // Neither the 1200 of the fixture's settings file nor the default of 9999, so the check at the
    // end shows that OK has read the number again.
    NoCarts = 5;
    frmFileLocations dialog;
    dialog.txtDataLocation->setText(QStringLiteral("D:\\Playout\\Data\\"));
    // All parts were empty when the dialog opened, so the box is ticked and this one text fills
    // every part.
    dialog.txtCartLocations[1]->setText(QStringLiteral("D:\\Playout\\Carts"));
    dialog.show();

    dialog.cmdDone->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(CastrelDataLocation, QStringLiteral("D:\\Playout\\Data"));
    for (int p = 1; p <= CartPartCount; ++p) {
        QCOMPARE(CartPart[p].Directory, QStringLiteral("D:\\Playout\\Carts"));
        // State 1 goes with a part whose folder is there; a part without a folder gets 2, as
        // sharedMissingFolderCreatedOnce shows.
        QCOMPARE(CartPart[p].State, 1);
        QCOMPARE(IniValue(QStringLiteral("Carts%1").arg(p)), QStringLiteral("D:\\Playout\\Carts"));
    }
    QCOMPARE(IniValue(QStringLiteral("Data")), QStringLiteral("D:\\Playout\\Data"));
    // Schedules and Logs have no field of their own here: OK derives both from the data folder,
    // after its trailing backslash has been dropped.
    QCOMPARE(IniValue(QStringLiteral("Schedules")), QStringLiteral("D:\\Playout\\Data\\SCHEDULE"));
    QCOMPARE(IniValue(QStringLiteral("Logs")), QStringLiteral("D:\\Playout\\Data\\LOGS"));
    // The standard data folders, and the wall's size from its settings file.
    QVERIFY(FolderExists(fixture.Path(QStringLiteral("d/playout/data/USERS"))));
    QVERIFY(FolderExists(fixture.Path(QStringLiteral("d/playout/data/Scripts"))));
    QCOMPARE(NoCarts, 1200);
    QVERIFY(fixture.prompter.messages.isEmpty());
}

void TestFileLocations::okNormalisesFolders_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("trailing backslash, letter case kept") << "  D:\\Playout\\carts\\ "
                                                          << "D:\\Playout\\carts";
    // A drive root loses its backslash as well, so "D:\" is kept as "D:".
    QTest::newRow("drive root") << "D:\\"
                                << "D:";
    // LOCAL is replaced in the test itself, because the fixture and its folder do not exist yet
    // when the rows are made.
    QTest::newRow("linux path keeps its case") << "LOCAL/Carts/"
                                               << "LOCAL/Carts";
}

void TestFileLocations::okNormalisesFolders() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    if (typed.startsWith(QLatin1String("LOCAL")))
        typed.replace(QStringLiteral("LOCAL"), fixture.Path(QStringLiteral("x")));
    if (stored.startsWith(QLatin1String("LOCAL")))
        stored.replace(QStringLiteral("LOCAL"), fixture.Path(QStringLiteral("x")));
    frmFileLocations dialog;
    dialog.txtCartLocations[1]->setText(typed);

    // Called directly because the dialog is never shown in this test.
    dialog.cmdDone_Click();

    QCOMPARE(CartPart[1].Directory, stored);
    QCOMPARE(IniValue(QStringLiteral("Carts1")), stored);
    // The field is rewritten too, so what the user sees is what was stored.
    QCOMPARE(dialog.txtCartLocations[1]->text(), stored);
}

void TestFileLocations::sharedMissingFolderCreatedOnce() {
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    frmFileLocations dialog;
    // Has to be cleared before the fields are filled, or the text of part 1 would be copied over
    // the others.
    dialog.chkUseOneCartLocation->setChecked(false);
    for (int p = 1; p <= frmFileLocations::PartCount; ++p)
        dialog.txtCartLocations[p]->setText(QStringLiteral("D:\\Playout\\Carts"));
    // Parts 3 and 4 name the same missing folder. Whichever is handled first creates it, and the
    // other must accept it as present, so both end in state 1.
    dialog.txtCartLocations[3]->setText(QStringLiteral("D:\\New\\Wall"));
    dialog.txtCartLocations[4]->setText(QStringLiteral("D:\\New\\Wall"));
    dialog.txtCartLocations[5]->clear();

    dialog.cmdDone_Click();

    QVERIFY(FolderExists(fixture.Path(QStringLiteral("d/New/Wall"))));
    QCOMPARE(CartPart[3].State, 1);
    QCOMPARE(CartPart[4].State, 1);
    // An emptied part is allowed: it is marked with state 2 and its key is written with an empty
    // value.
    QCOMPARE(CartPart[5].State, 2);
    QCOMPARE(IniValue(QStringLiteral("Carts5")), QString());
}

void TestFileLocations::escapeChangesNothing() {
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    CastrelDataLocation = QStringLiteral("D:\\Before");
    CartPart[1].Directory = QStringLiteral("D:\\Playout\\Carts");
    // The whole file is kept and compared afterwards, so a change to any key would be noticed, not
    // just to the locations.
    const QByteArray iniBefore =
        PlayoutFixture::ReadFile(fixture.Path(QStringLiteral("windows/castrel.ini")));
    frmFileLocations dialog;
    dialog.show();
    dialog.txtDataLocation->setText(QStringLiteral("D:\\After"));
    dialog.txtCartLocations[1]->setText(QStringLiteral("D:\\Elsewhere"));

    // The line edit does not use Escape, so the key travels up to the dialog, which closes as
    // rejected.
    QTest::keyClick(dialog.txtDataLocation, Qt::Key_Escape);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(CastrelDataLocation, QStringLiteral("D:\\Before"));
    QCOMPARE(CartPart[1].Directory, QStringLiteral("D:\\Playout\\Carts"));
    QCOMPARE(PlayoutFixture::ReadFile(fixture.Path(QStringLiteral("windows/castrel.ini"))),
             iniBefore);
}

void TestFileLocations::failedIniWriteKeepsDialogOpen() {
    PlayoutFixture fixture;
    CastrelDataLocation = QStringLiteral("D:\\Before");
    CartPart[1].Directory = QStringLiteral("D:\\Playout\\Carts");
    CartPart[1].State = 1;
    frmFileLocations dialog;
    // Set after construction, because the constructor takes its path from CastrelIniPath. The
    // folder does not exist, so the write must fail.
    dialog.IniFile = fixture.Path(QStringLiteral("no-such-folder/castrel.ini"));
    dialog.show();
    dialog.txtDataLocation->setText(QStringLiteral("D:\\After"));
    dialog.txtCartLocations[1]->setText(QStringLiteral("D:\\Playout\\Carts2"));

    dialog.cmdDone->click();

    QVERIFY(dialog.isVisible());
    QCOMPARE(fixture.prompter.messages.size(), 1);
    QVERIFY(fixture.prompter.lastMessage().text.startsWith(
        QStringLiteral("The file locations could not be saved")));
    QCOMPARE(fixture.prompter.lastMessage().icon, PromptIcon::Exclamation);
    // The running program keeps its old locations, so it never works with folders that the INI
    // does not hold. The fields keep what was typed, and the user can try again.
    QCOMPARE(CastrelDataLocation, QStringLiteral("D:\\Before"));
    QCOMPARE(CartPart[1].Directory, QStringLiteral("D:\\Playout\\Carts"));
    QCOMPARE(CartPart[1].State, 1);
    QCOMPARE(dialog.txtDataLocation->text(), QStringLiteral("D:\\After"));
}

// OK moves part 1 to another folder and a message comes up (a folder that
// cannot be made, the Logs folder report): lookups run under it. Until OK
// has finished, the moved part reads no list at all, neither the one of the
// folder it left nor one already in its new folder, while part 2 reads on;
// once the caller has connected the new folders, it reads the new list.
// When the locations cannot be saved, part 1 has not moved and reads its
// list as before.
void TestFileLocations::movedPartReadsNoListUntilOkHasFinished_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<bool>("listInNewFolder");
    // The title found for cart 1 while the message is up, then after the connect. Empty means that
    // no list was read.
    QTest::addColumn<QString>("part1WhileShown");
    QTest::addColumn<QString>("part1After");
    QTest::newRow("a folder that cannot be made") << "folder" << false << ""
                                                  << "";
    QTest::newRow("the Logs folder report") << "logs" << false << ""
                                            << "";
    QTest::newRow("a folder that cannot be made, new folder with its list")
        << "folder" << true << ""
        << "New Place";
    QTest::newRow("the Logs folder report, new folder with its list") << "logs" << true << ""
                                                                      << "New Place";
    // The one row where part 1 has not moved, so its old list answers both times.
    QTest::newRow("the locations cannot be saved") << "ini" << false << "Hello"
                                                   << "Hello";
}

void TestFileLocations::movedPartReadsNoListUntilOkHasFinished() {
    QFETCH(QString, trouble);
    QFETCH(bool, listInNewFolder);
    QFETCH(QString, part1WhileShown);
    QFETCH(QString, part1After);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    CastrelIniPath = QStringLiteral("castrel.ini");
    // Part 2 gets a copy of part 1's list. A part holds 1000 carts, so cart 1003 is the third
    // record there and has the title of cart 3.
    QVERIFY(QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                        fixture.carts(QStringLiteral("carts2.lst"))));
    // Connects the wall before anything moves, so that there is an open list for OK to take away
    // from part 1.
    QCOMPARE(ConnectAudioWall(0, false), false);
    // The new folder exists already, so the only message comes from the trouble chosen by the row.
    QVERIFY(QDir().mkpath(fixture.Path(QStringLiteral("d/playout/moved"))));
    if (listInNewFolder) {
        // One record is enough for the new list, since cart 1 is the only cart of part 1 that is
        // looked up.
        CartInfo info = BlankCartInfo;
        info.Title1 = FitCartTitle(QStringLiteral("New Place"));
        info.Length = 10;
        PlayoutFixture::WriteFile(fixture.Path(QStringLiteral("d/playout/moved/Carts1.lst")),
                                  ConvertCartInfoToListRecord(info).toBytes());
    }
    // The return value is left aside: a failed lookup shows up as an empty title.
    const auto titleOf = [](qint32 n) {
        CartInfo info;
        GetCartInfo(info, n);
        return info.Title1.trimmed();
    };
    QCOMPARE(titleOf(1), QStringLiteral("Hello"));

    frmFileLocations dialog;
    // Cleared first so that only part 1 moves and part 2 stays in the fixture's cart folder.
    dialog.chkUseOneCartLocation->setChecked(false);
    dialog.txtCartLocations[1]->setText(QStringLiteral("D:\\Playout\\Moved"));
    if (trouble == QLatin1String("folder")) {
        // The path leads through CARTS1.LST, which is a file, so no folder can be created below
        // it.
        dialog.txtCartLocations[3]->setText(
            QStringLiteral("D:\\Playout\\Carts\\CARTS1.LST\\Part3"));
    } else if (trouble == QLatin1String("logs")) {
        // A file named Logs takes the place of the folder, which brings up the Logs report. The
        // data location has to be set as well, or no data folders would be made.
        PlayoutFixture::WriteFile(fixture.Path(QStringLiteral("d/playout/data/Logs")), "a file");
        dialog.txtDataLocation->setText(QStringLiteral("D:\\Playout\\Data"));
    } else {
        dialog.IniFile = fixture.Path(QStringLiteral("no-such-folder/castrel.ini"));
    }
    // Two items name a cart of part 1 while the message is up.
    QStringList part1;
    QStringList part2;
    fixture.prompter.whileShown = [&](const FakePrompter::Message&) {
        // Asked twice on purpose: the first lookup must not open a list that the second would then
        // read.
        part1.append(titleOf(1));
        part1.append(titleOf(1));
        part2.append(titleOf(1003));
    };

    dialog.cmdDone_Click();

    QCOMPARE(fixture.prompter.messages.size(), 1);
    // One message means one run of the hook, hence two titles for part 1 and a single one for part
    // 2.
    QCOMPARE(part1, QStringList(2, part1WhileShown));
    QCOMPARE(part2, QStringList{QStringLiteral("Cart Three Title")});

    // The caller connects the new folders, as the menu does after the dialog.
    fixture.prompter.whileShown = nullptr;
    // The hook is removed first, so messages during the connect cannot trigger further lookups.
    ConnectAudioWall(0, true);
    QCOMPARE(titleOf(1), part1After);
}

// OK decides the parts in order, and part 1's folder cannot be made: while
// that is reported, an item message looks up a cart of part 2, which OK has
// yet to reach. The lookup leaves part 2's new folder for OK to make and its
// list, missing or there, for the connect after OK. That connect asks about
// part 2's list where one is missing, and the first lookup after it reads
// the new list.
void TestFileLocations::lookupLeavesPartsOkHasNotReached_data() {
    QTest::addColumn<QString>("newFolder");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("after");
    // Whether the folder is absent or merely has no list, the outcome is the same: the connect
    // asks, and the list it then creates has no title for cart 1001.
    QTest::newRow("new folder, not made yet") << "missing" << true << "";
    QTest::newRow("new folder without a list") << "empty" << true << "";
    QTest::newRow("new folder with its list") << "list" << false << "Cart 1001";
}

void TestFileLocations::lookupLeavesPartsOkHasNotReached() {
    QFETCH(QString, newFolder);
    QFETCH(bool, asked);
    QFETCH(QString, after);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    CastrelIniPath = QStringLiteral("castrel.ini");
    QVERIFY(QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                        fixture.carts(QStringLiteral("carts2.lst"))));
    QCOMPARE(ConnectAudioWall(0, false), false);
    const QString folder = fixture.Path(QStringLiteral("d/playout/New2"));
    const QString list = folder + QStringLiteral("/Carts2.lst");
    // The "missing" row leaves the folder for OK to create; the other two find it in place.
    if (newFolder != QLatin1String("missing"))
        QVERIFY(QDir().mkpath(folder));
    if (newFolder == QLatin1String("list")) {
        // Cart 1001 is the first cart of part 2, so a single record at the start of the list
        // describes it.
        CartInfo info = BlankCartInfo;
        info.Title1 = FitCartTitle(QStringLiteral("Cart 1001"));
        info.Length = 10;
        PlayoutFixture::WriteFile(list, ConvertCartInfoToListRecord(info).toBytes());
    }
    const auto titleOf = [](qint32 n) {
        CartInfo info;
        GetCartInfo(info, n);
        return info.Title1.trimmed();
    };

    frmFileLocations dialog;
    dialog.chkUseOneCartLocation->setChecked(false);
    // Part 1 cannot get its folder because the path runs through a file. This is the message under
    // which the lookup happens, before OK reaches part 2.
    dialog.txtCartLocations[1]->setText(QStringLiteral("D:\\Playout\\Carts\\CARTS1.LST\\Part1"));
    dialog.txtCartLocations[2]->setText(QStringLiteral("D:\\Playout\\New2"));
    QList<qint32> lookups;
    QStringList titles;
    // Both results are collected because a failed lookup must report -1 and also leave the title
    // empty.
    fixture.prompter.whileShown = [&](const FakePrompter::Message&) {
        CartInfo info;
        lookups.append(GetCartInfo(info, 1001));
        titles.append(info.Title1.trimmed());
    };

    dialog.cmdDone_Click();

    QCOMPARE(fixture.prompter.messages.size(), 1); // part 1's folder cannot be made
    QCOMPARE(lookups, QList<qint32>{-1});
    QCOMPARE(titles, QStringList{QString()});
    // OK carries on after the message about part 1 and still prepares part 2's folder.
    QVERIFY(FolderExists(folder));
    QCOMPARE(CartPart[2].State, 1);
    // The list exists only where the row has put one: neither the lookup nor OK may create an
    // empty list, or the connect would have nothing to ask.
    QCOMPARE(QFileInfo::exists(list), newFolder == QLatin1String("list"));

    // The caller connects the new folders, as the menu does after the dialog.
    fixture.prompter.whileShown = nullptr;
    fixture.prompter.clear();
    fixture.prompter.queueAnswer(PromptAnswer::Ok); // part 1's folder is not there
    // Answers are used in order, so this one goes to the question about part 2's missing list. In
    // the row that has a list the question does not come up.
    fixture.prompter.queueAnswer(PromptAnswer::Yes);
    ConnectAudioWall(0, false);
    // Keeps only the messages that name part 2's folder; those about part 1 are not judged here.
    const QStringList aboutPart2 = fixture.prompter.texts().filter(QStringLiteral("New2"));
    QCOMPARE(aboutPart2, asked ? QStringList{QStringLiteral(
                                     "Part 2 of the AudioWall has not been found.\nDo you wish "
                                     "to create it in :\nD:\\Playout\\New2\\Carts2.lst")}
                               : QStringList());
    // Either it was there from the start or the Yes above has created it.
    QVERIFY(QFileInfo::exists(list));
    QCOMPARE(titleOf(1001), after);
    QCOMPARE(CartPart[2].State, 1);
}

void TestFileLocations::browseReplacesFieldUnlessCancelled() {
    PlayoutFixture fixture;
    frmFileLocations dialog;
    QString title;
    QString start;
    QString answer = QStringLiteral(" /srv/Data ");
    // Captures by reference, so changing the answer later changes what the next browse returns.
    dialog.FolderChooser = [&](QWidget*, const QString& t, const QString& s) {
        title = t;
        start = s;
        return answer;
    };
    dialog.txtDataLocation->setText(QStringLiteral("D:\\Old"));

    dialog.cmdChangeDataLoc->click();
    QCOMPARE(title, QStringLiteral("Select the directory that the audio is stored in"));
    QCOMPARE(start, QStringLiteral("D:\\Old"));
    // The chosen folder is stored without the blanks around it.
    QCOMPARE(dialog.txtDataLocation->text(), QStringLiteral("/srv/Data"));

    // An empty answer is how the chooser reports a cancel, and the field must then keep its text.
    answer.clear();
    dialog.cmdChangeCartLocation[1]->click();
    dialog.cmdChangeDataLoc->click();
    QCOMPARE(dialog.txtDataLocation->text(), QStringLiteral("/srv/Data"));
}

void TestFileLocations::emptyFirstPartTakesTheDefaultNumberOfCarts() {
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    NoCarts = 5;
    frmFileLocations dialog; // every part empty
    dialog.cmdDone_Click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(CartPart[1].State, 2);
    QCOMPARE(IniValue(QStringLiteral("Carts1")), QString());
    // Without a folder for part 1 there is no settings file to read, so the count goes to the
    // default and does not stay at 5.
    QCOMPARE(NoCarts, 9999);
    QVERIFY(fixture.prompter.messages.isEmpty());
}

// The start-up and OK read the number of carts one way: a value beyond 32
// bits is no number of carts that any audio wall has, and both refuse it
// (the connect opens nothing) rather than one of them taking the default.
void TestFileLocations::okReadsTheCartCountAsTheStartUpDoes_data() {
    QTest::addColumn<QString>("written"); // "NoCarts" in Audwall.ini
    QTest::addColumn<qint32>("count");
    QTest::newRow("fixture's") << "1200" << 1200;
    QTest::newRow("six digits") << "999999" << 999999;
    // Text that is no number at all falls back to the default, unlike the rows below.
    QTest::newRow("no number") << "many" << 9999;
    // Too large a value is held at the 32-bit limit, not wrapped round and not replaced by 9999.
    QTest::newRow("beyond 32 bits") << "99999999999" << qint32(2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int before the sign is
    // applied.
    QTest::newRow("far below") << "-99999999999" << qint32(-2147483647 - 1);
}

void TestFileLocations::okReadsTheCartCountAsTheStartUpDoes() {
    QFETCH(QString, written);
    QFETCH(qint32, count);
    PlayoutFixture fixture;
    CastrelIniPath = QStringLiteral("castrel.ini");
    // Goes into the settings file in the fixture's cart folder, and must be there before the
    // start-up load below.
    QVERIFY(IniFile(fixture.carts(QStringLiteral("Audwall.ini")))
                .writeString(QStringLiteral("Audiowall"), QStringLiteral("NoCarts"), written));

    // The start-up's way of reading the count. It also fills in the part folders that the dialog
    // then shows.
    LoadAudioWallSettings(CastrelIniPath);
    QCOMPARE(NoCarts, count);

    // Wipes out the start-up's result, so the last check can pass only if OK has read the count
    // itself.
    NoCarts = 5;
    frmFileLocations dialog;
    dialog.cmdDone_Click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(NoCarts, count);
}

void TestFileLocations::folderFieldsSelectTheirTextOnFocus() {
    PlayoutFixture fixture;
    CartPart[1].Directory = QStringLiteral("D:\\Carts");
    // Differs from part 1 so that the box opens cleared; otherwise part 2 would be disabled and
    // could not take the focus.
    CartPart[2].Directory = QStringLiteral("D:\\Other");
    CastrelDataLocation = QStringLiteral("D:\\Data");
    frmFileLocations dialog;
    dialog.show();
    dialog.activateWindow();
    // Focus changes reach a field only in the active window, so the test waits for that.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    for (QLineEdit* field :
         {dialog.txtDataLocation, dialog.txtCartLocations[1], dialog.txtCartLocations[2]}) {
        field->setFocus(Qt::TabFocusReason);
        // Retries for a while, since the selection may be made only after the event loop has run.
        QTRY_COMPARE(field->selectedText(), field->text());
    }
}

// Widgets need a full QApplication, so the variant without a GUI will not do here.
QTEST_MAIN(TestFileLocations)
#include "tst_filelocations.moc"
