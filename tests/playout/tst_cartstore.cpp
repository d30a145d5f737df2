// Reading carts and connecting the audio wall on the playout fixture.
#include "NothingWritten.h"
#include "PlayoutFixture.h"
#include "ReadOnlyFolder.h"
#include "UnreadableFile.h"
#include "WatchedFifo.h"
#include "platform/Clock.h"
#include "playout/CartListFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

class TestCartStore : public QObject {
    Q_OBJECT

private slots:
    void getCartInfo_data();
    void getCartInfo();
    void connectAllOpensListsSilentlyWhenPresent();
    void unsetFolderIsCountedAndNothingOpens();
    void missingFolderIsReportedOncePerSharedFolder();
    void missingListAsksBeforeCreating_data();
    void missingListAsksBeforeCreating();
    void declinedListIsNotCreatedBySilentConnect();
    void movedPartReadsNoListUntilOneIsThere_data();
    void movedPartReadsNoListUntilOneIsThere();
    void lookupDuringQuestionConnectsNoWaitingPart();
    void lookupDuringQuestionReadsPartsNotAsked_data();
    void lookupDuringQuestionReadsPartsNotAsked();
    void listThatCannotBeOpenedKeepsThePartConnected_data();
    void listThatCannotBeOpenedKeepsThePartConnected();
    void listThatIsNoFileIsNeverOpened_data();
    void listThatIsNoFileIsNeverOpened();
    void failedPartKeepsItsOwnFileNumber_data();
    void failedPartKeepsItsOwnFileNumber();
    void lookupReadsTheListAsItIsNow_data();
    void lookupReadsTheListAsItIsNow();
    void readOnlyListsServeLookups();
    void shortReadOnlyListServesTheRecordsItHolds();
    void shortListIsFilledUp_data();
    void shortListIsFilledUp();
    void lastPartHoldsTheRemainder();
    void cartCountNoWallHasIsRefused_data();
    void cartCountNoWallHasIsRefused();
    void sixDigitCartCountConnects();
    void backupCopiesListsIntoDatedFolder();
    void backupLeavesAListThatIsNoFile();
};

namespace {

// Fills the fixture's list files up to their full length, as the playout
// system keeps them, and starts again with nothing connected.
void CompleteTheLists(PlayoutFixture& fixture) {
    QCOMPARE(ConnectAudioWall(0, true), false);
    ResetCartStore();
    fixture.useFixtureWall();
}

QByteArray RecordAt(const QString& file, qint64 record) {
    QByteArray bytes;
    CartListFiles::readRecordOf(file, record, bytes);
    return bytes;
}

// A cart record with this first title line, as the playout system writes it.
QByteArray TitledRecord(const QString& title) {
    CartInfo info = BlankCartInfo;
    info.Title1 = FitCartTitle(title);
    info.Length = 10;
    return ConvertCartInfoToListRecord(info).toBytes();
}

QByteArray TitledRecords(const QStringList& titles) {
    QByteArray bytes;
    for (const QString& title : titles)
        bytes += TitledRecord(title);
    return bytes;
}

// The first title line of cart n as a lookup gives it.
QString TitleOf(qint32 n) {
    CartInfo info;
    GetCartInfo(info, n);
    return info.Title1.trimmed();
}

int LinesContaining(const QStringList& lines, const QString& text) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.contains(text); }));
}

} // namespace

void TestCartStore::getCartInfo_data() {
    QTest::addColumn<int>("cart");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("title");
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("end");
    QTest::addColumn<float>("duration");
    QTest::newRow("good") << 1 << 0 << "Hello World" << 180.f << 0.5f << 170.5f << 170.f;
    QTest::newRow("end not set plays all")
        << 2 << 0 << "No End Set Artist Two" << 95.5f << 0.f << 95.5f << 95.5f;
    QTest::newRow("blank record") << 4 << 0 << "" << -1.f << 0.f << 0.f << -1.f;
    QTest::newRow("own list file wins")
        << 5 << 0 << "From Its Own List Individual" << 12.f << 0.f << 12.f << 12.f;
    QTest::newRow("windows-1252 title")
        << 8 << 0 << "Caf\u00e9 Cr\u00e8me" << 30.f << 0.f << 30.f << 30.f;
    QTest::newRow("filled-up record") << 900 << 0 << "" << -1.f << 0.f << 0.f << -1.f;
    QTest::newRow("part 2, created") << 1001 << 0 << "" << -1.f << 0.f << 0.f << -1.f;
    QTest::newRow("cart 0") << 0 << -1 << "" << -1.f << 0.f << 0.f << -1.f;
    QTest::newRow("above NoCarts") << 1201 << -1 << "" << -1.f << 0.f << 0.f << -1.f;
    QTest::newRow("negative") << -3 << -1 << "" << -1.f << 0.f << 0.f << -1.f;
}

