/*
 * Exercises SettingsStore, a tree of keys with typed values under numbered roots, kept in an
 * SQLite file. Each test writes through one call and reads back through another, at times through
 * a second store on the same file, to see what really landed. init() builds a store in a new
 * temporary folder and cleanup() closes it before the folder goes. Batches may nest: writes reach
 * other stores at the outermost commit, and a failure at an inner level spoils the whole batch.
 * The shared instance is tested against a temporary home folder, which is set in the environment
 * before the first test.
 */
#include "BoundedCall.h"
#include "NotAFile.h"
#include "platform/SettingsStore.h"
#include "platform/TolvaneHome.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

// The value type is a column in typedValuesRoundTrip_data(), so the meta-type system has to know
// it.
Q_DECLARE_METATYPE(SettingsValueType)

namespace {

// Four levels deep, so a single write to it also has to create three parent keys.
const QString kService = QStringLiteral("Software\\Tolvane\\ZNT\\Service1");

// The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A failed stat
// gives -1, which matches no expected mode, so comparing a mode also proves that the file exists.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

SettingsValue value(SettingsValueType type, const QByteArray& data) {
    return {type, data};
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each test function and each
// of its data rows, so no row sees what another wrote to m_store.
class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedValuesRoundTrip_data();
    void typedValuesRoundTrip();
    void stringIsWindows1252WithoutNul();
    void dwordIsFourLittleEndianBytes_data();
    void dwordIsFourLittleEndianBytes();
    void namesIgnoreLetterCase();
    void keyPathsAreNormalised_data();
    void keyPathsAreNormalised();
    void keysKeepTheirSpelling();
    void writeCreatesEveryLevel();
    void valueNamesInCreationOrder();
    void deleteKeyTreeRemovesOnlyTheSubtree_data();
    void deleteKeyTreeRemovesOnlyTheSubtree();
    void deleteKeyTreeRefusesTheWholeRoot();
    void deleteValueOfMissingValueIsNoError();
    void rootsAreSeparateAndChecked();
    void filesAreOwnerOnly();
    void twoStoresSeeEachOthersWrites();
    void failedWriteRollsBackTheBatch();
    void failedSingleWriteLeavesNoKey();
    void nestedBatchLandsAtOutermostCommit();
    void innerRollbackFailsTheBatch();
    void batchGuardRollsBackWithoutCommit();
    void exportRegedit4WithRedaction();
    void exportOfMissingKeyIsHeaderOnly();
    void unopenableStoreFailsEverything();
    void databaseThatIsNoFile_data();
    void databaseThatIsNoFile();
    void instanceOpensSettingsPathUnderHome();

private:
    // Makes every insert of a value named "boom" fail, through a connection
    // of the test's own.
    void addFailingTrigger();

    // Declared before m_store and therefore destroyed after it: the store's database lies in this
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    // Kept so that a test can open the same database a second time, through another store or a
    // plain SQL connection.
    QString m_path;
};

void TestSettingsStore::initTestCase() {
    // Nothing here may touch the user's real settings.
    static QTemporaryDir home;
    // The folder is static and lasts until the program ends, so the path stays usable for
    // instanceOpensSettingsPathUnderHome().
    qputenv("TOLVANE_HOME", QFile::encodeName(home.path()));
}

void TestSettingsStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("settings.db"));
    m_store = std::make_unique<SettingsStore>(m_path);
    // When this fails Qt Test skips the test function, so the tests can use m_store without
    // checking it again.
    QVERIFY(m_store->isOpen());
}

void TestSettingsStore::cleanup() {
    // The store has to close its database before the folder under it is deleted.
    m_store.reset();
    // Normally the connection is gone by now and this does nothing. It matters when a QVERIFY in
    // addFailingTrigger() returned before the removal there.
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
    m_dir.reset();
}

