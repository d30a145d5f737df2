/*
 * Checks ChooseOutputText, which gathers candidate texts from a simple text, a "|" separated list
 * of alternates and schedule files, then returns one picked by a random draw. Most tests build
 * OutputTextSettings and feed in a manual clock and a fixed draw, so that day, hour and pick are
 * known in advance. The table-driven cases go through one helper that sweeps the draw and collects
 * the distinct results in order. A temporary folder holds the schedule files, and the TOLVANE_HOME
 * variable is pointed at it before bare file names are looked up.
 */
#include "BoundedCall.h"
#include "NotAFile.h"
#include "core/OutputFactory.h"
#include "core/ProgramLog.h"
#include "core/Service.h"
#include "outputs/OutputTextChoice.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Monday 29 January 2024 and the days after it.
QDateTime At(int dayOffset, int hour, int minute) {
    // The offset counts days from the Monday, so At(5, 14, 59) is Saturday 3 February 2024 at
    // 14:59.
    return QDateTime(QDate(2024, 1, 29).addDays(dayOffset), QTime(hour, minute));
}

// Line endings are mixed on purpose: "\r\n", "\r" and "\n" each have to end an entry. The
// two-field "Mo|8" and the blank line must yield no candidate, while "  Eight  " must come out
// trimmed, with the fourth field "B" ignored. Changing an entry shifts the expected lists of
// several rows below.
const QByteArray kSchedule = "MoTuWeThFr|7-9|Breakfast <ZNT_NOW_ITEMNAME>\r\n"
                             "Sa|14|Match\r"
                             "Su|22-2|Never\n"
                             "Mo|-5|Early\r\n"
                             "Mo||Midnight\r\n"
                             "Mo|8\r\n"
                             "Mo|8|  Eight  |B\r\n"
                             "Saturday|8|Sat or Tue\r\n"
                             "Thursday|8am|Thu\r\n"
                             "  \r\n";

} // namespace

class TestOutputTextChoice : public QObject {
    Q_OBJECT

    OutputFactory m_factory;
    QTemporaryDir m_folder; // the installation root, where bare schedule-file names are read
    // Declared after the factory it is built from, so it is destroyed first.
    std::unique_ptr<clsZNTService> m_service;

    // Must return void, because QVERIFY leaves the function with a plain return. The file is
    // flushed and closed when the local QFile goes out of scope.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(m_folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Every candidate, in list order: the picks over a fine sweep of [0, 1).
    QStringList Candidates(const OutputTextSettings& settings, const QDateTime& now, bool strip) {
        ManualClock clock(now);
        QStringList seen;
        // Set on each sweep because other tests point the variable elsewhere, and the environment
        // outlives a single test.
        qputenv("TOLVANE_HOME", QFile::encodeName(m_folder.path()));
        for (int i = 0; i < 60; ++i) {
            OutputTextSources sources;
            sources.clock = &clock;
            // The draws run from 0 to 59/60 and never reach 1. With three candidates, draws 0 to
            // 19 should give the first, 20 to 39 the second and 40 to 59 the third, so the order
            // of first appearance is list order.
            sources.random = [i] { return i / 60.0; };
            const QString text = ChooseOutputText(settings, *m_service, strip, sources);
            // An empty text means nothing was chosen, so a case without candidates ends as an
            // empty list. Repeats collapse into one entry.
            if (!text.isEmpty() && !seen.contains(text))
                seen << text;
        }
        return seen;
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        m_service = std::make_unique<clsZNTService>(m_factory);
        clsZNTItemInfo item;
        item.ItemName = "Song";
        item.ItemType = 7;
        item.Notes = "One\r\nTwo";
        m_service->SetCurrentItem(item);
        WriteFile("news.txt", kSchedule);
        // The name differs from the other file only by its leading blank, which shows whether the
        // blank after "FILE:" is kept in the lookup.
        WriteFile(" news.txt", "Mo|8|Blank name");
    }