void TestCartStore::getCartInfo() {
    QFETCH(int, cart);
    QFETCH(int, result);
    QFETCH(QString, title);
    QFETCH(float, length);
    QFETCH(float, start);
    QFETCH(float, end);
    QFETCH(float, duration);
    PlayoutFixture fixture;
    fixture.useFixtureWall();

    CartInfo info;
    info.Title1 = QStringLiteral("stale");
    QCOMPARE(GetCartInfo(info, cart), result);
    QString trimmed;
    QCOMPARE(GetCartTitle(info, true, trimmed), title);
    QCOMPARE(info.Length, length);
    QCOMPARE(info.Start, start);
    QCOMPARE(info.End, end);
    QCOMPARE(info.Duration, duration);
    QVERIFY(fixture.prompter.messages.isEmpty());
}

void TestCartStore::connectAllOpensListsSilentlyWhenPresent() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                fixture.carts(QStringLiteral("carts2.lst")));

    QCOMPARE(ConnectAudioWall(0, false), false);
    QVERIFY(fixture.prompter.messages.isEmpty());
    for (int p : {1, 2}) {
        QCOMPARE(CartPart[p].State, 1);
        QVERIFY(CartPart[p].IsOpen);
        QCOMPARE(CartPart[p].ListFilePath,
                 QStringLiteral("D:\\Playout\\Carts\\Carts%1.lst").arg(p));
    }
    CartInfo info;
    QCOMPARE(GetCartInfo(info, 1003), 0);
    QCOMPARE(info.Title1.trimmed(), QStringLiteral("Cart Three Title"));
    QCOMPARE(info.BackColor, 0x00C0FFEE);
    QCOMPARE(info.ForeColor, -1);
    QCOMPARE(info.HasMarkers3And4, qint16(-1));
}

void TestCartStore::unsetFolderIsCountedAndNothingOpens() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    CartPart[2].Directory = QStringLiteral("   ");

    QCOMPARE(ConnectAudioWall(0, false), true);
    QCOMPARE(fixture.prompter.texts(),
             QStringList{QStringLiteral("1 locations of the AudioWall have not been set : Please "
                                        "check your configuration.")});
    QCOMPARE(fixture.prompter.lastMessage().icon, PromptIcon::Exclamation);
    QVERIFY(!CartPart[1].IsOpen);

    fixture.prompter.clear();
    QCOMPARE(ConnectAudioWall(0, true), true);
    QVERIFY(fixture.prompter.messages.isEmpty());
}

void TestCartStore::missingFolderIsReportedOncePerSharedFolder() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NoCarts = 3000;
    CartPart[2].Directory = QStringLiteral("D:\\Nowhere");
    CartPart[3].Directory = QStringLiteral("D:\\Nowhere");
    QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                fixture.carts(QStringLiteral("Carts2.lst")));

    QCOMPARE(ConnectAudioWall(0, false), false); // part 1 is connected
    QCOMPARE(fixture.prompter.texts(),
             QStringList{QStringLiteral("There was a problem connecting part(s) of the Audio Wall "
                                        "because the directory: \n\n\"D:\\Nowhere\"\n\n could "
                                        "not be found")});
    QCOMPARE(CartPart[1].State, 1);
    QCOMPARE(CartPart[2].State, 2);
    QCOMPARE(CartPart[3].State, 2);
    QCOMPARE(ConnectAudioWall(2, true), true);
}

void TestCartStore::missingListAsksBeforeCreating_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("created");
    QTest::newRow("yes") << PromptAnswer::Yes << false << true;
    QTest::newRow("no") << PromptAnswer::No << false << false;
    QTest::newRow("cancel") << PromptAnswer::Cancel << true << false;
}

