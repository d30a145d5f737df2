#include "BoundedCall.h"
#include "FakePrompter.h"
#include "NotAFile.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"
#include "platform/SettingsStore.h"
#include "platform/TolvaneHome.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The settings routines' typed-read and set-or-delete rules on a real store.
class RegistryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<SettingsStore> m_store;
    const QString m_key = QStringLiteral("Software\\Tolvane\\ZNT\\Service1");

private slots:
    void init() {
        m_store = std::make_unique<SettingsStore>(m_home.filePath(QStringLiteral("settings.db")));
        QVERIFY(m_store->isOpen());
        m_store->deleteKeyTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software"));
        SettingsStore::setInstance(m_store.get());
    }
    void cleanup() {
        SettingsStore::setInstance(nullptr);
        m_store.reset();
    }

    void stringReads_data() {
        QTest::addColumn<int>("stored"); // 0 none, 1 string, 2 dword, 3 empty string
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("orDefault");
        QTest::newRow("missing") << 0 << "dflt"
                                 << "dflt";
        QTest::newRow("string") << 1 << "Radio One"
                                << "Radio One";
        QTest::newRow("dword reads as empty") << 2 << ""
                                              << "dflt";
        QTest::newRow("empty string") << 3 << ""
                                      << "dflt";
    }
    void stringReads() {
        QFETCH(int, stored);
        QFETCH(QString, plain);
        QFETCH(QString, orDefault);
        if (stored == 1)
            m_store->writeString(HKEY_LOCAL_MACHINE, m_key, "ServiceName", "Radio One");
        else if (stored == 2)
            m_store->writeDWord(HKEY_LOCAL_MACHINE, m_key, "ServiceName", 7);
        else if (stored == 3)
            m_store->writeString(HKEY_LOCAL_MACHINE, m_key, "ServiceName", QString());
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, m_key, "ServiceName", "dflt"), plain);
        QCOMPARE(GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, m_key, "ServiceName", "dflt"),
                 orDefault);
    }

    void longReads_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("dword 7") << int(SettingsValueType::DWord) << QByteArray("\x07\0\0\0", 4)
                                 << 7;
        QTest::newRow("dword -1") << int(SettingsValueType::DWord)
                                  << QByteArray("\xff\xff\xff\xff", 4) << -1;
        QTest::newRow("short string gives its bytes")
            << int(SettingsValueType::String) << QByteArray("AB") << 0x4241;
        QTest::newRow("five characters and a NUL give the default")
            << int(SettingsValueType::String) << QByteArray("Hello\0", 6) << 99;
        QTest::newRow("five characters give the default")
            << int(SettingsValueType::String) << QByteArray("Hello") << 99;
        QTest::newRow("missing") << -1 << QByteArray() << 99;
    }
    void longReads() {
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        if (type >= 0) {
            m_store->writeValue(HKEY_LOCAL_MACHINE, m_key, "Number",
                                SettingsValue{SettingsValueType(type), bytes});
        }
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, m_key, "Number", 99), expected);
    }

    void saveString_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("equal to default deletes") << "Unknown Service" << false;
        QTest::newRow("case differs writes") << "unknown service" << true;
        QTest::newRow("other text writes") << "Radio One" << true;
    }
    void saveString() {
        QFETCH(QString, value);
        QFETCH(bool, kept);
        m_store->writeString(HKEY_LOCAL_MACHINE, m_key, "ServiceName", "Old");
        SaveRegistryString(HKEY_LOCAL_MACHINE, m_key, "ServiceName", value, "Unknown Service");
        const auto stored = m_store->readValue(HKEY_LOCAL_MACHINE, m_key, "servicename");
        QCOMPARE(stored.has_value(), kept);
        if (kept)
            QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, m_key, "SERVICENAME", ""), value);
    }

    void saveLong() {
        SaveRegistryLong(HKEY_LOCAL_MACHINE, m_key, "Port", 5, 0);
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, m_key, "Port", 0), 5);
        SaveRegistryLong(HKEY_LOCAL_MACHINE, m_key, "Port", 0, 0);
        QVERIFY(!m_store->readValue(HKEY_LOCAL_MACHINE, m_key, "Port"));
        QVERIFY(RegistryKeyExists(HKEY_LOCAL_MACHINE, m_key));
    }

    void saveDefaultOnMissingKeyCreatesNothing() {
        const QString missing = QStringLiteral("Software\\Tolvane\\ZNT\\Service9");
        SaveRegistryLong(HKEY_LOCAL_MACHINE, missing, "Port", 0, 0);
        SaveRegistryString(HKEY_LOCAL_MACHINE, missing, "Name", "x", "x");
        QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, missing));
    }

    void deleteKeyTree() {
        SaveRegistryLong(HKEY_LOCAL_MACHINE, m_key + "\\File", "NumberOutputs", 2, 0);
        SaveRegistryLong(HKEY_LOCAL_MACHINE, m_key + "0", "Kept", 1, 0);
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, m_key);
        QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, m_key));
        QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, m_key + "\\File"));
        QCOMPARE(GetRegistryLong(HKEY_LOCAL_MACHINE, m_key + "0", "Kept", 0), 1);
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, m_key); // missing: no error
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, m_key, "Nothing");
    }

    void queryStringValue() {
        QString text = QStringLiteral("unchanged");
        QCOMPARE(QueryRegistryStringValue(HKEY_LOCAL_MACHINE, m_key, "Missing", text), 2);
        m_store->writeValue(HKEY_LOCAL_MACHINE, m_key, "WithNul",
                            SettingsValue{SettingsValueType::String, QByteArray("ab\0cd", 5)});
        QCOMPARE(QueryRegistryStringValue(HKEY_LOCAL_MACHINE, m_key, "WithNul", text), 0);
        QCOMPARE(text, QStringLiteral("ab"));
    }

    void stripNulls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromEnd");
        QTest::addColumn<QString>("expected");
        const QString nul(QChar(0));
        QTest::newRow("no NUL") << "abc" << false << "abc";
        QTest::newRow("first NUL") << "ab" + nul + "c" + nul << false << "ab";
        QTest::newRow("last NUL") << "ab" + nul + "c" + nul << true << "ab" + nul + "c";
    }
    void stripNulls() {
        QFETCH(QString, text);
        QFETCH(bool, fromEnd);
        QFETCH(QString, expected);
        QCOMPARE(StripNulls(text, fromEnd), expected);
    }

    void databaseEngineVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("messages");
        QTest::newRow("2.5 passes") << "2.5" << true << 0;
        QTest::newRow("2.10 passes (compared by parts)") << "2.10" << true << 0;
        QTest::newRow("2.81.1117.0 passes") << "2.81.1117.0" << true << 0;
        QTest::newRow("3.40.1 passes") << "3.40.1" << true << 0;
        QTest::newRow("2.1 fails") << "2.1" << false << 1;
        QTest::newRow("empty fails") << "" << false << 1;
    }
    void databaseEngineVersion() {
        QFETCH(QString, version);
        QFETCH(bool, ok);
        QFETCH(int, messages);
        FakePrompter prompter;
        Prompter::setCurrent(&prompter);
        QCOMPARE(CheckDatabaseEngineVersion(true, version), ok);
        QCOMPARE(int(prompter.messages.size()), messages);
        if (messages) {
            QCOMPARE(prompter.messages.first().icon, PromptIcon::Critical);
            QVERIFY(prompter.messages.first().text.startsWith(
                version.isEmpty() ? QStringLiteral("You must have the Tolvane")
                                  : QStringLiteral("You need to download")));
        }
        QCOMPARE(CheckDatabaseEngineVersion(false, version), ok);
        QCOMPARE(int(prompter.messages.size()), messages);
        Prompter::setCurrent(nullptr);
    }

    void databaseEnginePresent() {
        QString version;
        QVERIFY(CheckDatabaseEngines(false, version));
        QVERIFY(version.startsWith(QLatin1Char('3')));
        QVERIFY(CheckSettingsStore(true));
    }

    // A settings database that cannot be used is named with SQLite's cause,
    // in the box and in the log, and stays byte for byte as it was.
    void unusableSettingsDatabase_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("random bytes") << "random"
                                      << "file is not a database";
        QTest::newRow("truncated") << "truncated"
                                   << "database disk image is malformed";
        QTest::newRow("locked by another program") << "locked"
                                                   << "database is locked";
    }
    void unusableSettingsDatabase() {
        QFETCH(QString, damage);
        QFETCH(QString, cause);
        QTemporaryDir root;
        const QByteArray previousHome = qgetenv("TOLVANE_HOME");
        qputenv("TOLVANE_HOME", QFile::encodeName(root.path()));
        QVERIFY(TolvaneHome::ensure());
        const QString path = TolvaneHome::settingsPath();
        if (damage == QLatin1String("random")) {
            QByteArray bytes(8192, '\0');
            QRandomGenerator generator(17);
            generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        } else {
            {
                SettingsStore whole(path);
                for (int i = 0; i < 200; ++i)
                    whole.writeString(HKEY_LOCAL_MACHINE, m_key, QString::number(i),
                                      QString(100, 'x'));
            }
            if (damage == QLatin1String("truncated"))
                QVERIFY(QFile::resize(path, 5000));
        }
        // Another program holding the database for itself.
        QProcess holder;
        if (damage == QLatin1String("locked")) {
            holder.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sqlite3,sys\n"
                                         "db=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                         "db.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
                                         "db.execute('BEGIN EXCLUSIVE')\n"
                                         "print('locked',flush=True)\n"
                                         "sys.stdin.read()\n"),
                          path});
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        }
        const auto digest = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly)
                       ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                       : QByteArray();
        };
        const QByteArray before = digest();

        FakePrompter prompter;
        ScopedPrompter installed(prompter);
        bool checked = true;
        QString version = QStringLiteral("unset");
        {
            SettingsStore store(path);
            SettingsStore::setInstance(&store);
            QVERIFY(!store.isOpen());
            QCOMPARE(store.openError(), cause);
            checked = CheckDatabaseEngines(true, version);
            SettingsStore::setInstance(m_store.get());
        }
        holder.closeWriteChannel();
        holder.waitForFinished(10000);
        qputenv("TOLVANE_HOME", previousHome);

        QVERIFY(!checked);
        QCOMPARE(version, QString());
        QCOMPARE(prompter.messages.size(), 1);
        const QString problem =
            QStringLiteral("The settings database %1 cannot be used: %2.").arg(path, cause);
        QVERIFY2(prompter.messages.first().text.startsWith(problem),
                 qPrintable(prompter.messages.first().text));
        QCOMPARE(prompter.messages.first().icon, PromptIcon::Critical);
        const QStringList logs = QDir(root.filePath(QStringLiteral("log"))).entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile logFile(QDir(root.filePath(QStringLiteral("log"))).filePath(logs.first()));
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QVERIFY(logFile.readAll().contains(problem.toUtf8()));
        QCOMPARE(digest(), before);
    }

    // The log line about an unusable settings database, when the day's log
    // is a pipe or a device: lost at once, and the box still says why.
    void problemLogThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : NotAFile::Kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void problemLogThatIsNoFile() {
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QByteArray previousHome = qgetenv("TOLVANE_HOME");
        qputenv("TOLVANE_HOME", QFile::encodeName(root.path()));
        QVERIFY(TolvaneHome::ensure());
        const QString path = TolvaneHome::settingsPath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
        }
        NotAFile log(LogFilePath(), kind);
        QVERIFY(log.IsPlaced());
        const auto outcome = BoundedCall::Run([&] {
            FakePrompter prompter;
            ScopedPrompter installed(prompter);
            SettingsStore store(path);
            SettingsStore::setInstance(&store);
            QString version;
            const bool checked = CheckDatabaseEngines(true, version);
            return !checked && prompter.messages.size() == 1 &&
                   prompter.messages.first().text.startsWith(
                       QStringLiteral("The settings database "));
        });
        qputenv("TOLVANE_HOME", previousHome);
        QCOMPARE(OutcomeName(outcome), "true");
        QVERIFY(log.StillInPlace());
        QCOMPARE(log.Received(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
