#include "BoundedCall.h"
#include "NotAFile.h"
#include "core/AppInfo.h"
#include "core/ProgramLog.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The program log really written under a temporary installation root.
class ProgramLogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    ManualClock m_clock{QDateTime(QDate(2024, 1, 31), QTime(10, 4, 5))};

    QString logPath(const QDate& date) const {
        return m_home.filePath(QStringLiteral("log/znt.") + date.toString("yyyyMMdd") + ".log");
    }
    QByteArray logBytes(const QDate& date = QDate(2024, 1, 31)) const {
        QFile file(logPath(date));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("TOLVANE_HOME", m_home.path().toLocal8Bit());
        Clock::setCurrent(&m_clock);
        AppInfo::FileName = QStringLiteral("znt");
    }
    void cleanupTestCase() { Clock::setCurrent(nullptr); }

    void init() {
        QDir(m_home.filePath("log")).removeRecursively();
        m_clock.setNow(QDateTime(QDate(2024, 1, 31), QTime(10, 4, 5)));
        LogIndentDepth = 0;
    }

    void filterByLevel_data() {
        QTest::addColumn<int>("logLevel");
        QTest::addColumn<int>("lineLevel");
        QTest::addColumn<bool>("written");
        QTest::newRow("log off, level 0") << 0 << 0 << false;
        QTest::newRow("log off, level -1") << 0 << -1 << false;
        QTest::newRow("5 writes 5") << 5 << 5 << true;
        QTest::newRow("5 writes 0") << 5 << 0 << true;
        QTest::newRow("5 writes -1 (counts as 5)") << 5 << -1 << true;
        QTest::newRow("5 drops 10") << 5 << 10 << false;
        QTest::newRow("4 drops -1 (counts as 5)") << 4 << -1 << false;
        QTest::newRow("-1 writes 10") << -1 << 10 << true;
        QTest::newRow("-1 writes 1000") << -1 << 1000 << true;
    }
    void filterByLevel() {
        QFETCH(int, logLevel);
        QFETCH(int, lineLevel);
        QFETCH(bool, written);
        LogLevel = logLevel;
        WriteLog(QStringLiteral("hello"), lineLevel);
        QCOMPARE(logBytes(), written ? QByteArray("10:04:05 hello\r\n") : QByteArray());
    }

    // A filtered line never moves the depth, whatever its indent mode.
    void filteredLineKeepsDepth_data() {
        QTest::addColumn<int>("logLevel");
        QTest::addColumn<int>("indentMode");
        for (int mode = 1; mode <= 3; ++mode) {
            QTest::addRow("log off, mode %d", mode) << 0 << mode;
            QTest::addRow("level 10 at log 5, mode %d", mode) << 5 << mode;
        }
    }
    void filteredLineKeepsDepth() {
        QFETCH(int, logLevel);
        QFETCH(int, indentMode);
        LogLevel = logLevel;
        LogIndentDepth = 2;
        WriteLogEx(QStringLiteral("Started x"), logLevel == 0 ? 0 : 10, indentMode);
        QCOMPARE(LogIndentDepth, 2);
        QVERIFY(logBytes().isEmpty());
    }

    void indentation() {
        LogLevel = 10;
        WriteLogEx(QStringLiteral("Back at 0"), 5, LogIndentBack);
        QCOMPARE(LogIndentDepth, 0);
        WriteLogEx(QStringLiteral("Started A"), 5, LogIndentDeeper);
        WriteLog(QStringLiteral("inside"), 5);
        WriteLogEx(QStringLiteral("Started B"), 5, LogIndentDeeper);
        WriteLog(QStringLiteral("deeper"), 5);
        WriteLogEx(QStringLiteral("Finished B"), 5, LogIndentBack);
        WriteLogEx(QStringLiteral("Reset"), 5, LogIndentReset);
        QCOMPARE(logBytes(), QByteArray("10:04:05 Back at 0\r\n"
                                        "10:04:05 Started A\r\n"
                                        "10:04:05     inside\r\n"
                                        "10:04:05     Started B\r\n"
                                        "10:04:05         deeper\r\n"
                                        "10:04:05     Finished B\r\n"
                                        "10:04:05 Reset\r\n"));
        QCOMPARE(LogIndentDepth, 0);
    }

    void newDayStartsNewFile() {
        LogLevel = 10;
        m_clock.setNow(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
        WriteLog(QStringLiteral("late"), 1);
        m_clock.advanceMs(2000);
        WriteLog(QStringLiteral("early"), 1);
        QCOMPARE(logBytes(QDate(2024, 1, 31)), QByteArray("23:59:59 late\r\n"));
        QCOMPARE(logBytes(QDate(2024, 2, 1)), QByteArray("00:00:01 early\r\n"));
    }

    void fileNamedAfterProgram() {
        LogLevel = 10;
        AppInfo::FileName = QStringLiteral("lumacast");
        WriteLog(QStringLiteral("x"), 1);
        AppInfo::FileName = QStringLiteral("znt");
        QVERIFY(QFile::exists(m_home.filePath("log/lumacast.20240131.log")));
        QVERIFY(!QFile::exists(logPath(QDate(2024, 1, 31))));
    }

    void appendToTextFile_data() {
        QTest::addColumn<bool>("timeStamp");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << false << QByteArray("sent\r\nsent\r\n");
        QTest::newRow("stamped") << true
                                 << QByteArray("31/01/2024 10:04:05 sent\r\n"
                                               "31/01/2024 10:04:05 sent\r\n");
    }
    void appendToTextFile() {
        QFETCH(bool, timeStamp);
        QFETCH(QByteArray, expected);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString path = m_home.filePath(QStringLiteral("send.log"));
        QFile::remove(path);
        AppendToTextFile(path, timeStamp, QStringLiteral("sent"));
        AppendToTextFile(path, timeStamp, QStringLiteral("sent"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        QLocale::setDefault(QLocale::c());
    }

    void appendToTextFileFailsSilently() {
        AppendToTextFile(QString(), false, QStringLiteral("nowhere"));
        const QString missingFolder = m_home.filePath(QStringLiteral("no/such/folder/x.log"));
        AppendToTextFile(missingFolder, false, QStringLiteral("nowhere"));
        QVERIFY(!QFile::exists(missingFolder));
    }

    // Something other than a regular file at the program log's name or at a
    // send log's: the line is lost and the program goes on at once; nothing
    // reaches what stands there, and it stays.
    void notARegularFileLosesTheLine_data() {
        QTest::addColumn<bool>("programLog");
        QTest::addColumn<QString>("kind");
        for (const QString& kind : NotAFile::Kinds()) {
            QTest::addRow("program log, %s", qPrintable(kind)) << true << kind;
            QTest::addRow("send log, %s", qPrintable(kind)) << false << kind;
        }
    }
    void notARegularFileLosesTheLine() {
        QFETCH(bool, programLog);
        QFETCH(QString, kind);
        LogLevel = 10;
        QVERIFY(QDir().mkpath(m_home.filePath("log")));
        const QString path =
            programLog ? logPath(QDate(2024, 1, 31)) : m_home.filePath(QStringLiteral("send.log"));
        NotAFile notAFile(path, kind);
        QVERIFY(notAFile.IsPlaced());
        const BoundedCall::Outcome outcome = BoundedCall::Run([&] {
            if (!programLog) {
                AppendToTextFile(path, true, QStringLiteral("sent"));
                return true;
            }
            // The depth moves as for a line written.
            WriteLogEx(QStringLiteral("Started x"), 1, LogIndentDeeper);
            return LogIndentDepth == 1;
        });
        QCOMPARE(OutcomeName(outcome), "true");
        QVERIFY(notAFile.StillInPlace());
        QCOMPARE(notAFile.Received(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(ProgramLogTest)
#include "tst_programlog.moc"