void TestSettingsStore::addFailingTrigger() {
    {
        // The connection and the query live in an inner scope because removeDatabase() requires
        // that no object still uses the connection.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
        db.setDatabaseName(m_path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The trigger is stored in the database, so it also acts on m_store's connection. It tests
        // the lower-case name, so "Boom" is refused like "boom". ABORT undoes the failing
        // statement but leaves an open transaction standing, so undoing the earlier writes is left
        // to the store. The table has to exist already, which holds because init() has opened the
        // store.
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TRIGGER refuse_boom BEFORE INSERT ON settings_values"
            " WHEN NEW.name_lower = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
}

void TestSettingsStore::typedValuesRoundTrip_data() {
    QTest::addColumn<SettingsValueType>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("string") << SettingsValueType::String << QByteArray("Unknown Service");
    // An empty value must still be found: readValue() has to return a result without bytes, not
    // report the value as missing.
    QTest::newRow("empty string") << SettingsValueType::String << QByteArray();
    // The length is given because the constructor would otherwise stop at the NUL and keep two
    // bytes instead of five.
    QTest::newRow("string with NUL") << SettingsValueType::String << QByteArray("ab\0cd", 5);
    QTest::newRow("expand string") << SettingsValueType::ExpandString << QByteArray("%TEMP%\\x");
    QTest::newRow("binary") << SettingsValueType::Binary << QByteArray("\x00\x01\xFF\x80", 4);
    QTest::newRow("empty binary") << SettingsValueType::Binary << QByteArray();
    QTest::newRow("dword") << SettingsValueType::DWord << QByteArray("\x07\x00\x00\x00", 4);
    // The store keeps type and bytes as they were given: a DWord of one byte is neither refused
    // nor padded to four.
    QTest::newRow("short dword") << SettingsValueType::DWord << QByteArray("\x07", 1);
}

void TestSettingsStore::typedValuesRoundTrip() {
    QFETCH(SettingsValueType, type);
    QFETCH(QByteArray, data);
    QVERIFY(
        m_store->writeValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("V"), value(type, data)));
    const auto read = m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("V"));
    QVERIFY(read);
    QCOMPARE(read->type, type);
    QCOMPARE(read->data, data);
}

void TestSettingsStore::stringIsWindows1252WithoutNul() {
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("S"),
                                 QStringLiteral("Caf\u00E9 \u20AC")));
    const auto read = m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("S"));
    QVERIFY(read);
    QCOMPARE(read->type, SettingsValueType::String);
    // Six bytes: U+00E9 becomes E9 and U+20AC becomes 80, each a single byte in Windows-1252, and
    // no terminating NUL is stored.
    QCOMPARE(read->data, QByteArray("Caf\xE9 \x80"));
}

void TestSettingsStore::dwordIsFourLittleEndianBytes_data() {
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("7") << 7 << QByteArray("\x07\x00\x00\x00", 4);
    // Negative numbers are stored as two's complement, so -1 is four FF bytes.
    QTest::newRow("-1") << -1 << QByteArray("\xFF\xFF\xFF\xFF", 4);
    // The lowest byte comes first: 0x12345678 is stored as 78 56 34 12.
    QTest::newRow("0x12345678") << 0x12345678 << QByteArray("\x78\x56\x34\x12", 4);
}

void TestSettingsStore::dwordIsFourLittleEndianBytes() {
    QFETCH(qint32, number);
    QFETCH(QByteArray, bytes);
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), number));
    const auto read = m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"));
    QVERIFY(read);
    QCOMPARE(read->type, SettingsValueType::DWord);
    QCOMPARE(read->data, bytes);
}

void TestSettingsStore::namesIgnoreLetterCase() {
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("ServiceName"),
                                 QStringLiteral("One")));
    // Differs from kService in letters alone, so every call through it must reach the same key.
    const QString otherCase = QStringLiteral("SOFTWARE\\tolvane\\znt\\service1");
    auto read = m_store->readValue(HKEY_LOCAL_MACHINE, otherCase, QStringLiteral("servicename"));
    QVERIFY(read);
    QCOMPARE(read->data, QByteArray("One"));
    QVERIFY(m_store->keyExists(HKEY_LOCAL_MACHINE, otherCase));

    // Writing through another spelling replaces the value and keeps the name.
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, otherCase, QStringLiteral("SERVICENAME"),
                                 QStringLiteral("Two")));
    QCOMPARE(m_store->valueNames(HKEY_LOCAL_MACHINE, kService),
             QStringList{QStringLiteral("ServiceName")});
    read = m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("ServiceName"));
    QCOMPARE(read->data, QByteArray("Two"));

    // Letter case beyond ASCII is folded too.
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, QStringLiteral("\u00C9T\u00C9"),
                                QStringLiteral("\u00C4"), 1));
    // Written with capital letters and read with small ones, in key and value name alike. SQLite's
    // own NOCASE folds ASCII letters only, so it would not be enough here.
    QVERIFY(m_store->readValue(HKEY_LOCAL_MACHINE, QStringLiteral("\u00E9t\u00E9"),
                               QStringLiteral("\u00E4")));
}