void TestCartStore::missingListAsksBeforeCreating() {
    QFETCH(PromptAnswer, answer);
    QFETCH(bool, failed);
    QFETCH(bool, created);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    fixture.prompter.queueAnswer(answer);

    QCOMPARE(ConnectAudioWall(0, false), failed);
    QCOMPARE(fixture.prompter.texts(),
             QStringList{QStringLiteral("Part 2 of the AudioWall has not been found.\nDo you wish "
                                        "to create it in :\nD:\\Playout\\Carts\\Carts2.lst")});
    QCOMPARE(fixture.prompter.lastMessage().buttons, PromptButtons::YesNoCancel);
    QCOMPARE(fixture.prompter.lastMessage().icon, PromptIcon::Question);
    // Yes is the default button.
    QCOMPARE(fixture.prompter.lastMessage().defaultButton, PromptAnswer::Yes);
    const QString list = fixture.carts(QStringLiteral("Carts2.lst"));
    QCOMPARE(QFileInfo::exists(list), created);
    if (created)
        QCOMPARE(QFileInfo(list).size(), 200 * 300);
}

void TestCartStore::declinedListIsNotCreatedBySilentConnect() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    fixture.prompter.queueAnswer(PromptAnswer::No);
    QCOMPARE(ConnectAudioWall(0, false), false);
    QCOMPARE(CartPart[2].State, 1); // counted as connected, its list unopened

    CartInfo info;
    const qint32 first = GetCartInfo(info, 1001);
    QVERIFY(first > 0);
    QCOMPARE(CartPart[2].State, 2);
    QCOMPARE(info, BlankCartInfo);

    // The next lookup reconnects silently, and still does not create it.
    QVERIFY(GetCartInfo(info, 1001) > 0);
    QVERIFY(!QFileInfo::exists(fixture.carts(QStringLiteral("Carts2.lst"))));
    QCOMPARE(fixture.prompter.messages.size(), 1);

    // Asked again, a Yes creates it.
    fixture.prompter.queueAnswer(PromptAnswer::Yes);
    QCOMPARE(ConnectAudioWall(2, false), false);
    QCOMPARE(GetCartInfo(info, 1001), 0);
}

// Part 1 moved to a folder without a list (the file-locations dialog sets the
// folder and resets the state): declining to create it there leaves the part
// failing, never reading the list of the folder it left.
void TestCartStore::movedPartReadsNoListUntilOneIsThere_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::newRow("no") << PromptAnswer::No;
    QTest::newRow("cancel") << PromptAnswer::Cancel;
}

void TestCartStore::movedPartReadsNoListUntilOneIsThere() {
    QFETCH(PromptAnswer, answer);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NoCarts = 1000;
    QCOMPARE(ConnectAudioWall(0, false), false);
    QCOMPARE(TitleOf(1), QStringLiteral("Hello"));
    QVERIFY(QDir().mkpath(fixture.Path(QStringLiteral("d/playout/moved"))));
    for (int p = 1; p <= CartPartCount; ++p) {
        CartPart[p].Directory = QStringLiteral("D:\\Playout\\Moved");
        CartPart[p].State = 0;
    }

    fixture.prompter.queueAnswer(answer);
    ConnectAudioWall(0, false);
    QCOMPARE(fixture.prompter.texts(),
             QStringList{QStringLiteral("Part 1 of the AudioWall has not been found.\nDo you wish "
                                        "to create it in :\nD:\\Playout\\Moved\\Carts1.lst")});
    for (int lookup = 0; lookup < 2; ++lookup) {
        CartInfo info;
        QVERIFY(GetCartInfo(info, 1) != 0);
        QCOMPARE(info, BlankCartInfo);
    }
    QVERIFY(!QFileInfo::exists(fixture.Path(QStringLiteral("d/playout/moved/Carts1.lst"))));

    // The list put there later is read.
    QVERIFY(QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                        fixture.Path(QStringLiteral("d/playout/moved/Carts1.lst"))));
    QCOMPARE(TitleOf(1), QStringLiteral("Hello"));
}