    void candidates_data() {
        QTest::addColumn<QString>("simple");
        QTest::addColumn<QString>("alternates");
        QTest::addColumn<bool>("whenEmpty");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QStringList>("expected");
        const QDateTime monday8 = At(0, 8, 30);
        QTest::newRow("simple only") << "A"
                                     << "" << false << monday8 << false << QStringList{"A"};
        QTest::newRow("alternates when empty")
            << ""
            << "X|Y" << true << monday8 << false << QStringList{"X", "Y"};
        QTest::newRow("simple and alternates")
            << "A"
            << "X|Y" << false << monday8 << false << QStringList{"A", "X", "Y"};
        QTest::newRow("alternates not used")
            << "A"
            << "X|Y" << true << monday8 << false << QStringList{"A"};
        QTest::newRow("empty entry")
            << ""
            << "a||b" << false << monday8 << false << QStringList{"a", "b"};
        // The alternate receives the simple text with its own tag already replaced, hence "Song!".
        QTest::newRow("simple text tag in alternate")
            << "<ZNT_NOW_ITEMNAME>"
            << "<ZNT_SIMPLETEXT>!" << false << monday8 << false << QStringList{"Song", "Song!"};
        QTest::newRow("line breaks stripped from simple text only")
            << "<ZNT_NOW_NOTES>"
            << "<ZNT_NOW_NOTES>" << false << monday8 << true << QStringList{"OneTwo", "One\r\nTwo"};
        QTest::newRow("line breaks kept")
            << "<ZNT_NOW_NOTES>"
            << "" << false << monday8 << false << QStringList{"One\r\nTwo"};
        // At 8:30 both the 7-9 range and the single hour 8 apply, and the results follow the order
        // of the file. The lower-case prefix here, against "FILE:" in later rows, shows that case
        // does not matter.
        QTest::newRow("schedule weekday morning") << ""
                                                  << "file:news.txt" << false << monday8 << false
                                                  << QStringList{"Breakfast Song", "Eight"};
        // A range without a start begins at hour 0, and an empty hour field stands for hour 0
        // alone.
        QTest::newRow("schedule from midnight") << ""
                                                << "FILE:news.txt" << false << At(0, 0, 10) << false
                                                << QStringList{"Early", "Midnight"};
        // The end hour counts in full: "-5" still holds at 5:59, while the empty hour field no
        // longer does.
        QTest::newRow("schedule range end")
            << ""
            << "FILE:news.txt" << false << At(0, 5, 59) << false << QStringList{"Early"};
        QTest::newRow("schedule range over")
            << ""
            << "FILE:news.txt" << false << At(0, 10, 0) << false << QStringList{};
        QTest::newRow("schedule single hour")
            << ""
            << "FILE:news.txt" << false << At(5, 14, 59) << false << QStringList{"Match"};
        // Days match by two-letter codes found anywhere in the field, ignoring case. "Saturday"
        // contains both "Sa" and "tu", so the entry also applies on Tuesday.
        QTest::newRow("saturday holds tu, tuesday")
            << ""
            << "FILE:news.txt" << false << At(1, 8, 0) << false
            << QStringList{"Breakfast Song", "Sat or Tue"};
        QTest::newRow("saturday") << ""
                                  << "FILE:news.txt" << false << At(5, 8, 0) << false
                                  << QStringList{"Sat or Tue"};
        QTest::newRow("thursday, 8am") << ""
                                       << "FILE:news.txt" << false << At(3, 8, 0) << false
                                       << QStringList{"Breakfast Song", "Thu"};
        // "22-2" does not wrap past midnight, so it gives nothing even at 23:00 on Sunday.
        QTest::newRow("range backwards never")
            << ""
            << "FILE:news.txt" << false << At(6, 23, 0) << false << QStringList{};
        QTest::newRow("name beginning with a blank")
            << ""
            << "FILE: news.txt" << false << monday8 << false << QStringList{"Blank name"};
        QTest::newRow("missing schedule file")
            << "A"
            << "FILE:none.txt|B" << false << monday8 << false << QStringList{"A", "B"};
    }
    void candidates() {
        QFETCH(QString, simple);
        QFETCH(QString, alternates);
        QFETCH(bool, whenEmpty);
        QFETCH(QDateTime, now);
        QFETCH(bool, strip);
        QFETCH(QStringList, expected);
        OutputTextSettings settings;
        settings.SimpleTextFormat = simple;
        settings.AlternateStrings = alternates;
        settings.AlternateStringsWhenEmpty = whenEmpty;
        QCOMPARE(Candidates(settings, now, strip), expected);
    }