void TestSettingsStore::keyPathsAreNormalised_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("leading and trailing")
        << QStringLiteral("\\Software\\Tolvane\\") << QStringLiteral("Software\\Tolvane");
    // The literal holds two backslashes in a row, that is, an empty level between the names, which
    // has to be dropped. The path read has two at its end and other letter case as well.
    QTest::newRow("doubled") << QStringLiteral("Software\\\\Tolvane")
                             << QStringLiteral("software\\tolvane\\\\");
}

void TestSettingsStore::keyPathsAreNormalised() {
    QFETCH(QString, written);
    QFETCH(QString, read);
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, written, QStringLiteral("N"), 5));
    QVERIFY(m_store->readValue(HKEY_LOCAL_MACHINE, read, QStringLiteral("N")));
    // One child named "Tolvane" shows that the extra backslashes made no key with an empty name.
    QCOMPARE(m_store->subKeyNames(HKEY_LOCAL_MACHINE, QStringLiteral("Software")),
             QStringList{QStringLiteral("Tolvane")});
}

void TestSettingsStore::keysKeepTheirSpelling() {
    const QString znt = QStringLiteral("Software\\Tolvane\\ZNT");
    for (const QString& name :
         {QStringLiteral("Service10"), QStringLiteral("Service1"), QStringLiteral("service2")})
        QVERIFY(m_store->createKey(HKEY_LOCAL_MACHINE, znt + QLatin1Char('\\') + name));
    QVERIFY(m_store->createKey(HKEY_LOCAL_MACHINE, znt + QStringLiteral("\\Service1\\Outputs")));
    // Creating an existing key in other letters changes nothing.
    QVERIFY(
        m_store->createKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\TOLVANE\\ZNT\\SERVICE1")));
    // Keys come back sorted by name, not in the order of creation: Service10 was made first but
    // stands second. Service1\Outputs is missing from the list because it is not a direct child.
    QCOMPARE(m_store->subKeyNames(HKEY_LOCAL_MACHINE, QStringLiteral("software\\tolvane\\znt")),
             QStringList({QStringLiteral("Service1"), QStringLiteral("Service10"),
                          QStringLiteral("service2")}));
    // The empty path stands for the root, so this lists the top level, still in the spelling it
    // was first created with.
    QCOMPARE(m_store->subKeyNames(HKEY_LOCAL_MACHINE, QString()),
             QStringList{QStringLiteral("Software")});
}

void TestSettingsStore::writeCreatesEveryLevel() {
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), 1));
    for (const QString& key : {QStringLiteral("Software"), QStringLiteral("Software\\Tolvane"),
                               QStringLiteral("Software\\Tolvane\\ZNT"), kService})
        QVERIFY2(m_store->keyExists(HKEY_LOCAL_MACHINE, key), qPrintable(key));
    // The root itself counts as an existing key.
    QVERIFY(m_store->keyExists(HKEY_LOCAL_MACHINE, QString()));
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Other")));
    // An empty key exists as well.
    QVERIFY(m_store->createKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Empty")));
    QVERIFY(m_store->keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("software\\empty")));
}

void TestSettingsStore::valueNamesInCreationOrder() {
    // The null name is the key's default value, which exportRegedit4() writes as "@". It is listed
    // like the others.
    for (const QString& name : {QStringLiteral("Zeta"), QStringLiteral("Alpha"), QString()})
        QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, name, 1));
    // Overwriting through another spelling must neither move the value to the end nor rename it.
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("zeta"), 2));
    QCOMPARE(m_store->valueNames(HKEY_LOCAL_MACHINE, kService),
             QStringList({QStringLiteral("Zeta"), QStringLiteral("Alpha"), QString()}));
}