// While the question about part 1's list is up, an item message looks up a
// cart of part 2, whose list is missing too: the lookup fails and leaves the
// part for its own question.
void TestCartStore::lookupDuringQuestionConnectsNoWaitingPart() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    QVERIFY(QFile::remove(fixture.carts(QStringLiteral("CARTS1.LST"))));
    QVERIFY(QDir().mkpath(fixture.Path(QStringLiteral("d/playout/second"))));
    CartPart[2].Directory = QStringLiteral("D:\\Playout\\Second");
    const QString list2 = fixture.Path(QStringLiteral("d/playout/second/Carts2.lst"));
    QList<qint32> lookups;
    fixture.prompter.whileShown = [&](const FakePrompter::Message&) {
        CartInfo info;
        lookups.append(GetCartInfo(info, 1001));
        QVERIFY(!QFileInfo::exists(list2));
    };
    fixture.prompter.queueAnswer(PromptAnswer::Yes);
    fixture.prompter.queueAnswer(PromptAnswer::No);

    QCOMPARE(ConnectAudioWall(0, false), false);
    QCOMPARE(fixture.prompter.messages.size(), 2);
    QVERIFY(fixture.prompter.messages[1].text.endsWith(QStringLiteral("Second\\Carts2.lst")));
    QCOMPARE(lookups, (QList<qint32>{-1, -1}));
    QVERIFY(!QFileInfo::exists(list2));
    fixture.prompter.whileShown = nullptr;
    CartInfo info;
    QVERIFY(GetCartInfo(info, 1001) > 0);
    QVERIFY(!QFileInfo::exists(list2));
}

// Part 1 moved to a folder without a list, and its create question is up:
// part 2, whose list is there (open in its old folder, or waiting in the
// folder it moved to), is never asked and reads on; part 1 waits.
void TestCartStore::lookupDuringQuestionReadsPartsNotAsked_data() {
    QTest::addColumn<QString>("part2Folder");
    QTest::newRow("part 2 unchanged, its list open") << QString();
    QTest::newRow("part 2 moved to a folder with its list") << QStringLiteral("second");
}

void TestCartStore::lookupDuringQuestionReadsPartsNotAsked() {
    QFETCH(QString, part2Folder);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    QVERIFY(QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                        fixture.carts(QStringLiteral("carts2.lst"))));
    QCOMPARE(ConnectAudioWall(0, false), false);
    QCOMPARE(TitleOf(1003), QStringLiteral("Cart Three Title"));
    QVERIFY(QDir().mkpath(fixture.Path(QStringLiteral("d/playout/moved"))));
    CartPart[1].Directory = QStringLiteral("D:\\Playout\\Moved");
    if (!part2Folder.isEmpty()) {
        QVERIFY(QDir().mkpath(fixture.Path(QStringLiteral("d/playout/") + part2Folder)));
        QVERIFY(
            QFile::copy(fixture.carts(QStringLiteral("CARTS1.LST")),
                        fixture.Path(QStringLiteral("d/playout/%1/Carts2.lst").arg(part2Folder))));
        CartPart[2].Directory = QStringLiteral("D:\\Playout\\") + part2Folder;
    }
    QString part2WhileAsked;
    qint32 part1WhileAsked = 0;
    fixture.prompter.whileShown = [&](const FakePrompter::Message&) {
        part2WhileAsked = TitleOf(1003);
        CartInfo info;
        part1WhileAsked = GetCartInfo(info, 1);
    };
    fixture.prompter.queueAnswer(PromptAnswer::No);

    QCOMPARE(ConnectAudioWall(0, false), false);
    QCOMPARE(fixture.prompter.texts(),
             QStringList{QStringLiteral("Part 1 of the AudioWall has not been found.\nDo you wish "
                                        "to create it in :\nD:\\Playout\\Moved\\Carts1.lst")});
    QCOMPARE(part2WhileAsked, QStringLiteral("Cart Three Title"));
    QCOMPARE(part1WhileAsked, -1);
    QVERIFY(!QFileInfo::exists(fixture.Path(QStringLiteral("d/playout/moved/Carts1.lst"))));
    fixture.prompter.whileShown = nullptr;
    QCOMPARE(TitleOf(1003), QStringLiteral("Cart Three Title"));
    QCOMPARE(CartPart[2].State, 1);
}

// A list that is there but cannot be opened (the station's user may not
// read it, a share refuses it) fails no part, also when it is the only
// list: the connect asks nothing, shows no box and logs why, and the part
// stays connected, so a start goes on. Its carts read blank: the first
// lookup marks the part failed, the next tries the list again, and once the
// list can be read its records are read.
void TestCartStore::listThatCannotBeOpenedKeepsThePartConnected_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QList<int>>("refused"); // the parts whose list is refused
    QTest::newRow("one list, at start") << false << QList<int>{2};
    QTest::newRow("every list, at start") << false << QList<int>{1, 2};
    QTest::newRow("every list, a lookup's connect") << true << QList<int>{1, 2};
}