    // A schedule file that is a pipe, a device or larger than any schedule
    // could be reads as a missing one: the other texts are chosen, at once.
    void scheduleFileThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : NotAFile::Kinds())
            QTest::newRow(qPrintable(kind)) << kind;
        QTest::newRow("oversized") << "oversized";
    }
    void scheduleFileThatIsNoFile() {
        QFETCH(QString, kind);
        const QString path = m_folder.filePath("special.txt");
        std::unique_ptr<NotAFile> notAFile;
        if (kind == "oversized") {
            // The first line would match Monday at 8, so "Huge" would appear among the picks if
            // the file were read despite its 16 MiB of padding.
            QByteArray bytes("Mo|8|Huge\r\n");
            bytes += QByteArray(16 * 1024 * 1024, ' ');
            WriteFile("special.txt", bytes);
        } else {
            notAFile = std::make_unique<NotAFile>(path, kind);
            QVERIFY(notAFile->IsPlaced());
            // This entry also fits the tested hour, so reading it would add "Typed" to the picks
            // and fail the comparison.
            notAFile->Send("Mo|8|Typed\n");
        }
        OutputTextSettings settings;
        settings.SimpleTextFormat = "A";
        settings.AlternateStrings = "FILE:special.txt|B";
        // The whole sweep runs under a bound because opening or reading a pipe can block. The
        // comparison happens inside the call, so a finished, correct sweep is reported as "true".
        const auto outcome = BoundedCall::Run(
            [&] {
                return Candidates(settings, At(0, 8, 0), false) == QStringList{"A", "B"};
            },
            20000);
        QCOMPARE(OutcomeName(outcome), "true");
        // Null for the oversized case, which uses an ordinary file.
        if (notAFile)
            QVERIFY(notAFile->StillInPlace());
        // Each row uses the same path, so it is cleared for the next one.
        QFile::remove(path);
    }

    void scheduleFileByFullPath() {
        OutputTextSettings settings;
        settings.AlternateStrings = "FILE:" + m_folder.filePath("news.txt");
        ManualClock clock(At(5, 14, 0));
        OutputTextSources sources;
        sources.clock = &clock;
        sources.random = [] { return 0.0; };
        // With the home folder pointing away from the schedule, "Match" can only come from the
        // full path being used as given.
        qputenv("TOLVANE_HOME", QFile::encodeName(QDir::rootPath() + "nowhere"));
        QCOMPARE(ChooseOutputText(settings, *m_service, false, sources), QString("Match"));
    }

    // Codes such as {0D} are decoded before lengths are counted. With a limit of 10 and two
    // appended characters, 8 remain for the text: "Hello Wo". Appended characters are never cut,
    // so three of them pass a limit of 2 and the text is dropped entirely. A limit of zero or
    // below means none.
    void appendedCharactersAndLimit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("append");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sent");
        QTest::newRow("cut to fit") << "Hello World"
                                    << "{0D}{0A}" << 10 << "Hello Wo\r\n";
        QTest::newRow("only appended") << "Hello"
                                       << "{0D}{0A}{0D}" << 2 << "\r\n\r";
        QTest::newRow("no limit") << "Hello World"
                                  << "" << 0 << "Hello World";
        QTest::newRow("negative limit") << "Hello World"
                                        << "!" << -5 << "Hello World!";
        QTest::newRow("fits exactly") << "Hello"
                                      << "!" << 6 << "Hello!";
        QTest::newRow("braces decoded") << "Hi"
                                        << "{7B}x{7D}" << 0 << "Hi{x}";
    }
    void appendedCharactersAndLimit() {
        QFETCH(QString, text);
        QFETCH(QString, append);
        QFETCH(int, limit);
        QFETCH(QString, sent);
        OutputTextSettings settings;
        settings.SimpleTextFormat = text;
        settings.AppendCharsFormat = append;
        settings.MaxNumberChars = qint16(limit);
        OutputTextSources sources;
        // There is a single candidate, so the value of the draw does not affect the result.
        sources.random = [] { return 0.5; };
        QCOMPARE(ChooseOutputText(settings, *m_service, false, sources), sent);
    }

    void nothingToChoose() {
        QTemporaryDir home;
        qputenv("TOLVANE_HOME", home.path().toLocal8Bit());
        LogLevel = -1;
        // Starts one level deep because the call is expected to step the indent back by one on
        // this early exit, which the check for 0 below confirms.
        LogIndentDepth = 1;
        OutputTextSettings settings;
        // Splits into two empty entries, neither of which counts as a candidate. The appended
        // character must not be sent on its own either.
        settings.AlternateStrings = "|";
        settings.AppendCharsFormat = "{0D}";
        QCOMPARE(ChooseOutputText(settings, *m_service, false), QString());
        QFile log(LogFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Exit as no strings to choose from"));
        QCOMPARE(LogIndentDepth, 0);
        // The log level is shared state, so it is put back for the tests that follow.
        LogLevel = 0;
    }

    // Without a random source the pick is seeded from the time of day: the
    // same moment picks the same candidate, and over many moments every
    // candidate is picked.
    void seededFromTheClock() {
        OutputTextSettings settings;
        settings.SimpleTextFormat = "A";
        settings.AlternateStrings = "B|C";
        ManualClock clock(At(0, 9, 0));
        OutputTextSources sources;
        sources.clock = &clock;
        const QString first = ChooseOutputText(settings, *m_service, false, sources);
        QCOMPARE(ChooseOutputText(settings, *m_service, false, sources), first);
        QSet<QString> picked;
        for (int i = 0; i < 300; ++i) {
            // One millisecond per step covers only 300 ms in total, so the seed has to change with
            // the milliseconds for all three texts to turn up.
            clock.advanceMs(1);
            picked.insert(ChooseOutputText(settings, *m_service, false, sources));
        }
        // Equality of the sets also rules out any other result, such as an empty text.
        QCOMPARE(picked, (QSet<QString>{"A", "B", "C"}));
    }
};

// Runs without a GUI application. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestOutputTextChoice)
#include "tst_outputtextchoice.moc"
