/*
 * Table-driven checks of the functions that make the tester's texts. Each data slot fills rows
 * under named columns, and the slot of the same name fetches them by those names and types, calls
 * the function and compares the whole result, blanks and line breaks included. Many rows sit on
 * either side of a point where the result changes, such as the length limit of the script log or
 * the version numbers that have a name.
 */
#include "core/FileHelpers.h"
#include "vidascope/TesterTexts.h"

#include <QtTest>

// The tester's texts: Go's condition, the command line, the stream
// information, the script log and the About window's platform label.
class TesterTextsTest : public QObject {
    Q_OBJECT

private slots:
    void canGo_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("tab and blanks") << " \t " << false;
        QTest::newRow("url") << "http://a" << true;
        // Blanks around a URL do not matter to CanGo, which looks at a trimmed copy and leaves the
        // text itself alone.
        QTest::newRow("url in blanks") << "  http://a " << true;
    }
    void canGo() {
        QFETCH(QString, url);
        QFETCH(bool, enabled);
        QCOMPARE(TesterTexts::CanGo(url), enabled);
    }

    void commandLineUrl_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        // The first argument is the program's name and is skipped, so nothing is left for the URL.
        QTest::newRow("none") << QStringList{"vidascope"} << "";
        QTest::newRow("one") << QStringList{"vidascope", "http://host/a.asx"}
                             << "http://host/a.asx";
        // The parts are joined with one blank each, so "/media/My" and "Clip.ogg" become one path
        // again.
        QTest::newRow("split at blanks is joined again")
            << QStringList{"vidascope", "/media/My", "Clip.ogg"} << "/media/My Clip.ogg";
    }
    void commandLineUrl() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QCOMPARE(TesterTexts::CommandLineUrl(arguments), url);
    }

    void streamInfo_data() {
        QTest::addColumn<QStringList>("codecs");
        QTest::addColumn<QString>("text");
        // The heading keeps its trailing blank and its line break even when no codec follows.
        QTest::newRow("no codecs") << QStringList() << "Using 0 Codecs: \r\n";
        QTest::newRow("two codecs")
            << QStringList{"H.264", "AAC"} << "Using 2 Codecs: \r\nH.264\r\nAAC\r\n";
    }
    void streamInfo() {
        QFETCH(QStringList, codecs);
        QFETCH(QString, text);
        QCOMPARE(TesterTexts::StreamInfo(codecs), text);
    }

    void scriptLog_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("expected");
        // A record begins with the line break instead of ending with one, so the first record of
        // an empty log also has a break in front.
        const QString line = QStringLiteral("\r\nTEXT hello");
        QTest::newRow("empty log") << "" << line;
        QTest::newRow("second line") << "\r\nURL http://a"
                                     << "\r\nURL http://a" + line;
        // Only a log longer than the limit is cut. One of exactly 10000 characters stays whole,
        // and the new record makes the result longer than the limit.
        QTest::newRow("at the limit nothing goes")
            << QString(10000, 'x') << QString(10000, 'x') + line;
        // 9999 + 2 = 10001 characters are above the limit, so the text is kept from position 9999
        // on, which leaves "ab".
        QTest::newRow("one above the limit keeps two characters") << QString(9999, 'x') + "ab"
                                                                  << "ab" + line;
        // Of these 10049 characters the first 9999 go and the 50 behind them stay.
        QTest::newRow("far above the limit")
            << QString(9999, 'x') + QString(50, 'y') << QString(50, 'y') + line;
    }
    void scriptLog() {
        QFETCH(QString, log);
        QFETCH(QString, expected);
        QCOMPARE(TesterTexts::AppendScriptCommand(log, "TEXT", "hello"), expected);
    }

    // The line break and the separating blank are written even when there is nothing to separate.
    void emptyTypeAndParameter() {
        QCOMPARE(TesterTexts::AppendScriptCommand(QString(), QString(), QString()),
                 QStringLiteral("\r\n "));
    }

    void platformLabel_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("servicePack");
        QTest::addColumn<QString>("label");
        const QString none;
        QTest::newRow("95") << 1 << 4 << 0 << none << "Windows 95";
        QTest::newRow("98") << 1 << 4 << 10 << none << "Windows 98";
        // Only the minor numbers 0 and 10 have a name on this platform; 90 gets the general label.
        QTest::newRow("9x other") << 1 << 4 << 90 << none << "Platform";
        // Major version 3 shows its minor number, while major version 4 shows just the major one.
        QTest::newRow("NT 3.51") << 2 << 3 << 51 << none << "Windows NT v3.51";
        QTest::newRow("NT 4") << 2 << 4 << 0 << none << "Windows NT v4";
        QTest::newRow("2000") << 2 << 5 << 0 << none << "Windows 2000";
        QTest::newRow("XP") << 2 << 5 << 1 << none << "Windows XP/.NET";
        // Under major version 5 only minor 0 has a label of its own; 1 and 2 share the other.
        QTest::newRow("2003") << 2 << 5 << 2 << none << "Windows XP/.NET";
        QTest::newRow("later NT") << 2 << 6 << 1 << none << "Platform";
        QTest::newRow("Linux") << 3 << 6 << 1 << none << "Platform";
        // The NUL ends the service pack text, and whatever lies behind it must not reach the
        // label.
        QTest::newRow("service pack up to NUL")
            << 2 << 5 << 1 << QString("Service Pack 2") + QChar(0) + "junk"
            << "Windows XP/.NET (Service Pack 2)";
        // Without a NUL the service pack is left out altogether, not shown in full.
        QTest::newRow("service pack without NUL") << 2 << 5 << 1 << "Service Pack 2"
                                                  << "Windows XP/.NET";
        // A NUL at position 0 means an empty service pack, which must not leave empty brackets
        // behind.
        QTest::newRow("NUL first") << 2 << 5 << 0 << QString(QChar(0)) + "x"
                                   << "Windows 2000";
        // The service pack is added to the general label too, not just to the named platforms.
        QTest::newRow("service pack on other platform")
            << 3 << 6 << 1 << QString("Debian") + QChar(0) << "Platform (Debian)";
    }
    void platformLabel() {
        QFETCH(int, platform);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, servicePack);
        QFETCH(QString, label);
        OSVersionInfo version;
        version.PlatformId = platform;
        version.MajorVersion = major;
        version.MinorVersion = minor;
        version.ServicePack = servicePack;
        QCOMPARE(TesterTexts::PlatformLabel(version), label);
    }
};

QTEST_GUILESS_MAIN(TesterTextsTest)
#include "tst_testertexts.moc"