void TestCartStore::listThatCannotBeOpenedKeepsThePartConnected() {
    QFETCH(bool, silent);
    QFETCH(QList<int>, refused);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    if (refused.contains(1))
        QVERIFY(QFile::remove(fixture.carts(QStringLiteral("CARTS1.LST"))));
    std::vector<std::unique_ptr<UnreadableFile>> lists;
    for (int p : refused) {
        lists.push_back(
            std::make_unique<UnreadableFile>(fixture.carts(QStringLiteral("Carts%1.lst").arg(p))));
        QVERIFY2(lists.back()->IsPlaced(), "no file here refuses to be read");
    }

    QCOMPARE(ConnectAudioWall(0, silent), false);
    QVERIFY2(fixture.prompter.messages.isEmpty(), qPrintable(fixture.prompter.texts().join('\n')));
    const QStringList log = fixture.LogLines();
    for (int p : refused) {
        QCOMPARE(CartPart[p].State, 1);
        QVERIFY(!CartPart[p].IsOpen);
        QCOMPARE(LinesContaining(log, QStringLiteral("Carts%1.lst: opening failed, error ").arg(p)),
                 silent ? 0 : 1);
    }

    CartInfo info;
    QVERIFY(GetCartInfo(info, 1003) > 0);
    QCOMPARE(info, BlankCartInfo);
    QCOMPARE(CartPart[2].State, 2);
    QVERIFY(GetCartInfo(info, 1003) > 0);
    QCOMPARE(info, BlankCartInfo);
    if (!refused.contains(1))
        QCOMPARE(TitleOf(1), QStringLiteral("Hello"));

    lists.clear();
    const QString list2 = fixture.carts(QStringLiteral("Carts2.lst"));
    PlayoutFixture::WriteFile(list2, TitledRecords({"Cart 1001", "Cart 1002", "Cart 1003"}));
    QCOMPARE(TitleOf(1003), QStringLiteral("Cart 1003"));
    QCOMPARE(CartPart[2].State, 1);
    QVERIFY(fixture.prompter.messages.isEmpty());
}

// A named pipe where a part's list belongs would block open() until someone
// writes to it (and filling it up would block for good): it counts as a
// missing list that cannot be created. A connect that asks offers to create
// it; the failed create shows no box, and the part's carts read blank.
void TestCartStore::listThatIsNoFileIsNeverOpened_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<QStringList>("messages"); // how each message starts
    const QString question = QStringLiteral("Part 2 of the AudioWall has not been found.");
    QTest::newRow("silent") << true << PromptAnswer::Yes << QStringList{};
    QTest::newRow("asked, no") << false << PromptAnswer::No << QStringList{question};
    QTest::newRow("asked, yes") << false << PromptAnswer::Yes << QStringList{question};
}