void TestSettingsStore::deleteKeyTreeRemovesOnlyTheSubtree_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("remaining");
    // A match on the bare prefix "ZNT\Service1" would take Service10 and Service1x too; the name
    // must end there or go on with a backslash. ZNT was created as a parent by the writes and
    // stays.
    QTest::newRow("sibling sharing a prefix")
        << QStringList{"ZNT\\Service1\\Outputs\\1", "ZNT\\Service10", "ZNT\\Service1x"}
        << QStringLiteral("znt\\SERVICE1")
        << QStringList{"ZNT", "ZNT\\Service10", "ZNT\\Service1x"};
    // In an SQL LIKE pattern "_" matches any character, so an unescaped "A_B\" would match
    // "AxB\Sub" as well. The percent row below checks the same for "A%" and "AB\Sub".
    QTest::newRow("underscore is no wildcard")
        << QStringList{"A_B\\Sub", "AxB\\Sub"} << QStringLiteral("A_B")
        << QStringList{"AxB", "AxB\\Sub"};
    QTest::newRow("percent is no wildcard") << QStringList{"A%\\Sub", "AB\\Sub"}
                                            << QStringLiteral("A%") << QStringList{"AB", "AB\\Sub"};
    // Deleting a key that doesn't exist succeeds and leaves its neighbours alone.
    QTest::newRow("missing key") << QStringList{"A\\B"} << QStringLiteral("A\\C")
                                 << QStringList{"A", "A\\B"};
    // The path ends in a backslash, which is ignored, and the parent stays although it has lost
    // its last child.
    QTest::newRow("leaf") << QStringList{"A\\B"} << QStringLiteral("A\\B\\") << QStringList{"A"};
}

void TestSettingsStore::deleteKeyTreeRemovesOnlyTheSubtree() {
    QFETCH(QStringList, keys);
    QFETCH(QString, deleted);
    QFETCH(QStringList, remaining);
    for (const QString& key : keys)
        QVERIFY(m_store->writeDWord(HKEY_CURRENT_USER, key, QStringLiteral("N"), 1));
    QVERIFY(m_store->deleteKeyTree(HKEY_CURRENT_USER, deleted));

    // Walk what is left, with the values of each key.
    QStringList left;
    // Walks the tree from the root, level by level. subKeyNames() returns bare names, so the full
    // path of each child is put together before it goes into the queue.
    QStringList pending = m_store->subKeyNames(HKEY_CURRENT_USER, QString());
    while (!pending.isEmpty()) {
        const QString key = pending.takeFirst();
        left.append(key);
        for (const QString& child : m_store->subKeyNames(HKEY_CURRENT_USER, key))
            pending.append(key + QLatin1Char('\\') + child);
    }
    // The walk goes by level and the table is written by hand, so both lists are sorted before
    // they are compared.
    left.sort();
    remaining.sort();
    QCOMPARE(left, remaining);
    for (const QString& key : keys) {
        const bool kept = remaining.contains(key);
        // The keys written above carry a value each. It must be readable exactly where the key
        // remains, so a deletion has to take the values with it.
        QCOMPARE(bool(m_store->readValue(HKEY_CURRENT_USER, key, QStringLiteral("N"))), kept);
    }
}

void TestSettingsStore::deleteKeyTreeRefusesTheWholeRoot() {
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), 1));
    QVERIFY(!m_store->deleteKeyTree(HKEY_LOCAL_MACHINE, QString()));
    // Two backslashes reduce to the empty path, so this names the whole root just like the call
    // before it and must be refused too.
    QVERIFY(!m_store->deleteKeyTree(HKEY_LOCAL_MACHINE, QStringLiteral("\\\\")));
    QVERIFY(m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N")));
}

void TestSettingsStore::deleteValueOfMissingValueIsNoError() {
    // Reports success and, unlike a write, doesn't create the key it was given.
    QVERIFY(
        m_store->deleteValue(HKEY_LOCAL_MACHINE, QStringLiteral("No\\Key"), QStringLiteral("N")));
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("No\\Key")));
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), 1));
    QVERIFY(m_store->deleteValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("n")));
    QVERIFY(!m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N")));
    // Removing the last value leaves the key in place.
    QVERIFY(m_store->keyExists(HKEY_LOCAL_MACHINE, kService));
}

void TestSettingsStore::rootsAreSeparateAndChecked() {
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), 1));
    // The same path under another root is a different key.
    QVERIFY(!m_store->readValue(HKEY_CURRENT_USER, kService, QStringLiteral("N")));
    QVERIFY(!m_store->keyExists(HKEY_CURRENT_USER, kService));
    // 99 and 0 are not accepted as roots. Every call has to refuse them, even the question whether
    // the empty path exists, which is true for a valid root.
    QVERIFY(!m_store->writeDWord(99, kService, QStringLiteral("N"), 1));
    QVERIFY(!m_store->keyExists(99, QString()));
    QVERIFY(!m_store->createKey(0, kService));
}

