/*
 * Checks how LumacastServices::load turns services.ini, together with the user's answers where
 * entries are missing, into Settings. Answers are queued in a FakePrompter before load runs and
 * are used up in the order of the questions: port, login name, password, default text. A first run
 * writes the answers to the file, with the password in a changed form, so the tests look at the
 * returned settings, the number of questions, the file's entries and its access mode. The two
 * functions that convert a password to and from its stored form are also tested as a pair.
 */
#include "FakePrompter.h"
#include "LumacastTestHome.h"
#include "lumacast/LumacastServices.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using LumacastServices::ServiceEntry;
using LumacastServices::Settings;

// services.ini: what is read, what is asked on the first run and written.
class LumacastServicesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LumacastTestHome> m_home;

    // The path lies in the current home's folder, so it is meant for use between init and cleanup.
    QString iniPath() const { return LumacastServices::defaultPath(); }
    // Replaces an existing file and writes the bytes as given, without text mode, so the line ends
    // in each test's data reach the reader unchanged.
    void writeIni(const QByteArray& text) {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QStringList asList(const std::optional<QString>& answer) {
        return answer ? QStringList{*answer} : QStringList{QStringLiteral("<cancel>")};
    }

private slots:
    void init() { m_home = std::make_unique<LumacastTestHome>(); }
    void cleanup() { m_home.reset(); }

    void liesInTheInstallationRoot() {
        QCOMPARE(iniPath(), m_home->Path() + QStringLiteral("/services.ini"));
    }

    // Each row gives a file, the queued answers and the expected result. Where ok is false, just
    // ok and the number of questions are compared; the other columns then have no effect.
    void load_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("answers"); // "<cancel>" cancels a box
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("defaultTexts");
        QTest::addColumn<int>("questions");

        // Service2 has neither Password nor DefaultText, so it shows what load puts in their
        // place: an empty password and a standard text.
        const QByteArray two = "[General]\r\nListenPort=4100\r\nServiceCount=2\r\n"
                               "[Service1]\r\nName=Alpha\r\nPassword=secret\r\n"
                               "DefaultText=Alpha FM\r\n[Service2]\r\nName=Beta\r\n";
        QTest::newRow("two services, second with defaults")
            << two << QStringList() << true << 4100 << QStringList{"Alpha", "Beta"}
            << QStringList{"secret", ""} << QStringList{"Alpha FM", "Default Service Text"} << 0;
        // The names differ in case from those the program writes, and the lines end in a bare line
        // feed; both must be accepted. ServiceCount decides how many entries there are, so the
        // absent Service2 still yields one, with an empty name.
        QTest::newRow("count beyond the sections reads empty services")
            << QByteArray("[general]\nlistenport=5000\nservicecount=2\n[SERVICE1]\nNAME=Only\n")
            << QStringList() << true << 5000 << QStringList{"Only", ""} << QStringList{"", ""}
            << QStringList{"Default Service Text", "Default Service Text"} << 0;
        // A negative count is still a count, so it does not start the first-run questions.
        QTest::newRow("negative count: no services, no questions")
            << QByteArray("[General]\nListenPort=4000\nServiceCount=-3\n") << QStringList() << true
            << 4000 << QStringList() << QStringList() << QStringList() << 0;
        // The leading blank is skipped, reading stops at the letters and the fraction does not
        // count, so " 4321.4xyz" becomes 4321.
        QTest::newRow("port asked when missing")
            << QByteArray("[General]\nServiceCount=1\n[Service1]\nName=A\n")
            << QStringList{" 4321.4xyz"} << true << 4321 << QStringList{"A"} << QStringList{""}
            << QStringList{"Default Service Text"} << 1;
        // Without a port nothing more is asked, although the services are missing their names too.
        QTest::newRow("port question cancelled")
            << QByteArray("[General]\nServiceCount=1\n") << QStringList{"<cancel>"} << false << 0
            << QStringList() << QStringList() << QStringList() << 1;
        QTest::newRow("port answer not a number")
            << QByteArray() << QStringList{"four"} << false << 0 << QStringList() << QStringList()
            << QStringList() << 1;
        // 70000 is above 65535, the highest TCP port.
        QTest::newRow("port answer out of range")
            << QByteArray() << QStringList{"70000"} << false << 0 << QStringList() << QStringList()
            << QStringList() << 1;
        QTest::newRow("first run, all answered")
            << QByteArray() << QStringList{"4000", "Radio1", "pw", "Tag line"} << true << 4000
            << QStringList{"Radio1"} << QStringList{"pw"} << QStringList{"Tag line"} << 4;
        // Cancelling the password or the text does not end the first run. It gives an empty value,
        // and an empty text stays empty instead of becoming the standard one.
        QTest::newRow("first run, password and text cancelled")
            << QByteArray("[General]\nListenPort=4000\n")
            << QStringList{"Radio1", "<cancel>", "<cancel>"} << true << 4000
            << QStringList{"Radio1"} << QStringList{""} << QStringList{""} << 3;
        // A login name is required, so an empty answer fails just as a cancel does, and the
        // password is not asked for.
        QTest::newRow("first run, empty login name")
            << QByteArray("[General]\nListenPort=4000\n") << QStringList{""} << false << 4000
            << QStringList() << QStringList() << QStringList() << 1;
        QTest::newRow("first run, login name cancelled")
            << QByteArray("[General]\nListenPort=4000\n") << QStringList{"<cancel>"} << false
            << 4000 << QStringList() << QStringList() << QStringList() << 1;
    }
    void load() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, answers);
        QFETCH(bool, ok);
        QFETCH(int, port);
        QFETCH(QStringList, names);
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, defaultTexts);
        QFETCH(int, questions);
        // Empty data means that there is no file at all, not that there is an empty one.
        if (!ini.isEmpty())
            writeIni(ini);
        FakePrompter prompter;
        // A QStringList cannot hold a cancelled answer, so the marker is turned into nullopt here.
        for (const QString& answer : answers) {
            prompter.queueInput(answer == QLatin1String("<cancel>") ? std::nullopt
                                                                    : std::optional(answer));
        }
        IniFile file(iniPath());

        const Settings settings = LumacastServices::load(file, prompter);

        QCOMPARE(settings.ok, ok);
        // This comes before the early return, so the failing rows also prove that the questions
        // stopped at the right place.
        QCOMPARE(prompter.asked.size(), questions);
        if (!ok)
            return;
        QCOMPARE(settings.port, port);
        QStringList gotNames, gotPasswords, gotTexts;
        // Collecting the fields into lists lets one comparison cover the number and order of the
        // services as well as their values.
        for (const ServiceEntry& entry : settings.services) {
            gotNames << entry.name;
            gotPasswords << entry.password;
            gotTexts << entry.defaultText;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPasswords, passwords);
        QCOMPARE(gotTexts, defaultTexts);
    }

    // No file: the four questions with their defaults; the file afterwards
    // holds the answers and a second load asks nothing.
    void firstRunWritesTheFile() {
        FakePrompter prompter;
        // The password contains = and ;, which can have a meaning of their own in an ini file, to
        // show that it survives being written and read.
        for (const char* answer : {"4000", "Radio1", "p=w;1", "Tag line"})
            prompter.queueInput(QString::fromLatin1(answer));
        IniFile file(iniPath());
        QVERIFY(LumacastServices::load(file, prompter).ok);

        QCOMPARE(prompter.asked.size(), 4);
        QCOMPARE(prompter.asked[0].prompt, QStringLiteral("Enter the TCP Port to listen on"));
        QCOMPARE(prompter.asked[0].defaultText, QStringLiteral("4000"));
        QCOMPARE(prompter.asked[1].prompt,
                 QStringLiteral("What is the Login name of this Service?"));
        QCOMPARE(prompter.asked[1].defaultText, QStringLiteral("Service1"));
        QCOMPARE(prompter.asked[2].prompt, QStringLiteral("What is the Password of this Service?"));
        QCOMPARE(prompter.asked[2].defaultText, QString());
        QCOMPARE(prompter.asked[3].prompt,
                 QStringLiteral("What text do you want to display when there is no message?"));
        QCOMPARE(prompter.asked[3].defaultText, QStringLiteral("My Station's Tag Line"));

        QCOMPARE(file.readString("General", "ListenPort", ""), QStringLiteral("4000"));
        QCOMPARE(file.readString("General", "ServiceCount", ""), QStringLiteral("1"));
        QCOMPARE(file.readString("Service1", "Name", ""), QStringLiteral("Radio1"));
        QCOMPARE(file.readString("Service1", "DefaultText", ""), QStringLiteral("Tag line"));
        // Read directly from the file, the entry must not contain the typed password; the second
        // load below has to turn it back.
        const QString stored = file.readString("Service1", "Password", "");
        QVERIFY(!stored.contains(QStringLiteral("p=w;1")));

        // This prompter has no answers, so a question would show up in its count.
        FakePrompter silent;
        const Settings again = LumacastServices::load(file, silent);
        QVERIFY(again.ok);
        QCOMPARE(silent.asked.size(), 0);
        // value(0) yields a default entry when the list is empty, so a missing service shows up as
        // a mismatch and not as a crash.
        QCOMPARE(again.services.value(0).password, QStringLiteral("p=w;1"));
    }

    // The file holds the passwords: mode 0600 whether the first run creates
    // it, a question rewrites it or an older copy readable by others is read.
    void fileIsTheOwnersAlone_data() {
        // The rows take three ways through load: no file, a file that lacks the service, and a
        // complete file.
        QTest::addColumn<QByteArray>("existing"); // "" for no file
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("created") << QByteArray() << QStringList{"4000", "R1", "pw", "Tag"};
        QTest::newRow("rewritten")
            << QByteArray("[General]\r\nListenPort=4000\r\n") << QStringList{"R1", "pw", "Tag"};
        // Nothing is asked in this case, so reading alone must narrow the mode.
        QTest::newRow("read") << QByteArray("[General]\r\nListenPort=4000\r\nServiceCount=1\r\n"
                                            "[Service1]\r\nName=R1\r\nPassword=pw\r\n")
                              << QStringList();
    }
    void fileIsTheOwnersAlone() {
        QFETCH(QByteArray, existing);
        QFETCH(QStringList, answers);
        if (!existing.isEmpty()) {
            writeIni(existing);
            // The mode of a new file depends on the umask. Setting it to 0644 makes sure that load
            // has something to narrow; a file already at 0600 would prove nothing.
            QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), 0644) == 0);
        }
        FakePrompter prompter;
        for (const QString& answer : answers)
            prompter.queueInput(answer);
        IniFile file(iniPath());
        QVERIFY(LumacastServices::load(file, prompter).ok);
        // As many questions as queued answers means that the row took its intended way.
        QCOMPARE(prompter.asked.size(), answers.size());
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &status), 0);
        // The mask 07777 removes the file type from st_mode and keeps the permission bits together
        // with the set-id and sticky bits.
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        // Narrowing the mode must not cost the content.
        QCOMPARE(file.readString("Service1", "Name", ""), QStringLiteral("R1"));
    }

    void maskedPasswordQuestion() {
        FakePrompter prompter;
        // Two answers are enough, for the name and the text, because the password question goes to
        // the function passed to load.
        prompter.queueInput(QStringLiteral("Radio1"));
        prompter.queueInput(QStringLiteral("Tag"));
        QStringList maskedPrompts;
        IniFile file(iniPath());
        // With the port already in the file, the first question is the login name, which matches
        // the order of the queue.
        QVERIFY(file.writeString("General", "ListenPort", "4000"));
        const Settings settings =
            LumacastServices::load(file, prompter, [&](const QString& prompt) {
                maskedPrompts << prompt;
                return std::optional<QString>(QStringLiteral("hidden"));
            });
        QVERIFY(settings.ok);
        QCOMPARE(maskedPrompts, QStringList{"What is the Password of this Service?"});
        QCOMPARE(prompter.asked.size(), 2);
        QCOMPARE(settings.services.value(0).password, QStringLiteral("hidden"));
    }

    void passwordForm_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "secret";
        QTest::newRow("empty") << "";
        QTest::newRow("signs and blanks") << "a b=c;d]e\"";
        // The euro sign exists in windows-1252 but not in Latin-1, so a conversion through Latin-1
        // would lose it.
        QTest::newRow("windows-1252 letters") << QString::fromUtf8("Grüße€");
        // This resembles a stored form without being one, so revealPassword must hand it back
        // unchanged.
        QTest::newRow("looks protected") << "PW:zz";
    }
    void passwordForm() {
        QFETCH(QString, password);
        const QString stored = LumacastServices::protectPassword(password);
        // The stored form has to fit on one line of the ini file; a line break in it would cut the
        // password short.
        QVERIFY(!stored.contains(QLatin1Char('\n')) && !stored.contains(QLatin1Char('\r')));
        QCOMPARE(LumacastServices::revealPassword(stored), password);
        // A value not in the protected form is the password itself.
        QCOMPARE(LumacastServices::revealPassword(password), password);
    }
};

// No window or font is involved, so the test runs with a plain QCoreApplication and needs no
// display.
QTEST_GUILESS_MAIN(LumacastServicesTest)
#include "tst_lumacastservices.moc"