void TestCartStore::listThatIsNoFileIsNeverOpened() {
    QFETCH(bool, silent);
    QFETCH(PromptAnswer, answer);
    QFETCH(QStringList, messages);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NoCarts = 1001; // a short list to fill up: one record
    const WatchedFifo fifo(fixture.carts(QStringLiteral("Carts2.lst")));
    QVERIFY(fifo.IsValid());
    fixture.prompter.queueAnswer(answer);

    ConnectAudioWall(0, silent);
    CartInfo info;
    GetCartInfo(info, 1001);
    QCOMPARE(info, BlankCartInfo);
    QVERIFY(!CartPart[2].IsOpen);
    const QStringList texts = fixture.prompter.texts();
    QCOMPARE(texts.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(texts[i].startsWith(messages[i]), qPrintable(texts[i]));
    QVERIFY(!fifo.ReaderCame());
    QVERIFY(fifo.StillAFifo());
    // The part beside it reads on.
    QCOMPARE(TitleOf(1), QStringLiteral("Hello"));
}

// A part whose list cannot be opened keeps its file number to itself, so
// its reconnects never close another part's list, and once mended it never
// serves its records to another part. Mended before any lookup, the part
// still counts as connected with its list unopened: its first lookup reads
// blank and marks it failed, and the next connects it again.
void TestCartStore::failedPartKeepsItsOwnFileNumber_data() {
    QTest::addColumn<bool>("mended");
    QTest::addColumn<QList<int>>("carts");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("failed part looked up again")
        << false << QList<int>{2001, 1001, 2001} << QStringList{"Cart 2001", "", "Cart 2001"};
    QTest::newRow("failed part mended") << true << QList<int>{1001, 1001, 2001, 1001}
                                        << QStringList{"", "Cart 1001", "Cart 2001", "Cart 1001"};
}

void TestCartStore::failedPartKeepsItsOwnFileNumber() {
    QFETCH(bool, mended);
    QFETCH(QList<int>, carts);
    QFETCH(QStringList, titles);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NoCarts = 3000;
    const QString list2 = fixture.carts(QStringLiteral("Carts2.lst"));
    QVERIFY(QDir().mkpath(list2)); // a folder in its place: part 2's list cannot be opened
    PlayoutFixture::WriteFile(fixture.carts(QStringLiteral("Carts3.lst")),
                              TitledRecord(QStringLiteral("Cart 2001")));
    fixture.prompter.queueAnswer(PromptAnswer::Yes); // create part 2's list

    QCOMPARE(ConnectAudioWall(0, false), false);
    QCOMPARE(CartPart[2].State, 1); // connected, its list unopened
    QVERIFY(!CartPart[2].IsOpen);
    QCOMPARE(CartPart[3].State, 1);
    if (mended) {
        QVERIFY(QDir(list2).removeRecursively());
        PlayoutFixture::WriteFile(list2, TitledRecord(QStringLiteral("Cart 1001")));
    }
    for (int i = 0; i < carts.size(); ++i)
        QCOMPARE(TitleOf(carts[i]), titles[i]);
    QCOMPARE(CartPart[3].State, 1);
}

// Each lookup reads the list file as it is on disk now: a record the playout
// system rewrote after a lookup near it reads new.
void TestCartStore::lookupReadsTheListAsItIsNow_data() {
    QTest::addColumn<int>("lookedUp");
    QTest::addColumn<int>("rewritten");
    QTest::newRow("a nearby cart") << 1 << 3;
    QTest::newRow("fifty carts on") << 2 << 52;
}

void TestCartStore::lookupReadsTheListAsItIsNow() {
    QFETCH(int, lookedUp);
    QFETCH(int, rewritten);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    CompleteTheLists(fixture);
    const QString list1 = fixture.carts(QStringLiteral("CARTS1.LST"));
    QCOMPARE(CartListFiles::writeRecordOf(list1, rewritten, TitledRecord(QStringLiteral("Old"))),
             0);
    QCOMPARE(ConnectAudioWall(0, true), false);

    CartInfo info;
    QCOMPARE(GetCartInfo(info, lookedUp), 0);
    QCOMPARE(CartListFiles::writeRecordOf(list1, rewritten, TitledRecord(QStringLiteral("New"))),
             0);
    QCOMPARE(TitleOf(rewritten), QStringLiteral("New"));
}

// A cart folder shared read-only (the normal case on a playout machine):
// the lists open for reading and serve look-ups, and nothing is written.
void TestCartStore::readOnlyListsServeLookups() {
    if (!ReadOnlyFolder::inChild())
        return ReadOnlyFolder::runCurrentTestInChild();
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    const QString list1 = fixture.carts(QStringLiteral("CARTS1.LST"));
    const QString list2 = fixture.carts(QStringLiteral("carts2.lst"));
    QVERIFY(QFile::copy(list1, list2));
    CompleteTheLists(fixture);
    const QByteArray before = PlayoutFixture::ReadFile(list2);
    ReadOnlyFolder readOnly(fixture.carts());
    QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));
    QFile probe(list1);
    QVERIFY(!probe.open(QIODevice::ReadWrite)); // really unwritable, for root too

    const bool failed = ConnectAudioWall(0, false);
    QVERIFY2(fixture.prompter.messages.isEmpty(), qPrintable(fixture.prompter.texts().join('\n')));
    QCOMPARE(failed, false);
    for (int p : {1, 2}) {
        QCOMPARE(CartPart[p].State, 1);
        QVERIFY(CartPart[p].IsOpen);
    }
    CartInfo info;
    QString title;
    QCOMPARE(GetCartInfo(info, 1), 0);
    QCOMPARE(GetCartTitle(info, true, title), QStringLiteral("Hello World"));
    QCOMPARE(GetCartInfo(info, 1003), 0);
    QCOMPARE(info.Title1.trimmed(), QStringLiteral("Cart Three Title"));
    QCOMPARE(PlayoutFixture::ReadFile(list2), before);
}