void TestSettingsStore::filesAreOwnerOnly() {
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), 1));
    QCOMPARE(modeOf(m_path), 0600);
    // SQLite keeps its write-ahead log and shared memory in files next to the database while a
    // connection is open. The log can hold settings not yet copied to the main file, so it needs
    // the same narrow mode.
    QVERIFY(QFile::exists(m_path + QStringLiteral("-wal")));
    QCOMPARE(modeOf(m_path + QStringLiteral("-wal")), 0600);
    QCOMPARE(modeOf(m_path + QStringLiteral("-shm")), 0600);

    // A file that others could read is made private when opened.
    m_store.reset();
    // Sets 0644. The store was closed first so that the new one below meets a file that is already
    // readable by others.
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther));
    m_store = std::make_unique<SettingsStore>(m_path);
    QCOMPARE(modeOf(m_path), 0600);
    // Tightening the mode must not cost the content.
    QVERIFY(m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N")));
}

void TestSettingsStore::twoStoresSeeEachOthersWrites() {
    // Opened while m_store is still open on the same file.
    SettingsStore other(m_path);
    QVERIFY(other.isOpen());
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"),
                                 QStringLiteral("from first")));
    auto read = other.readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"));
    QVERIFY(read);
    QCOMPARE(read->data, QByteArray("from first"));
    QVERIFY(other.writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"),
                              QStringLiteral("from second")));
    // m_store wrote this value itself, so a store that answered from a copy in memory would still
    // say "from first".
    read = m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"));
    QCOMPARE(read->data, QByteArray("from second"));
    QVERIFY(other.deleteKeyTree(HKEY_LOCAL_MACHINE, kService));
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, kService));
}

void TestSettingsStore::failedWriteRollsBackTheBatch() {
    // Added before the batch, because the trigger comes in through a second connection and needs
    // to write to the database itself.
    addFailingTrigger();
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("Keep"),
                                 QStringLiteral("old")));
    // Two good changes, an overwritten value and a new key, go in ahead of the failing one, so the
    // checks at the end show that both are undone.
    QVERIFY(m_store->beginBatch());
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("Keep"),
                                 QStringLiteral("new")));
    QVERIFY(m_store->createKey(HKEY_LOCAL_MACHINE, kService + QStringLiteral("\\Added")));
    // The name folds to "boom", which the trigger refuses.
    QVERIFY(!m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("Boom"),
                                  QStringLiteral("x")));
    // The batch has failed: later writes are refused rather than half-landed.
    QVERIFY(!m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("After"),
                                  QStringLiteral("x")));
    // Reports the failure and ends the batch, so the writes that follow stand on their own again.
    QVERIFY(!m_store->commitBatch());

    const auto kept = m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("Keep"));
    QVERIFY(kept);
    QCOMPARE(kept->data, QByteArray("old"));
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, kService + QStringLiteral("\\Added")));
    QVERIFY(!m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("After")));
    // The store works normally afterwards.
    QVERIFY(m_store->writeString(HKEY_LOCAL_MACHINE, kService, QStringLiteral("After"),
                                 QStringLiteral("x")));
}

void TestSettingsStore::failedSingleWriteLeavesNoKey() {
    addFailingTrigger();
    const QString key = QStringLiteral("Software\\New\\Key");
    // One write creates Software, Software\New and Software\New\Key besides the value. Outside a
    // batch too this is all or nothing, so when the value is refused even the topmost key must be
    // gone.
    QVERIFY(!m_store->writeDWord(HKEY_LOCAL_MACHINE, key, QStringLiteral("boom"), 1));
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software")));
}

void TestSettingsStore::nestedBatchLandsAtOutermostCommit() {
    SettingsStore other(m_path);
    QVERIFY(m_store->beginBatch());
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"), 1));
    QVERIFY(m_store->beginBatch());
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("B"), 2));
    // Two batches are open. This commit succeeds but closes just the inner one, so the writes go
    // on waiting for the outer commit.
    QVERIFY(m_store->commitBatch());
    // Inside the batch its own writes are visible; to others nothing is yet.
    QVERIFY(m_store->readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("B")));
    // The other store sees the last committed state and isn't held up by the open batch.
    QVERIFY(!other.readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A")));
    QVERIFY(m_store->commitBatch());
    QVERIFY(other.readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A")));
    QVERIFY(other.readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("B")));
    QVERIFY(!m_store->commitBatch()); // no batch open
}

