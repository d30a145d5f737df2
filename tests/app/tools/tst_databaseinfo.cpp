// Reading a scheduling database's description, and compacting a database.
#include "FakePrompter.h"
#include "TestInstallation.h"
#include "app/tools/DatabaseInfo.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Reads the description row of SQLite files that carry names such as Music.mdb, and compacts such
// files while keeping a numbered backup. Most tests build a file with MakeDatabase, make one call,
// then compare the result code, the filled record, the recorded prompts and the bytes on disk.
// Where messages matter, a ScopedPrompter puts a FakePrompter in place first, and its answers must
// be queued before the call that asks.
class TestDatabaseInfo : public QObject {
    Q_OBJECT

private slots:
    void readsDescription_data();
    void readsDescription();
    void emptyTableGivesPathsOnly();
    void hoursIsSkipped_data();
    void hoursIsSkipped();
    void missingFile_data();
    void missingFile();
    void foreignFileIsNotRead();
    void compactKeepsNumberedBackup();
    void compactDeclinedChangesNothing();
    void compactAsksForFile_data();
    void compactAsksForFile();
    void backupName_data();
    void backupName();
};

namespace {

// Runs statements on a new SQLite database at path.
void MakeDatabase(const QString& path, const QStringList& statements) {
    // The path is part of the connection name, so databases at different paths do not share a
    // connection.
    const QString name = QStringLiteral("make-") + path;
    {
        // The inner block ends the life of both db and query before removeDatabase(), which must
        // not run while a connection or query object still uses that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A failing QVERIFY returns from this helper only; the test is marked as failed, but its
        // own function carries on.
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An empty array stands both for an empty file and for one that cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The inserts in these tests name no columns, so a row for this table must give six values in
// exactly this order.
const QString FullTable = QStringLiteral(
    "CREATE TABLE Description (description TEXT, Type INTEGER, Version REAL, LastAccessed TEXT, "
    "LastAccessedSoftware TEXT, LastBackup TEXT)");

} // namespace

void TestDatabaseInfo::readsDescription_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("version");
    QTest::addColumn<QString>("software");
    QTest::addColumn<bool>("reported");

    // The second row is there to be ignored: were it read instead of the first, the type would be
    // 9 and not 3.
    QTest::newRow("full row")
        << QStringList{FullTable,
                       "INSERT INTO Description VALUES ('Morning Show', 3, 2.5, "
                       "'2026-12-01T08:30:00', 'Scheduler 4', 'yesterday')",
                       "INSERT INTO Description VALUES ('second row', 9, 9, NULL, NULL, NULL)"}
        << 0 << "Morning Show" << 3 << 2.5f << "Scheduler 4" << false;
    // A NULL in a column is no error: text comes out empty, numbers come out 0 and the result is
    // still 0.
    QTest::newRow("nulls stay empty")
        << QStringList{FullTable,
                       "INSERT INTO Description VALUES (NULL, NULL, NULL, NULL, NULL, NULL)"}
        << 0 << "" << 0 << 0.0f << "" << false;
    // Version and the last-accessed columns may be absent; they then read like NULLs, as 0 and
    // empty text.
    QTest::newRow("optional fields missing")
        << QStringList{"CREATE TABLE Description (description TEXT, Type INTEGER)",
                       "INSERT INTO Description VALUES ('Plain', 1)"}
        << 0 << "Plain" << 1 << 0.0f << "" << false;
    // Without the description column the read fails, and the type stays 0 although the row holds
    // 4. No message appears, even with messages switched on.
    QTest::newRow("description field missing")
        << QStringList{"CREATE TABLE Description (Type INTEGER, Version REAL)",
                       "INSERT INTO Description VALUES (4, 7)"}
        << int(DbErrItemNotFound) << "" << 0 << 0.0f << "" << false;
    // A missing table is an error that is also shown to the user, unlike the missing column above.
    QTest::newRow("no description table")
        << QStringList{"CREATE TABLE Other (x INTEGER)"} << int(DbErrTableNotFound) << "" << 0
        << 0.0f << "" << true;
}

void TestDatabaseInfo::readsDescription() {
    QFETCH(QStringList, statements);
    QFETCH(int, result);
    QFETCH(QString, description);
    QFETCH(int, type);
    QFETCH(float, version);
    QFETCH(QString, software);
    QFETCH(bool, reported);
    TestInstallation installation;
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    const QString path = installation.Path(QStringLiteral("Schedule/Morning.mdb"));
    // SQLite can create a missing file but not a missing folder, so the folder comes first.
    QDir().mkpath(installation.Path(QStringLiteral("Schedule")));
    MakeDatabase(path, statements);

    DatabaseDescription record;
    // The failing rows expect an empty description, so this old value shows that the record is
    // cleared even when the read fails.
    record.Description = QStringLiteral("left over");
    QCOMPARE(int(ReadDatabaseDescription(path, record, true, QString())), result);
    QCOMPARE(record.Description, description);
    QCOMPARE(record.DatabaseType, type);
    QCOMPARE(record.Version, version);
    QCOMPARE(record.LastAccessedSoftware, software);
    QCOMPARE(prompter.messages.size(), reported ? 1 : 0);
    if (result == 0) {
        // The path fields and the engine version belong to a successful read; after a failure
        // FullPath is empty, which lets a caller tell a filled record from a cleared one.
        QCOMPARE(record.FullPath, path);
        QCOMPARE(record.FileName, QStringLiteral("Morning.mdb"));
        QCOMPARE(record.Folder, installation.Path(QStringLiteral("Schedule")));
        QVERIFY(!record.EngineVersion.isEmpty());
    } else {
        QVERIFY(record.FullPath.isEmpty());
    }
    // Only this row has values for these two fields, so they are checked by row name instead of
    // adding columns to the table. Wrapping the name in QByteArray compares the characters, not
    // two pointers.
    if (QTest::currentDataTag() == QByteArray("full row")) {
        // LastAccessed is parsed from its ISO text into a date and time, while LastBackup stays
        // free text such as "yesterday".
        QCOMPARE(record.LastAccessed, QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
        QCOMPARE(record.LastBackup, QStringLiteral("yesterday"));
    }
    // Reading never changes the database.
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
}

void TestDatabaseInfo::emptyTableGivesPathsOnly() {
    TestInstallation installation;
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    const QString path = installation.Path(QStringLiteral("Empty.mdb"));
    // The table exists but has no rows: the result is 0 and the paths are filled, yet the user is
    // told that the description is absent.
    MakeDatabase(path, {FullTable});
    DatabaseDescription record;
    QCOMPARE(int(ReadDatabaseDescription(path, record, true, QString())), 0);
    QCOMPARE(record.FullPath, path);
    QVERIFY(record.Description.isEmpty());
    QVERIFY(!record.EngineVersion.isEmpty());
    QCOMPARE(prompter.texts(), QStringList{"There was no Description information in the database."
                                           "\nPlease contact Tolvane Ltd."});
    QCOMPARE(prompter.lastMessage().icon, PromptIcon::Critical);

    // The first call's message is removed so that the quiet call is judged on its own.
    prompter.clear();
    QCOMPARE(int(ReadDatabaseDescription(path, record, false, QString())), 0);
    QVERIFY(prompter.messages.isEmpty());
}

void TestDatabaseInfo::hoursIsSkipped_data() {
    QTest::addColumn<QString>("name");
    // The match looks at the base name alone, without regard to case: HOURS.MDB and hours.db are
    // both skipped.
    QTest::newRow("as named") << "Hours.mdb";
    QTest::newRow("upper case") << "HOURS.MDB";
    QTest::newRow("lower case, other extension") << "hours.db";
}

void TestDatabaseInfo::hoursIsSkipped() {
    QFETCH(QString, name);
    TestInstallation installation;
    const QString path = installation.Path(name);
    // The file is a proper database with a readable row, so -1 can only come from its name.
    MakeDatabase(path, {FullTable, "INSERT INTO Description VALUES ('h', 1, 1, NULL, NULL, NULL)"});
    DatabaseDescription record;
    record.Description = QStringLiteral("untouched");
    // The skip happens before the record is cleared, so the old description survives here, unlike
    // after the failed reads in readsDescription.
    QCOMPARE(int(ReadDatabaseDescription(path, record, true, QString())), -1);
    QCOMPARE(record.Description, QStringLiteral("untouched"));
    // With a connect text the name does not matter.
    QCOMPARE(int(ReadDatabaseDescription(path, record, true, QStringLiteral(";pwd=x"))), 0);
    QCOMPARE(record.Description, QStringLiteral("h"));
}

void TestDatabaseInfo::missingFile_data() {
    QTest::addColumn<QString>("connect");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("messages");
    // A connect text makes a missing file a silent -1, even though messages are on; without one it
    // is an error with one message.
    QTest::newRow("with connect text") << ";pwd=x" << -1 << 0;
    QTest::newRow("without connect text") << "" << int(DbErrFileNotFound) << 1;
}

void TestDatabaseInfo::missingFile() {
    QFETCH(QString, connect);
    QFETCH(int, result);
    QFETCH(int, messages);
    TestInstallation installation;
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    // SQLite by default creates a missing file on opening, so a reader that simply opened this
    // path would leave an empty database behind.
    const QString path = installation.Path(QStringLiteral("Missing.mdb"));
    DatabaseDescription record;
    QCOMPARE(int(ReadDatabaseDescription(path, record, true, connect)), result);
    QCOMPARE(prompter.messages.size(), messages);
    // Looking never creates the file.
    QVERIFY(!QFile::exists(path));
}

void TestDatabaseInfo::foreignFileIsNotRead() {
    TestInstallation installation;
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    const QString path = installation.Path(QStringLiteral("Old.mdb"));
    // These bytes lack the header SQLite expects, so the file exists but cannot be read as a
    // database.
    const QByteArray content("Standard Jet DB, not one of ours");
    {
        // Leaving the block closes the file, which puts the bytes on disk before the reader looks
        // at them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    DatabaseDescription record;
    // Quiet: the repair is tried without asking, fails, and the open counts
    // as failed; the file is left as it was.
    QCOMPARE(int(ReadDatabaseDescription(path, record, false, QString())),
             int(DbErrUnrecognisedFormat));
    QVERIFY(prompter.messages.isEmpty());
    QCOMPARE(ReadAll(path), content);
    // The failed repair leaves no backup either, so repeated quiet reads do not fill the folder.
    QVERIFY(QDir(installation.Path(QString())).entryList({"*.BAK"}).isEmpty());

    // With messages the repair is asked first; declining it reports the open.
    prompter.queueAnswer(PromptAnswer::No);
    QCOMPARE(int(ReadDatabaseDescription(path, record, true, QString())),
             int(DbErrUnrecognisedFormat));
    // The repair question comes first and the report of the failed open second; the indexes below
    // rely on that order.
    QCOMPARE(prompter.messages.size(), 2);
    QCOMPARE(prompter.messages[0].caption, QStringLiteral("Compact/Repair Database"));
    // No is the default button.
    QCOMPARE(prompter.messages[0].buttons, PromptButtons::YesNo);
    QCOMPARE(prompter.messages[0].defaultButton, PromptAnswer::No);
    QVERIFY(prompter.messages[1].text.startsWith(
        "There was a problem opening the database to read it's information"));
    QCOMPARE(ReadAll(path), content);
}

void TestDatabaseInfo::compactKeepsNumberedBackup() {
    TestInstallation installation;
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    const QString path = installation.Path(QStringLiteral("Music.mdb"));
    // Filler makes the file shrinkable: 20000 random bytes become 40000 hex characters, and
    // deleting them leaves unused pages inside the file. Without it the size check below might see
    // no difference.
    MakeDatabase(path,
                 {FullTable,
                  "INSERT INTO Description VALUES ('Music', 2, 1, NULL, NULL, "
                  "NULL)",
                  "CREATE TABLE Filler (x TEXT)",
                  "INSERT INTO Filler VALUES (hex(randomblob(20000)))", "DELETE FROM Filler"});
    // With numbers 1 and 2 taken by empty files, the backup has to become Music-0003.BAK.
    for (const char* taken : {"Music-0001.BAK", "Music-0002.BAK"}) {
        QFile file(installation.Path(QLatin1String(taken)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Taken after the last write and before the compact, so these are the exact bytes the backup
    // must hold.
    const QByteArray before = ReadAll(path);

    prompter.queueAnswer(PromptAnswer::Yes);
    QVERIFY(CompactRepairDatabase(path, {}, QString(), false));
    QCOMPARE(ReadAll(installation.Path(QStringLiteral("Music-0003.BAK"))), before);
    // Compacting drops the pages Filler left unused, while the description row must still be
    // readable afterwards.
    QVERIFY(ReadAll(path).size() < before.size());
    DatabaseDescription record;
    QCOMPARE(int(ReadDatabaseDescription(path, record, false, QString())), 0);
    QCOMPARE(record.Description, QStringLiteral("Music"));
    // One message asks before the work and ends with the path on its own indented line; the other
    // reports success.
    QCOMPARE(prompter.messages.size(), 2);
    QVERIFY(prompter.messages[0].text.endsWith(QStringLiteral("\n\n\t") + path));
    QCOMPARE(prompter.messages[1].icon, PromptIcon::Information);
    // No copy is left behind.
    QCOMPARE(QDir(installation.Path(QString())).entryList({"*.MDB", "*.mdb"}, QDir::Files),
             QStringList{"Music.mdb"});
}

void TestDatabaseInfo::compactDeclinedChangesNothing() {
    TestInstallation installation;
    FakePrompter prompter;
    ScopedPrompter guard(prompter);
    const QString path = installation.Path(QStringLiteral("Music.mdb"));
    MakeDatabase(path, {FullTable});
    const QByteArray before = ReadAll(path);
    prompter.queueAnswer(PromptAnswer::No);
    // Declining gives false, and the checks below show that no backup is made ahead of the answer.
    QVERIFY(!CompactRepairDatabase(path, {}, QString(), false));
    QCOMPARE(ReadAll(path), before);
    QVERIFY(QDir(installation.Path(QString())).entryList({"*.BAK"}).isEmpty());
}

void TestDatabaseInfo::compactAsksForFile_data() {
    QTest::addColumn<bool>("withChooser");
    QTest::addColumn<QString>("answer"); // "-" stands for a cancelled dialog
    QTest::addColumn<bool>("result");
    QTest::newRow("no dialog") << false << "" << false;
    QTest::newRow("cancelled") << true << "-" << false;
    // The chosen file exists but holds no bytes, and that counts as a failure, not as an empty
    // database to compact.
    QTest::newRow("empty file chosen") << true << "Empty.mdb" << false;
    QTest::newRow("database chosen") << true << "Music.mdb" << true;
}

void TestDatabaseInfo::compactAsksForFile() {
    QFETCH(bool, withChooser);
    QFETCH(QString, answer);
    QFETCH(bool, result);
    TestInstallation installation;
    MakeDatabase(installation.Path(QStringLiteral("Music.mdb")), {FullTable});
    // The temporary QFile closes at the end of the statement and leaves a file of zero length.
    QFile(installation.Path(QStringLiteral("Empty.mdb"))).open(QIODevice::WriteOnly);
    QString askedTitle;
    // Left unassigned for the "no dialog" row, where an empty path then has nobody to ask and the
    // result is false.
    DatabaseFileChooser chooser;
    if (withChooser) {
        // The lambda borrows the test's locals, which is fine as long as it is called only during
        // the test. No value means cancelled; otherwise it gives a full path.
        chooser = [&](const QString& title, const QString&,
                      const QString&) -> std::optional<QString> {
            askedTitle = title;
            if (answer == QLatin1String("-"))
                return std::nullopt;
            return installation.Path(answer);
        };
    }
    // The empty path is what sends the function to the chooser. The last argument is true here;
    // the tests that expect a question pass false.
    QCOMPARE(CompactRepairDatabase(QString(), chooser, installation.Path(QString()), true), result);
    if (withChooser)
        QCOMPARE(askedTitle, QStringLiteral("Select Database to Compact"));
    // The backup exists exactly when the compact succeeded, so the failing rows leave none.
    QCOMPARE(QFile::exists(installation.Path(QStringLiteral("Music-0001.BAK"))), result);
}

void TestDatabaseInfo::backupName_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "Music-0001.BAK";
    QTest::newRow("first two taken")
        << QStringList{"Music-0001.BAK", "Music-0002.BAK"} << "Music-0003.BAK";
    // The lowest free number is used, not the one after the highest: with only 0002 taken the
    // answer is 0001, not 0003.
    QTest::newRow("gap is reused") << QStringList{"Music-0002.BAK"} << "Music-0001.BAK";
}

void TestDatabaseInfo::backupName() {
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // Only the names count, so empty files are enough.
    for (const QString& name : existing)
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    // Music.mdb itself is not created; the name is worked out from the path and the backups
    // already in the folder.
    QCOMPARE(NextDatabaseBackupName(dir.filePath(QStringLiteral("Music.mdb"))),
             dir.filePath(expected));
}

QTEST_MAIN(TestDatabaseInfo)
#include "tst_databaseinfo.moc"