// Filling up needs write access: without it the short list stays open for
// the records it holds, the failure is logged once, and carts beyond its end
// read blank until the playout system writes them.
void TestCartStore::shortReadOnlyListServesTheRecordsItHolds() {
    if (!ReadOnlyFolder::inChild())
        return ReadOnlyFolder::runCurrentTestInChild();
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    CompleteTheLists(fixture); // creates Carts2.lst
    const QString list2 = fixture.carts(QStringLiteral("Carts2.lst"));
    const QByteArray shortList = TitledRecords({"Cart 1001", "Cart 1002", "Cart 1003"});
    PlayoutFixture::WriteFile(list2, shortList);
    // The playout system's own handle, opened before the share turned read-only.
    QFile playout(list2);
    QVERIFY(playout.open(QIODevice::ReadWrite));
    ReadOnlyFolder readOnly(fixture.carts());
    QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));
    LogLevel = -1;

    QCOMPARE(ConnectAudioWall(0, false), false);
    QVERIFY2(fixture.prompter.messages.isEmpty(), qPrintable(fixture.prompter.texts().join('\n')));
    for (int p : {1, 2}) {
        QCOMPARE(CartPart[p].State, 1);
        QVERIFY(CartPart[p].IsOpen);
    }
    for (int cart : {1001, 1002, 1003})
        QCOMPARE(TitleOf(cart), QStringLiteral("Cart %1").arg(cart));
    CartInfo info;
    for (int cart : {1004, 1200}) {
        QCOMPARE(GetCartInfo(info, cart), 0);
        QCOMPARE(info, BlankCartInfo);
    }
    QCOMPARE(CartPart[2].State, 1);
    QCOMPARE(PlayoutFixture::ReadFile(list2), shortList);

    // Right after a lookup near them, the playout system adds cart 1004 and
    // rewrites cart 1002.
    QCOMPARE(TitleOf(1001), QStringLiteral("Cart 1001"));
    QVERIFY(playout.seek(3 * CartListRecord::Size));
    QVERIFY(playout.write(TitledRecord(QStringLiteral("Cart 1004"))) == CartListRecord::Size);
    QVERIFY(playout.seek(1 * CartListRecord::Size));
    QVERIFY(playout.write(TitledRecord(QStringLiteral("New 1002"))) == CartListRecord::Size);
    QVERIFY(playout.flush());
    QCOMPARE(TitleOf(1002), QStringLiteral("New 1002"));
    QCOMPARE(TitleOf(1004), QStringLiteral("Cart 1004"));
    QCOMPARE(TitleOf(1), QStringLiteral("Hello"));

    const QStringList log = fixture.LogLines();
    QCOMPARE(LinesContaining(log, QStringLiteral("filling up failed")), 1);
    QCOMPARE(LinesContaining(log, QStringLiteral("Carts2.lst")), 1);
}

void TestCartStore::shortListIsFilledUp_data() {
    QTest::addColumn<int>("initialBytes");
    QTest::addColumn<int>("firstBlank");
    QTest::newRow("299 700 bytes") << 299700 << 1000;
    QTest::newRow("half a record over one") << 450 << 2;
    QTest::newRow("two and a half records") << 750 << 4;
    QTest::newRow("empty") << 0 << 1;
}

void TestCartStore::shortListIsFilledUp() {
    QFETCH(int, initialBytes);
    QFETCH(int, firstBlank);
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    const QString list = fixture.carts(QStringLiteral("CARTS1.LST"));
    const QByteArray marker(CartListRecord::Size, 'M');
    QByteArray initial;
    while (initial.size() < initialBytes)
        initial += marker;
    PlayoutFixture::WriteFile(list, initial.left(initialBytes));

    QCOMPARE(ConnectAudioWall(1, true), false);
    QCOMPARE(QFileInfo(list).size(), 1000 * 300);
    const QByteArray blank = BlankListRecord.toBytes();
    QCOMPARE(RecordAt(list, firstBlank), blank);
    QCOMPARE(RecordAt(list, 1000), blank);
    if (firstBlank > 1)
        QVERIFY(RecordAt(list, firstBlank - 1) != blank);
    CartInfo info;
    QCOMPARE(GetCartInfo(info, 1000), 0); // the reopened file serves lookups
}