void TestSettingsStore::innerRollbackFailsTheBatch() {
    QVERIFY(m_store->beginBatch());
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"), 1));
    QVERIFY(m_store->beginBatch());
    QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("B"), 2));
    // Rolling back the inner batch can't be confined to "B": the outer commit has to fail, and
    // "A", written before the inner batch began, is lost as well.
    m_store->rollbackBatch();
    QVERIFY(!m_store->commitBatch());
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, kService));
}

void TestSettingsStore::batchGuardRollsBackWithoutCommit() {
    {
        // The guard opens the batch when it is built, and leaving the scope without commit() rolls
        // it back.
        SettingsBatch batch(*m_store);
        QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"), 1));
    }
    QVERIFY(!m_store->keyExists(HKEY_LOCAL_MACHINE, kService));
    {
        SettingsBatch batch(*m_store);
        QVERIFY(m_store->writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("A"), 1));
        QVERIFY(batch.commit());
        // The batch is already closed, so a second commit has nothing to land and returns false.
        QVERIFY(!batch.commit());
    }
    // Checked after the guard is gone: its destructor must not undo a batch that was committed.
    QVERIFY(m_store->keyExists(HKEY_LOCAL_MACHINE, kService));
}

void TestSettingsStore::exportRegedit4WithRedaction() {
    const qint32 root = HKEY_LOCAL_MACHINE;
    const QString znt = QStringLiteral("Software\\Tolvane\\ZNT");
    // Holds backslashes, quotes and a character beyond ASCII. In the export the first two get a
    // backslash in front, while the euro sign stays as it is.
    QVERIFY(m_store->writeString(root, znt, QStringLiteral("Path"),
                                 QStringLiteral("C:\\Say \"hi\" \u20AC")));
    QVERIFY(m_store->writeDWord(root, znt, QStringLiteral("Count"), 255));
    // Exported as unsigned hex with eight digits: -2 becomes fffffffe, as 255 becomes 000000ff.
    QVERIFY(m_store->writeDWord(root, znt, QStringLiteral("Minus"), -2));
    // The value without a name appears as "@" without quotes.
    QVERIFY(m_store->writeString(root, znt, QString(), QStringLiteral("default")));
    QVERIFY(m_store->writeString(root, znt + QStringLiteral("\\Service1"),
                                 QStringLiteral("FTPPassword"), QStringLiteral("secret")));
    QVERIFY(m_store->writeString(root, znt + QStringLiteral("\\Service1"),
                                 QStringLiteral("DABpasswd"), QStringLiteral("secret")));
    QVERIFY(m_store->writeValue(root, znt + QStringLiteral("\\Service1"), QStringLiteral("Raw"),
                                value(SettingsValueType::Binary, QByteArray("\x00\xAB", 2))));
    // An expand string is written as its bytes under type 2: "%A%" becomes 25,41,25.
    QVERIFY(m_store->writeValue(root, znt + QStringLiteral("\\Service1"), QStringLiteral("Exp"),
                                value(SettingsValueType::ExpandString, QByteArray("%A%"))));
    // A line break can't stand inside a quoted value, so this string is written as bytes under
    // type 1: 61,0d,0a,62.
    QVERIFY(m_store->writeString(root, znt + QStringLiteral("\\Service1"), QStringLiteral("Lines"),
                                 QStringLiteral("a\r\nb")));
    // A key without values still gets its own section in the export.
    QVERIFY(m_store->createKey(root, znt + QStringLiteral("\\Service10")));
    // A sibling of the exported key, there to show that the export stays within its subtree.
    QVERIFY(m_store->createKey(root, QStringLiteral("Software\\Tolvane\\Other")));

    // The words are looked for anywhere in a value name, whatever the letter case: "password"
    // matches FTPPassword and "PASSWD" matches DABpasswd. The null entry must be skipped, since
    // every name contains the empty string and all values would drop out.
    const QString text =
        m_store->exportRegedit4(root, QStringLiteral("SOFTWARE\\TOLVANE\\znt"),
                                {QStringLiteral("password"), QStringLiteral("PASSWD"), QString()});
    // Keys appear in their stored spelling although the path was given in other letters. Values
    // follow the order of creation, lines end in CR LF and a blank line closes each section. The
    // two password values are left out whole, names included.
    const QString expected =
        QStringLiteral("REGEDIT4\r\n"
                       "\r\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\ZNT]\r\n"
                       "\"Path\"=\"C:\\\\Say \\\"hi\\\" \u20AC\"\r\n"
                       "\"Count\"=dword:000000ff\r\n"
                       "\"Minus\"=dword:fffffffe\r\n"
                       "@=\"default\"\r\n"
                       "\r\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\ZNT\\Service1]\r\n"
                       "\"Raw\"=hex:00,ab\r\n"
                       "\"Exp\"=hex(2):25,41,25\r\n"
                       "\"Lines\"=hex(1):61,0d,0a,62\r\n"
                       "\r\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\ZNT\\Service10]\r\n"
                       "\r\n");
    QCOMPARE(text, expected);
    // Stands apart from the full comparison, so the secret stays banned even when the expected
    // text is changed.
    QVERIFY(!text.contains(QStringLiteral("secret")));
}