void TestCartStore::lastPartHoldsTheRemainder() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NoCarts = 9999;
    QCOMPARE(ConnectAudioWall(10, true), false);
    QCOMPARE(QFileInfo(fixture.carts(QStringLiteral("Carts10.lst"))).size(), 999 * 300);
    CartInfo info;
    QCOMPARE(GetCartInfo(info, 9999), 0);
    QCOMPARE(GetCartInfo(info, 10000), -1);
}

// A number of carts that no audio wall has (a corrupt or hand-edited
// Audwall.ini): the connect writes nothing into the cart folder, opens no
// list, asks nothing and logs the number; every lookup gives a blank cart,
// also from lists that a connect with a good number had opened.
void TestCartStore::cartCountNoWallHasIsRefused_data() {
    QTest::addColumn<qint32>("count");
    QTest::addColumn<bool>("connectedBefore");
    QTest::newRow("one above six digits") << 1000000 << false;
    QTest::newRow("two thousand million") << 2000000000 << false;
    QTest::newRow("two thousand million, lists open") << 2000000000 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -5 << false;
}

void TestCartStore::cartCountNoWallHasIsRefused() {
    QFETCH(qint32, count);
    QFETCH(bool, connectedBefore);
    PlayoutFixture fixture;
    fixture.useFixtureWall(); // all eleven parts in one folder
    if (connectedBefore) {
        QCOMPARE(ConnectAudioWall(0, true), false);
        QCOMPARE(TitleOf(1), QStringLiteral("Hello"));
        QVERIFY(CartPart[2].IsOpen);
    }
    const QMap<QString, QByteArray> before = FolderContents(fixture.carts());
    NoCarts = count;

    {
        const FileSizeCap cap(16 * 1024 * 1024);
        QCOMPARE(ConnectAudioWall(0, false), true);
        for (qint32 cart : {1, 1003, 10001}) {
            CartInfo info;
            QCOMPARE(GetCartInfo(info, cart), -1);
            QCOMPARE(info, BlankCartInfo);
        }
    }
    QVERIFY(FolderContents(fixture.carts()) == before);
    QVERIFY2(fixture.prompter.messages.isEmpty(), qPrintable(fixture.prompter.texts().join('\n')));
    for (int p = 1; p <= CartPartCount; ++p)
        QVERIFY(!CartPart[p].IsOpen);
    QCOMPARE(LinesContaining(fixture.LogLines(),
                             QStringLiteral("Audio Wall not connected: NoCarts=%1 ").arg(count)),
             1);
}

// Six-digit cart numbers are the most the cart file names allow.
void TestCartStore::sixDigitCartCountConnects() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    NoCarts = 999999;
    QCOMPARE(ConnectAudioWall(1, false), false);
    QCOMPARE(TitleOf(1), QStringLiteral("Hello"));
}

void TestCartStore::backupCopiesListsIntoDatedFolder() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    ScopedClock clockGuard(clock);

    QVERIFY(BackupCartLists(false));
    const QString copy = fixture.carts(QStringLiteral("Backups/2024-03-05/CARTS1.LST"));
    QCOMPARE(PlayoutFixture::ReadFile(copy),
             PlayoutFixture::ReadFile(fixture.carts(QStringLiteral("CARTS1.LST"))));
    // Part 2 has no list file: nothing to copy.
    QCOMPARE(
        QDir(fixture.carts(QStringLiteral("Backups/2024-03-05"))).entryList(QDir::Files).size(), 1);
}

// A named pipe in place of a list file is not copied (the copy would block
// until someone writes to it): there is no list to back up.
void TestCartStore::backupLeavesAListThatIsNoFile() {
    PlayoutFixture fixture;
    fixture.useFixtureWall();
    QVERIFY(QFile::remove(fixture.carts(QStringLiteral("CARTS1.LST"))));
    const WatchedFifo fifo(fixture.carts(QStringLiteral("Carts1.LST")));
    QVERIFY(fifo.IsValid());

    QVERIFY(BackupCartLists(true));
    QVERIFY(!fifo.ReaderCame());
    QVERIFY(fifo.StillAFifo());
    QVERIFY(!QFileInfo::exists(fixture.carts(QStringLiteral("Backups"))));
}

QTEST_GUILESS_MAIN(TestCartStore)
#include "tst_cartstore.moc"