void TestSettingsStore::exportOfMissingKeyIsHeaderOnly() {
    // A missing key is no error: the result is the header and its blank line.
    QCOMPARE(m_store->exportRegedit4(HKEY_LOCAL_MACHINE, QStringLiteral("Nothing")),
             QStringLiteral("REGEDIT4\r\n\r\n"));
}

void TestSettingsStore::unopenableStoreFailsEverything() {
    // The parent folders don't exist and opening a store doesn't make them.
    SettingsStore broken(m_dir->filePath(QStringLiteral("missing/folder/settings.db")));
    QVERIFY(!broken.isOpen());
    QVERIFY(!broken.writeDWord(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N"), 1));
    QVERIFY(!broken.readValue(HKEY_LOCAL_MACHINE, kService, QStringLiteral("N")));
    // In an open store the root exists, so even this answer depends on the database being open.
    QVERIFY(!broken.keyExists(HKEY_LOCAL_MACHINE, QString()));
    QVERIFY(!broken.beginBatch());
}

// A pipe or a device at the database's name is never opened (SQLite would
// wait on its first read): the store is unusable and says why.
void TestSettingsStore::databaseThatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : NotAFile::Kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestSettingsStore::databaseThatIsNoFile() {
    QFETCH(QString, kind);
    // Not settings.db, because init() has already created a real database under that name.
    const QString path = m_dir->filePath(QStringLiteral("special.db"));
    NotAFile notAFile(path, kind);
    QVERIFY(notAFile.IsPlaced());
    // The store is built inside the bounded call because opening is the step that could wait.
    const auto outcome = BoundedCall::Run([&] {
        SettingsStore store(path);
        // The reason is compared word for word, so a change to the message has to be made here
        // too.
        return !store.isOpen() && store.openError() == QLatin1String("it is not a regular file");
    });
    QCOMPARE(OutcomeName(outcome), "true");
    // The object must be neither replaced by a new database nor written to.
    QVERIFY(notAFile.StillInPlace());
    QCOMPARE(notAFile.Received(), QByteArray());
}

void TestSettingsStore::instanceOpensSettingsPathUnderHome() {
    // From here instance() returns the test's own store, without copying it.
    SettingsStore::setInstance(m_store.get());
    QCOMPARE(&SettingsStore::instance(), m_store.get());
    // The test's store is taken out again before cleanup() destroys it. With none set, instance()
    // supplies a store of its own at the settings path.
    SettingsStore::setInstance(nullptr);
    SettingsStore& store = SettingsStore::instance();
    QCOMPARE(store.path(), TolvaneHome::settingsPath());
    // Confirms that the default path follows the temporary home set in initTestCase().
    QVERIFY(store.path().startsWith(qEnvironmentVariable("TOLVANE_HOME")));
    QVERIFY(store.isOpen());
    QCOMPARE(modeOf(store.path()), 0600);
    // A folder needs the execute bit to be entered, hence 0700 rather than 0600. As modeOf() gives
    // -1 for a missing path, this also shows that the folder exists.
    QCOMPARE(modeOf(TolvaneHome::tempDir()), 0700);
}

// No display is needed, as the program runs on QCoreApplication. The moc include must stay below
// the class, whose meta-object code it brings in.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
