#include "ConnectProxy.h"
#include "FakeOutput.h"
#include "FileOutputTestSupport.h"
#include "FtpTestServer.h"
#include "LoopGapMeter.h"
#include "ScriptedPeer.h"

#include "core/FileHelpers.h"
#include "core/OutputTypes.h"
#include "core/ProgramLog.h"
#include "core/ProgramValues.h"
#include "outputs/FileParameters.h"
#include "platform/TolvaneHome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <QCoroTask>

namespace {

// A page that names the current item and its first picture.
const QByteArray kPageTemplate =
    "<html>\r\n<body><ZNT_NOW_ITEMNAME>|<ZNT_NOW_PICTUREFILENAME_1></body></html>\r\n";

// The file output fixture with a real FTP server serving its "ftproot"
// folder, web output 1 of service 1 publishing to it, and the program log
// writing every line.
class WebFixture {
public:
    WebFixture() {
        LogLevel = -1;
        QDir(fx.Path(QString())).mkpath(QStringLiteral("ftproot/pages"));
    }
    ~WebFixture() {
        server.stop();
        LogLevel = 0;
    }
    WebFixture(const WebFixture&) = delete;
    WebFixture& operator=(const WebFixture&) = delete;

    bool Start() { return server.start(); }

    // Web output 1 publishing the page template as pages/now.htm, opened.
    clsZNTWebOutput* OpenOnePage() {
        WriteTemplate(QStringLiteral("now.htm"), kPageTemplate);
        WriteWebOutput({{QStringLiteral("now.htm"), QStringLiteral("pages/now.htm")}});
        return fx.OpenWeb();
    }

    // Web output 1 with the templates (source file under templates/, server
    // destination) and the server's address and login.
    void WriteWebOutput(const QList<QPair<QString, QString>>& templates,
                        const QString& alwaysCopyFiles = QStringLiteral("0")) {
        QList<QPair<QString, QString>> paths;
        for (const auto& [source, destination] : templates)
            paths.append({fx.Path(QStringLiteral("templates/") + source), destination});
        FileOutputFixture::WriteTemplateOutput(QStringLiteral("Web"), paths, QStringLiteral("1"),
                                               alwaysCopyFiles);
        FileOutputFixture::SetWebValue(QStringLiteral("FTPServerName1"), "127.0.0.1");
        FileOutputFixture::SetWebValue(QStringLiteral("FTPServerPort1"),
                                       QString::number(server.port()));
        FileOutputFixture::SetWebValue(QStringLiteral("FTPUsername1"), server.user());
        FileOutputFixture::SetWebValue(QStringLiteral("FTPPassword1"),
                                       ScramblePassword(server.password(), true));
    }
    void WriteTemplate(const QString& name, const QByteArray& bytes) {
        FileOutputFixture::WriteFile(fx.Path(QStringLiteral("templates/") + name), bytes);
    }
    void WritePicture(const QString& name, const QByteArray& bytes) {
        FileOutputFixture::WriteFile(fx.Path(QStringLiteral("pictures/") + name), bytes);
    }
    // The current item, with pictures from the pictures folder.
    void SetCurrent(const QString& name, const QStringList& pictures = {}) {
        QStringList paths;
        for (const QString& picture : pictures)
            paths << fx.Path(QStringLiteral("pictures/") + picture);
        fx.SetCurrent(name, 7, paths);
    }
    // One update run of the web outputs, as the service makes it, to its end.
    void Run() {
        fx.Run(OutputTypeWeb);
        WaitForSends();
    }
    // The service's run goes on from the event loop; this waits for its end.
    void WaitForSends() {
        if (!QTest::qWaitFor([this] { return !fx.service->Sending(); }, kRunLimitMs))
            QFAIL("the update run did not end");
    }
    // Far beyond the longest run here: one FTP time limit and a little.
    static constexpr int kRunLimitMs = 60000;
    // Shorter FTP time limits than the program's, for the cases that wait
    // them out on a silent server; still far beyond a reply on 127.0.0.1.
    static constexpr FtpTimeLimits kShortLimits{2, 3, 3};

    // Every file on the server, relative to its root, sorted.
    QStringList ServerFiles() const {
        QStringList names;
        QDirIterator it(server.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(server.root()).relativeFilePath(it.next());
        names.sort();
        return names;
    }
    QByteArray ServerFile(const QString& name) const {
        return FileOutputFixture::ReadFile(server.root() + QLatin1Char('/') + name);
    }
    void PutServerFile(const QString& name, const QByteArray& bytes) const {
        FileOutputFixture::WriteFile(server.root() + QLatin1Char('/') + name, bytes);
    }

    QString Log() const {
        QFile file(LogFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    FileOutputFixture fx;
    FtpTestServer server{fx.Path(QStringLiteral("ftproot")), fx.Path(QStringLiteral("ftp.log"))};
};

} // namespace

class TestWebOutput : public QObject {
    Q_OBJECT

private slots:
    void pagesAndPicturesArriveUnderTheirFinalNames_data() {
        QTest::addColumn<QString>("versions");
        QTest::addColumn<QString>("page");
        QTest::newRow("one name") << "0"
                                  << "pages/now.htm";
        QTest::newRow("versions") << "1"
                                  << "pages/now3.htm";
    }
    void pagesAndPicturesArriveUnderTheirFinalNames() {
        QFETCH(QString, versions);
        QFETCH(QString, page);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WriteTemplate("top.txt", "<ZNT_NOW_ITEMNAME>");
        web.WritePicture("a.jpg", "picture a");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}, {"top.txt", "top.txt"}});
        FileOutputFixture::SetWebValue("Output1.UseMultipleVersions1", versions);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        web.fx.service->LastUpdateOnServerIndex = 3;
        const int sessionsBefore = web.server.sessionsOpened();

        web.SetCurrent("First", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", page, "top.txt"}));
        QVERIFY(web.ServerFile(page).endsWith("<body>First|a.jpg</body></html>\r\n"));
        QVERIFY(web.ServerFile(page).startsWith("<html>\r\n<!-- ZNT last updated this file..."));
        QCOMPARE(web.ServerFile("pages/a.jpg"), QByteArray("picture a"));
        QCOMPARE(web.ServerFile("top.txt"), QByteArray("First"));
        // One login for the whole run, closed at its end.
        QCOMPARE(web.server.sessionsOpened() - sessionsBefore, 1);
        QVERIFY(!output->IsConnected());

        // A later run replaces the pages on the server, again leaving only them.
        web.SetCurrent("Second", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", page, "top.txt"}));
        QVERIFY(web.ServerFile(page).endsWith("<body>Second|a.jpg</body></html>\r\n"));
        QCOMPARE(web.ServerFile("top.txt"), QByteArray("Second"));
        QCOMPARE(QDir(TolvaneHome::tempDir()).entryList(QDir::Files), QStringList());

        const QString log = web.Log();
        const QString temporary = versions == "1" ? "pages/now33.tmp" : "pages/now.tmp";
        for (const QString& line :
             {"Processing file - " + web.fx.Path("templates/now.htm"),
              QStringLiteral("Information has changed, so must process and upload"),
              QStringLiteral("Checking for %3c and %3e tags"), QStringLiteral("Processing Tags"),
              "Uploading Temp File to " + temporary,
              "Uploading additional file " + web.fx.Path("pictures/a.jpg") + " to pages/a.jpg.tmp",
              QStringLiteral("File Exists, so no need to upload"),
              "Renaming uploaded page - " + temporary + " to " + page,
              QStringLiteral("Renaming uploaded page - top.tmp to top.txt")})
            QVERIFY2(log.contains(line), qPrintable(line));
        QVERIFY(!log.contains(web.server.password()));
    }

    void pictureAlreadyOnTheServer_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("checked");
        QTest::newRow("kept") << "0" << QByteArray("old") << true;
        QTest::newRow("always uploaded") << "1" << QByteArray("new") << false;
    }
    void pictureAlreadyOnTheServer() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QByteArray, after);
        QFETCH(bool, checked);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WritePicture("a.jpg", "new");
        web.PutServerFile("pages/a.jpg", "old");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        web.SetCurrent("Song", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFile("pages/a.jpg"), after);
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", "pages/now.htm"}));
        QCOMPARE(web.Log().contains("File Exists, so no need to upload"), checked);
    }

    void picturesNoLongerNamedAreDeleted() {
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WritePicture("a.jpg", "picture a");
        web.WritePicture("b.jpg", "picture b");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}});
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        const auto run = [&](const QStringList& pictures) {
            web.SetCurrent("Song", pictures);
            web.Run();
            return web.ServerFiles();
        };
        QCOMPARE(run({"a.jpg"}), (QStringList{"pages/a.jpg", "pages/now.htm"}));
        // a.jpg is not named any more: deleted at the end of the run, by way
        // of a temporary name that does not stay behind either.
        QCOMPARE(run({"b.jpg"}), (QStringList{"pages/b.jpg", "pages/now.htm"}));
        // Named again: it stays.
        QCOMPARE(run({"b.jpg"}), (QStringList{"pages/b.jpg", "pages/now.htm"}));
        QCOMPARE(output->NumberDeleteFiles(), 0);

        // A run whose update rules choose no page deletes them all.
        FileParametersPtr file = output->UpdateFile(1);
        file->UseUpdateRules = 1;
        file->UpdateRulesFlags = clsFileParameters::UpdateRuleAdvert;
        QCOMPARE(run({"b.jpg"}), QStringList{"pages/now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // The server folder holds files that others put there. The output
    // deletes only a picture it uploaded itself, once no page names it, and
    // forgets it then: what appears under that name later is not its own.
    void onlyPicturesItUploadedAreDeleted() {
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate(
            "now.htm",
            "<ZNT_NOW_PICTUREFILENAME_1>,<ZNT_NOW_PICTUREFILENAME_2>|<ZNT_NOW_ITEMNAME>");
        web.WritePicture("logo.jpg", "our logo");
        web.WritePicture("a.jpg", "picture a");
        web.PutServerFile("pages/logo.jpg", "site logo");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}});
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        const auto run = [&](const QString& name, const QStringList& pictures) {
            web.SetCurrent(name, pictures);
            web.Run();
            return web.ServerFiles();
        };

        // logo.jpg is on the server already: left as it is, never uploaded.
        QCOMPARE(run("One", {"logo.jpg", "a.jpg"}),
                 (QStringList{"pages/a.jpg", "pages/logo.jpg", "pages/now.htm"}));
        QVERIFY(web.Log().contains("File Exists, so no need to upload"));
        // Neither is named now: the picture the output uploaded goes, the
        // site's own logo stays.
        QCOMPARE(run("Two", {}), (QStringList{"pages/logo.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/logo.jpg"), QByteArray("site logo"));
        QCOMPARE(run("Three", {}), (QStringList{"pages/logo.jpg", "pages/now.htm"}));

        // Someone else puts an a.jpg there; named again, it is not replaced,
        // and once no longer named it is not deleted a second time.
        web.PutServerFile("pages/a.jpg", "their a");
        QCOMPARE(run("Four", {"a.jpg"}),
                 (QStringList{"pages/a.jpg", "pages/logo.jpg", "pages/now.htm"}));
        QCOMPARE(run("Five", {}), (QStringList{"pages/a.jpg", "pages/logo.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/a.jpg"), QByteArray("their a"));
        QCOMPARE(web.ServerFile("pages/logo.jpg"), QByteArray("site logo"));
        QVERIFY(web.ServerFile("pages/now.htm").endsWith("|Five"));
        QCOMPARE(output->Status(), 4);
        const QStringList commands = web.server.commands();
        QCOMPARE(commands.filter(QRegularExpression("^STOR pages/logo")), QStringList());
        QCOMPARE(commands.filter(QRegularExpression("^RNFR pages/(a|logo)\\.jpg$")).size(), 1);
    }

    // A cover.jpg in every album folder: all land at the one server name
    // pages/cover.jpg, which stays while any of them is named.
    void sameNameFromTwoFoldersStaysWhileNamed_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::newRow("uploaded when missing") << "0";
        QTest::newRow("always uploaded") << "1";
    }
    void sameNameFromTwoFoldersStaysWhileNamed() {
        QFETCH(QString, alwaysCopy);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", "<ZNT_NOW_PICTUREFILENAME_1>,<ZNT_NOW_PICTUREFILENAME_2>");
        for (const QString& album : QStringList{"A", "B"}) {
            QVERIFY(QDir(web.fx.Path("pictures")).mkdir(album));
            web.WritePicture(album + "/cover.jpg", "cover " + album.toLatin1());
        }
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        const auto run = [&](const QStringList& albums) {
            QStringList pictures;
            for (const QString& album : albums)
                pictures << album + "/cover.jpg";
            web.SetCurrent("Song", pictures);
            web.Run();
            return web.ServerFiles();
        };

        QCOMPARE(run({"A", "B"}), (QStringList{"pages/cover.jpg", "pages/now.htm"}));
        QCOMPARE(output->Status(), 4);
        QCOMPARE(run({"B"}), (QStringList{"pages/cover.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/now.htm"), QByteArray("cover.jpg,nopicture.jpg"));
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.server.commands().filter(QRegularExpression("^RNFR pages/cover\\.jpg$")),
                 QStringList());
        // Still the output's own: it goes once no page names it.
        QCOMPARE(run({}), QStringList{"pages/now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // A named picture that is missing here keeps its published copy; only
    // an upload that is due fails, and says so.
    void missingPictureKeepsItsPublishedCopy_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<int>("statusWhileMissing");
        QTest::newRow("uploaded when missing") << "0" << 4;
        QTest::newRow("always uploaded") << "1" << 7;
    }
    void missingPictureKeepsItsPublishedCopy() {
        QFETCH(QString, alwaysCopy);
        QFETCH(int, statusWhileMissing);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WritePicture("a.jpg", "picture a");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        web.SetCurrent("One", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);

        QVERIFY(QFile::remove(web.fx.Path("pictures/a.jpg")));
        web.SetCurrent("Two", {"a.jpg"});
        web.Run();
        QVERIFY(web.ServerFile("pages/now.htm").contains("<body>Two|a.jpg</body>"));
        QCOMPARE(web.ServerFile("pages/a.jpg"), QByteArray("picture a"));
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", "pages/now.htm"}));
        QCOMPARE(output->Status(), statusWhileMissing);
        QCOMPARE(web.Log().contains("Error uploading file - does not exist"),
                 statusWhileMissing != 4);

        // Still the output's own: it goes once no page names it.
        web.SetCurrent("Three");
        web.Run();
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // The site's own picture of a name that a page names: uploaded over
    // only when always uploading, and never deleted.
    void sitePictureIsNeverDeleted_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QByteArray>("afterwards");
        QTest::newRow("uploaded when missing") << "0" << QByteArray("site logo");
        QTest::newRow("always uploaded") << "1" << QByteArray("our logo");
    }
    void sitePictureIsNeverDeleted() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QByteArray, afterwards);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WritePicture("logo.jpg", "our logo");
        web.PutServerFile("pages/logo.jpg", "site logo");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        for (const QString& item : QStringList{"One", "Two"}) {
            web.SetCurrent(item, {"logo.jpg"});
            web.Run();
            QCOMPARE(output->Status(), 4);
        }
        QCOMPARE(web.ServerFile("pages/logo.jpg"), afterwards);
        web.SetCurrent("Three");
        web.Run();
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/logo.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/logo.jpg"), afterwards);
        QCOMPARE(output->Status(), 4);
        const QStringList commands = web.server.commands();
        QCOMPARE(commands.filter(QRegularExpression("^(RNFR|DELE) pages/logo\\.jpg$")),
                 QStringList());
    }

    // FTP servers tell Logo.JPG and logo.jpg apart. A controller names a
    // file of the site's Logo.JPG's name beside a real logo.jpg: the site's
    // file is never renamed away nor deleted, and the logo.jpg the output
    // uploaded goes once no page names it.
    void foreignFileOfAnotherCaseStays_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QByteArray>("siteAfter");
        QTest::newRow("missing file of its name")
            << "0"
            << "/nonexistent/Logo.JPG" << 4 << QByteArray("site logo");
        QTest::newRow("missing file of its name, always uploaded")
            << "1"
            << "/nonexistent/Logo.JPG" << 7 << QByteArray("site logo");
        QTest::newRow("picture of its name") << "0"
                                             << "upper/Logo.JPG" << 4 << QByteArray("site logo");
        // Uploaded over, as always uploading does, but still the site's.
        QTest::newRow("picture of its name, always uploaded")
            << "1"
            << "upper/Logo.JPG" << 4 << QByteArray("our Logo");
    }
    void foreignFileOfAnotherCaseStays() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QString, named);
        QFETCH(int, firstStatus);
        QFETCH(QByteArray, siteAfter);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", "<ZNT_NOW_PICTUREFILENAME_1>,<ZNT_NOW_PICTUREFILENAME_2>|"
                                     "<ZNT_NOW_ITEMNAME>");
        QVERIFY(QDir(web.fx.Path("pictures")).mkdir("upper"));
        web.WritePicture("logo.jpg", "our logo");
        web.WritePicture("upper/Logo.JPG", "our Logo");
        web.PutServerFile("pages/Logo.JPG", "site logo");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        const QString local = named.startsWith('/') ? named : web.fx.Path("pictures/" + named);

        web.fx.SetCurrent("One", 7, {local, web.fx.Path("pictures/logo.jpg")});
        web.Run();
        QCOMPARE(web.ServerFiles(),
                 (QStringList{"pages/Logo.JPG", "pages/logo.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/logo.jpg"), QByteArray("our logo"));
        QCOMPARE(output->Status(), firstStatus);
        QCOMPARE(output->PlacedFilesList(), QStringList{"pages/logo.jpg"});

        web.SetCurrent("Two");
        web.Run();
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/Logo.JPG", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/Logo.JPG"), siteAfter);
        QCOMPARE(web.ServerFile("pages/now.htm"), QByteArray("nopicture.jpg,nopicture.jpg|Two"));
        QCOMPARE(output->PlacedFilesList(), QStringList());
        QCOMPARE(output->Status(), 4);
        const QStringList commands = web.server.commands();
        QCOMPARE(commands.filter(QRegularExpression("^(RNFR|DELE) pages/Logo\\.JPG$")),
                 QStringList());
        QCOMPARE(commands.filter(QRegularExpression("^RNFR pages/logo\\.jpg$")).size(), 1);
    }

    // A picture the output uploaded stays while a page names its name, also
    // when the file named now is refused (it lies in the installation root,
    // or it is not a picture); once no page names it, it goes.
    void refusedNameKeepsThePlacedPicture_data() {
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("cause");
        for (const char* alwaysCopy : {"0", "1"}) {
            const QString always = QString::fromLatin1(alwaysCopy);
            const char* suffix = always == "1" ? ", always uploaded" : "";
            QTest::addRow("inside the root%s", suffix) << always << "home/logo.jpg"
                                                       << "inside the installation root";
            QTest::addRow("link to a text%s", suffix) << always << "pictures/text/logo.jpg"
                                                      << "not a picture";
        }
    }
    void refusedNameKeepsThePlacedPicture() {
        QFETCH(QString, alwaysCopy);
        QFETCH(QString, refused);
        QFETCH(QString, cause);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        QVERIFY(QDir(web.fx.Path("pictures")).mkdir("text"));
        web.WritePicture("logo.jpg", "our logo");
        web.WritePicture("notes.txt", "text");
        QVERIFY(
            QFile::link(web.fx.Path("pictures/notes.txt"), web.fx.Path("pictures/text/logo.jpg")));
        FileOutputFixture::WriteFile(web.fx.HomePath("logo.jpg"), "root logo");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);

        web.SetCurrent("One", {"logo.jpg"});
        web.Run();
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/logo.jpg", "pages/now.htm"}));

        web.fx.SetCurrent("Two", 7, {web.fx.Path(refused)});
        web.Run();
        QVERIFY(web.ServerFile("pages/now.htm").contains("<body>Two|logo.jpg</body>"));
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/logo.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/logo.jpg"), QByteArray("our logo"));
        QVERIFY(web.Log().contains("Additional file refused (" + cause));
        QCOMPARE(output->Status(), 4);

        // Still the output's own: it goes once no page names it.
        web.SetCurrent("Three");
        web.Run();
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.server.commands().filter(QRegularExpression("^STOR pages/logo")).size(), 1);
    }

    // An edited output is a new object. When it logs on to the same server
    // as the same user and puts its pictures into the same folder, it takes
    // over what the old one uploaded there: a picture the old one uploaded
    // goes once no page names it.
    void editKeepsWhatTheOutputUploaded_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("the proxy") << "proxy" << true;
        QTest::newRow("another page in the folder") << "page" << true;
        QTest::newRow("another folder") << "folder" << false;
        QTest::newRow("another user") << "user" << false;
        QTest::newRow("another server") << "server" << false;
        QTest::newRow("another port") << "port" << false;
    }
    void editKeepsWhatTheOutputUploaded() {
        QFETCH(QString, change);
        QFETCH(bool, keeps);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        QVERIFY(QDir(web.server.root()).mkdir("other"));
        web.WritePicture("a.jpg", "picture a");
        clsZNTWebOutput* old = web.OpenOnePage();
        QVERIFY(old);
        web.SetCurrent("One", {"a.jpg"});
        web.Run();
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", "pages/now.htm"}));

        // As the properties dialog builds it on OK.
        auto edited = std::make_shared<clsZNTWebOutput>();
        edited->FTPServerName = change == "server" ? "localhost" : old->FTPServerName;
        edited->FTPServerPort = old->FTPServerPort + (change == "port" ? 1 : 0);
        edited->FTPUsername = change == "user" ? "someone" : old->FTPUsername;
        edited->FTPPassword = old->FTPPassword;
        edited->FTPUseProxy = change == "proxy" ? 1 : 0;
        edited->FTPProxyName = "127.0.0.1";
        edited->FTPProxyPort = old->FTPServerPort;
        auto page = std::make_shared<clsFileParameters>();
        page->SetSourceFileName(web.fx.Path("templates/now.htm"));
        page->SetDestinationFileName(change == "folder" ? "other/now.htm"
                                     : change == "page" ? "pages/new.htm"
                                                        : "pages/now.htm");
        edited->AddUpdateFile(page);
        edited->KeepPlacedFilesOf(*old);
        QCOMPARE(edited->PlacedFilesList(), keeps ? QStringList{"pages/a.jpg"} : QStringList());
        if (change != "" && change != "folder")
            return;

        // The service window puts it in the old one's place.
        old->StopOutput();
        web.fx.service->SetWebOutput(1, edited);
        edited->StartOutput(&web.fx.pageBox);
        web.SetCurrent("Two", {"a.jpg"});
        web.Run();
        web.SetCurrent("Three");
        web.Run();
        QCOMPARE(edited->Status(), 4);
        if (keeps)
            QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        else
            QCOMPARE(web.ServerFiles(),
                     (QStringList{"other/now.htm", "pages/a.jpg", "pages/now.htm"}));
    }

    // The output is replaced, as its Edit OK does it, while its page uploads
    // to a slow server. The new output holds the same template-file
    // objects, as the properties dialog builds it, and the stopped run ends
    // on them: the replacement, given the cut run, still places the whole
    // page under its name and leaves no temporary page behind.
    void replacementSharingTheTemplateFilesPlacesTheWholePage() {
        WebFixture web;
        web.server.setUploadBytesPerSecond(8000);
        QVERIFY2(web.Start(), "the FTP test server did not start");
        // About three seconds' upload.
        const QByteArray filler = QByteArray("0123456789abcdef").repeated(1500);
        web.WriteTemplate("now.htm", "<ZNT_NOW_ITEMNAME>|" + filler);
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}});
        clsZNTWebOutput* old = web.fx.OpenWeb();
        QVERIFY(old);
        web.SetCurrent("One");
        web.fx.Run(OutputTypeWeb);
        const QString temporary = web.server.root() + "/pages/now.tmp";
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(temporary).size() > 0; }, 20000));

        auto edited = std::make_shared<clsZNTWebOutput>();
        edited->FTPServerName = old->FTPServerName;
        edited->FTPServerPort = old->FTPServerPort;
        edited->FTPUsername = old->FTPUsername;
        edited->FTPPassword = old->FTPPassword;
        edited->AddUpdateFile(old->UpdateFile(1));
        edited->KeepPlacedFilesOf(*old);
        old->StopOutput();
        web.fx.service->SetWebOutput(1, edited);
        edited->StartOutput(&web.fx.pageBox);
        // The case holds only while the first upload was going on.
        QVERIFY(!web.server.commands().contains("RNTO pages/now.htm"));
        web.WaitForSends();

        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QCOMPARE(web.ServerFile("pages/now.htm"), "One|" + filler);
        QCOMPARE(edited->Status(), 4);
        QCOMPARE(edited->UpdateFile(1)->TempFilename, QString());
    }

    // A template file without a destination name (settings only) refuses
    // the run: nothing goes to the server, what is published stays.
    void destinationWithoutNameRefusesTheRun() {
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WritePicture("a.jpg", "picture a");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.SetCurrent("One", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        const QByteArray published = web.ServerFile("pages/now.htm");
        const qsizetype commandsBefore = web.server.commands().size();

        output->UpdateFile(1)->SetDestinationFileName(QString());
        web.SetCurrent("Two", {"a.jpg"});
        web.Run();
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", "pages/now.htm"}));
        QCOMPARE(web.ServerFile("pages/now.htm"), published);
        const QStringList refusedRun = web.server.commands().mid(commandsBefore);
        QCOMPARE(refusedRun.filter(QRegularExpression("^(STOR|RNFR|DELE) ")), QStringList());
        QCOMPARE(output->Status(), 7);
        QVERIFY(web.Log().contains("Update refused (no destination name): " +
                                   web.fx.Path("templates/now.htm")));

        // Once the name is back, the picture is still the output's own: it
        // goes when no page names it.
        output->UpdateFile(1)->SetDestinationFileName("pages/now.htm");
        web.SetCurrent("Three");
        web.Run();
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QCOMPARE(output->Status(), 4);
    }

    // A controller names files as the item's pictures. A file that does not
    // exist here is never uploaded, whatever its name, and the page, its
    // name named or not, is never deleted.
    void namedPageIsNeverDeleted_data() {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("alwaysCopy");
        QTest::addColumn<int>("namingStatus");
        // Already on the server: nothing to upload, so nothing fails.
        QTest::newRow("missing file named as the page") << "/nonexistent/dir/now.htm"
                                                        << "pages/now.htm"
                                                        << "0" << 4;
        QTest::newRow("missing file named as the page, always uploaded")
            << "/nonexistent/dir/now.htm"
            << "pages/now.htm"
            << "1" << 7;
        QTest::newRow("missing picture named as the page") << "/nonexistent/dir/now.png"
                                                           << "pages/now.png"
                                                           << "1" << 7;
        // A real picture of the page's name is uploaded over the page, then
        // the page is renamed over it: the name stays the page's.
        QTest::newRow("picture named as the page") << "pictures/now.png"
                                                   << "pages/now.png"
                                                   << "1" << 4;
    }
    void namedPageIsNeverDeleted() {
        QFETCH(QString, named);
        QFETCH(QString, page);
        QFETCH(QString, alwaysCopy);
        QFETCH(int, namingStatus);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WritePicture("now.png", "picture");
        web.WriteWebOutput({{"now.htm", page}}, alwaysCopy);
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        const QString local = named.startsWith('/') ? named : web.fx.Path(named);
        web.fx.SetCurrent("First", 7);
        web.Run();

        web.fx.SetCurrent("Second", 7, {local});
        web.Run();
        const int statusWhenNamed = output->Status();
        QCOMPARE(web.ServerFiles(), QStringList{page});
        for (const QString& item : QStringList{"Third", "Fourth"}) {
            web.fx.SetCurrent(item, 7);
            web.Run();
            QCOMPARE(web.ServerFiles(), QStringList{page});
            QVERIFY(web.ServerFile(page).contains("<body>" + item.toLatin1() + "|"));
            QCOMPARE(output->Status(), 4);
        }
        // A missing file is refused with its cause, and where an upload was
        // due the status says it could not be made.
        QCOMPARE(statusWhenNamed, namingStatus);
        const bool missing = named.startsWith('/');
        QCOMPARE(web.Log().contains("Additional file refused (does not exist): " + local), missing);
        const QStringList commands = web.server.commands();
        QCOMPARE(commands.filter(QRegularExpression("^DELE ")), QStringList());
        // Nothing but the page's own temporary file went up, save the real
        // picture.
        const QStringList others =
            commands.filter(QRegularExpression("^STOR (?!pages/now\\.tmp$)"));
        QCOMPARE(others, missing ? QStringList() : QStringList{"STOR pages/now.png.tmp"});
    }

    // A controller can name any local file as a picture: the settings
    // database never reaches the server, and the refusal is logged.
    void settingsDatabaseIsNotUploaded() {
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.fx.SetCurrent("Song", 7, {TolvaneHome::settingsPath()});
        web.Run();
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QVERIFY(web.Log().contains("Additional file refused (not a picture"));
        QCOMPARE(output->Status(), 4);
    }

    void connectionProblems_data() {
        QTest::addColumn<QString>("problem");
        QTest::newRow("wrong password") << "password";
        QTest::newRow("unreachable server") << "unreachable";
        QTest::newRow("port out of range") << "port";
    }
    void connectionProblems() {
        QFETCH(QString, problem);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WritePicture("a.jpg", "picture a");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}});
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        web.SetCurrent("First", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        const QStringList published = web.ServerFiles();
        const QByteArray page = web.ServerFile("pages/now.htm");

        const QString wrongPassword = QStringLiteral("wrong-pw-4711");
        if (problem == "password")
            output->FTPPassword = wrongPassword;
        else if (problem == "unreachable")
            output->FTPServerPort = FtpTestServer::FreePort();
        else
            output->FTPServerPort = 65536 + web.server.port();
        web.SetCurrent("Second");
        clsZNTService& service = *web.fx.service;

        QVERIFY(!QCoro::waitFor(output->PrepareOutput(service)));
        QCOMPARE(output->Status(), 8);
        qint32 colour = 0;
        QCOMPARE(output->GetStatusString(colour), QString("FTP Problem"));
        QCOMPARE(colour, StatusColorRed);
        // The picture of the first run is now a deletion candidate.
        QCOMPARE(output->NumberDeleteFiles(), 1);
        QCOMPARE(output->DeleteFileName(1), web.fx.Path("pictures/a.jpg"));
        QCOMPARE(output->DeleteFileName(2), QString());

        QVERIFY(!QCoro::waitFor(output->UpdateOutput(service)));
        QCOMPARE(output->Status(), 8);
        QVERIFY(QCoro::waitFor(output->FinishOutput(service)));
        QCOMPARE(output->NumberDeleteFiles(), 0);

        // Nothing on the server was touched.
        QCOMPARE(web.ServerFiles(), published);
        QCOMPARE(web.ServerFile("pages/now.htm"), page);
        const QString log = web.Log();
        QVERIFY(log.contains("Error connecting to FTP server - "));
        QVERIFY(!log.contains(wrongPassword));
        QVERIFY(!log.contains(web.server.password()));

        // The picture is still the output's own: named again once the server
        // answers, it stays; named no more, it goes.
        output->FTPPassword = web.server.password();
        output->FTPServerPort = web.server.port();
        QCOMPARE(output->PlacedFilesList(), QStringList{"pages/a.jpg"});
        web.SetCurrent("Third", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFiles(), published);
        web.SetCurrent("Fourth");
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QCOMPARE(web.Log().count("Error deleting file - pages/a.jpg, tried again in the next run"),
                 1);
    }

    // A run that cannot reach the server deletes nothing, so it forgets
    // nothing either: after the server is back, the picture named no more
    // goes.
    void serverDownForARunForgetsNothing() {
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        web.WritePicture("a.jpg", "picture a");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.SetCurrent("One", {"a.jpg"});
        web.Run();
        QCOMPARE(web.ServerFiles(), (QStringList{"pages/a.jpg", "pages/now.htm"}));

        web.server.stop();
        web.SetCurrent("Two");
        web.Run();
        QCOMPARE(output->Status(), 8);
        QVERIFY2(web.server.restart(), "the FTP test server did not start again");
        web.SetCurrent("Three", {"a.jpg"});
        web.Run();
        QCOMPARE(output->Status(), 4);
        web.SetCurrent("Four");
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QVERIFY(web.ServerFile("pages/now.htm").contains("<body>Four|"));
    }

    void proxySetting_data() {
        QTest::addColumn<int>("useProxy");
        QTest::addColumn<bool>("proxyRunning");
        QTest::addColumn<int>("status");
        QTest::newRow("through the proxy") << 1 << true << 4;
        QTest::newRow("proxy not used") << 0 << true << 4;
        QTest::newRow("proxy unreachable") << 1 << false << 8;
    }
    void proxySetting() {
        QFETCH(int, useProxy);
        QFETCH(bool, proxyRunning);
        QFETCH(int, status);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        ConnectProxy proxy(web.fx.Path(QString()));
        QVERIFY2(proxy.start(), "the proxy did not start");
        const quint16 proxyPort = proxy.port();
        if (!proxyRunning)
            proxy.stop();
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}});
        FileOutputFixture::SetWebValue("FTPUseProxy1", QString::number(useProxy));
        FileOutputFixture::SetWebValue("FTPProxyName1", "127.0.0.1");
        FileOutputFixture::SetWebValue("FTPProxyPort1", QString::number(proxyPort));
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        QCOMPARE(output->FTPProxyPort, qint32(proxyPort));
        web.SetCurrent("Song");
        web.Run();
        QCOMPARE(output->Status(), status);
        QCOMPARE(web.ServerFiles().contains("pages/now.htm"), status == 4);
        const QByteArray tunnel = "CONNECT 127.0.0.1:" + QByteArray::number(web.server.port());
        QCOMPARE(proxy.requests().contains(tunnel), useProxy != 0 && proxyRunning);
    }

    void publishedPageIsReplacedWithoutLeavingTheServer_data() {
        QTest::addColumn<bool>("serverRefusesRenameOver");
        QTest::newRow("server renames over a file") << false;
        QTest::newRow("server refuses to") << true;
    }
    void publishedPageIsReplacedWithoutLeavingTheServer() {
        QFETCH(bool, serverRefusesRenameOver);
        WebFixture web;
        web.server.setRefusesRenameOverExisting(serverRefusesRenameOver);
        QVERIFY2(web.Start(), "the FTP test server did not start");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.SetCurrent("First");
        web.Run();
        web.SetCurrent("Second");
        web.Run();
        QCOMPARE(output->Status(), 4);
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QVERIFY(web.ServerFile("pages/now.htm").contains("<body>Second|"));

        // The published page itself is never renamed away nor deleted where
        // the server renames over it; otherwise the fallback does just that.
        const QStringList commands = web.server.commands();
        QCOMPARE(commands.count("RNTO pages/now.htm"), serverRefusesRenameOver ? 3 : 2);
        QCOMPARE(commands.contains("RNFR pages/now.htm"), serverRefusesRenameOver);
        QCOMPARE(commands.filter(QRegularExpression("^DELE ")).size(),
                 serverRefusesRenameOver ? 1 : 0);
    }

    void silentServerHoldsTheRunOnceWithItsCause_data() {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        QTest::newRow("never greets")
            << QByteArray() << QList<QByteArray>() << 8
            << "Error connecting to FTP server - no greeting from the FTP server within 2 s";
        QTest::newRow("silent after log-on")
            << QByteArray("220 ready")
            << QList<QByteArray>{"331 password please", "230 logged on", "257 \"/\""} << 7
            << "Problem Uploading : no reply to TYPE from the FTP server within 3 s";
    }
    // One silent server holds its output's run for one time limit, logged
    // with its cause; the event loop runs meanwhile, and the output never
    // logs on again within the run.
    void silentServerHoldsTheRunOnceWithItsCause() {
        QFETCH(QByteArray, greeting);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(int, status);
        QFETCH(QString, logged);
        ScriptedPeer peer(greeting, replies);
        QVERIFY(peer.start());
        WebFixture web;
        web.WriteTemplate("now.htm", kPageTemplate);
        web.WriteTemplate("top.txt", "<ZNT_NOW_ITEMNAME>");
        web.WriteWebOutput({{"now.htm", "pages/now.htm"}, {"top.txt", "top.txt"}});
        clsZNTWebOutput* output = web.fx.OpenWeb();
        QVERIFY(output);
        output->FTPServerPort = peer.port();
        output->TimeLimits = WebFixture::kShortLimits;
        web.SetCurrent("Song");

        LoopGapMeter meter;
        meter.start();
        web.fx.Run(OutputTypeWeb);
        // The run waits on the event loop; the call that started it has returned.
        QVERIFY(web.fx.service->Sending());
        web.WaitForSends();
        QVERIFY2(meter.stopAndReport("run") < 1000, "the event loop was held during the run");
        QCOMPARE(output->Status(), status);
        QCOMPARE(peer.connections(), 1);
        QVERIFY(!output->IsConnected());
        const QString log = web.Log();
        QVERIFY2(log.contains(logged), qPrintable(log));
        QVERIFY(!log.contains("257 \"/\""));
        QCOMPARE(QDir(TolvaneHome::tempDir()).entryList(QDir::Files), QStringList());
    }

    void sameSilentServerIsWaitedForOncePerRun_data() {
        silentServerHoldsTheRunOnceWithItsCause_data();
    }
    // Two outputs to the same silent server wait for it side by side, so the
    // server holds the run for one time limit, not two; each logs the cause
    // of its own wait. A run asked for meanwhile joins theirs and skips the
    // server with that cause instead of waiting again; once the runs have
    // ended, the next one tries the server again.
    void sameSilentServerIsWaitedForOncePerRun() {
        QFETCH(QByteArray, greeting);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QString, logged);
        ScriptedPeer peer(greeting, replies);
        QVERIFY(peer.start());
        WebFixture web;
        web.WriteTemplate("top.txt", "<ZNT_NOW_ITEMNAME>");
        web.WriteWebOutput({{"top.txt", "top.txt"}});
        clsZNTWebOutput* first = web.fx.OpenWeb();
        QVERIFY(first);
        first->FTPServerPort = peer.port();
        first->TimeLimits = WebFixture::kShortLimits;
        auto second = std::make_shared<clsZNTWebOutput>();
        second->TimeLimits = WebFixture::kShortLimits;
        second->FTPServerName = first->FTPServerName;
        second->FTPServerPort = peer.port();
        second->FTPUsername = first->FTPUsername;
        second->FTPPassword = first->FTPPassword;
        second->CopyAdditionalFiles = 0;
        auto page = std::make_shared<clsFileParameters>();
        page->SetSourceFileName(web.fx.Path("templates/top.txt"));
        page->SetDestinationFileName("second.txt");
        second->AddUpdateFile(page);
        web.fx.service->AddWebOutput(second);
        second->StartOutput(&web.fx.pageBox);
        web.SetCurrent("Song");

        LoopGapMeter meter;
        meter.start();
        web.fx.Run(OutputTypeWeb);
        // Both go to the server at once: neither waits for the other.
        QTRY_COMPARE(peer.connections(), 2);
        web.fx.Run(OutputTypeWeb);
        web.WaitForSends();
        meter.stopAndReport("run with two outputs to the server");
        QCOMPARE(first->Status(), second->Status());
        const QString log = web.Log();
        const QString cause = logged.section(QRegularExpression(" [-:] "), -1);
        // Each output's own wait, and each joined frame's skip.
        const QRegularExpression ownWait(QRegularExpression::escape(logged) + "\\s*$");
        QCOMPARE(log.split('\n').filter(ownWait).size(), 2);
        QCOMPARE(log.count("(not tried again in this update run)"), 2);
        QVERIFY2(log.contains(cause + " (not tried again in this update run)"), qPrintable(log));
        QCOMPARE(peer.connections(), 2);

        web.Run();
        QVERIFY(peer.connections() > 2);
    }

    // A server that was silent in one run of the web outputs is tried again
    // in their next run, also while a run of another kind goes on beside
    // them (an encoder waiting on its own peer).
    void silentServerIsTriedAgainWhileAnotherKindRuns() {
        ScriptedPeer peer;
        QVERIFY(peer.start());
        QStringList journal; // outlives the service, which stops the encoder
        WebFixture web;
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        output->FTPServerPort = peer.port();
        output->TimeLimits = WebFixture::kShortLimits;
        // Each of its three steps waits this long: its run outlasts two of
        // the web outputs' runs on the silent server.
        auto encoder = std::make_shared<FakeOutput>("E", &journal, OutputTypeEncoder);
        encoder->DelayMs = 4000;
        web.fx.service->AddEncoderOutput(encoder);
        QSignalSpy finished(web.fx.service.get(), &clsZNTService::UpdateFinished);
        web.SetCurrent("Song");

        web.fx.service->UpdateOutputs(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WebFixture::kRunLimitMs);
        QCOMPARE(peer.connections(), 1);
        web.fx.Run(OutputTypeWeb);
        QTRY_COMPARE(peer.connections(), 2);
        // The case holds only while the encoder's run was in progress.
        QVERIFY(!journal.contains("E finish"));
        web.WaitForSends();
    }

    void waitEndsOnWhatTheOutputOwns_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("output stopped") << "stop";
        QTest::newRow("service destroyed") << "destroy";
    }
    // Left alone, an output whose server never greets waits its limit, logs
    // the cause and marks the server silent for the rest of the run. Stopped,
    // or with its service destroyed, its wait ends at once and it reports
    // nothing: no status, no log line, no mark.
    void waitEndsOnWhatTheOutputOwns() {
        QFETCH(QString, meanwhile);
        ScriptedPeer peer;
        QVERIFY(peer.start());
        WebFixture web;
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        output->FTPServerPort = peer.port();
        output->TimeLimits = WebFixture::kShortLimits;
        // Held as the update engine holds an output during its call.
        const OutputPtr held = web.fx.service->Output(OutputTypeWeb, 1);

        QCoro::Task<bool> prepare = output->PrepareOutput(*web.fx.service);
        QTest::qWait(300);
        QVERIFY(!prepare.isReady());
        QElapsedTimer clock;
        clock.start();
        if (meanwhile == "stop")
            output->StopOutput();
        else if (meanwhile == "destroy")
            web.fx.service.reset();
        QVERIFY(!QCoro::waitFor(prepare));
        const bool leftAlone = meanwhile == "nothing";
        if (!leftAlone)
            QVERIFY2(clock.elapsed() < 1000, "the wait went on after the output was stopped");
        QCOMPARE(output->Status(), leftAlone ? 8 : 4);
        const QString cause = QStringLiteral("no greeting from the FTP server within 2 s");
        QCOMPARE(web.Log().contains("Error connecting to FTP server"), leftAlone);
        QVERIFY(!output->IsConnected());
        if (web.fx.service) {
            const QString peerName = "127.0.0.1:" + QString::number(peer.port());
            QCOMPARE(web.fx.service->SilentPeerCause(OutputTypeWeb, peerName),
                     leftAlone ? cause : QString());
        }
    }

    void stopEndsEveryCallAtOnce_data() {
        QTest::addColumn<QString>("call");
        QTest::newRow("update, at a command") << "update";
        QTest::newRow("finish, at the log-off") << "finish";
    }
    // Stopped while a call of its run waits on a silent server, the output's
    // call ends at once without QUIT and reports nothing; the pages kept for
    // the upload go, and the rest of the run does nothing.
    void stopEndsEveryCallAtOnce() {
        QFETCH(QString, call);
        ScriptedPeer peer("220 ready", {"331 password please", "230 logged on", "257 \"/\""});
        QVERIFY(peer.start());
        WebFixture web;
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        output->FTPServerPort = peer.port();
        const OutputPtr held = web.fx.service->Output(OutputTypeWeb, 1);
        web.SetCurrent("Song");
        QVERIFY(QCoro::waitFor(output->PrepareOutput(*web.fx.service)));
        const QString logBefore = web.Log();

        QCoro::Task<bool> waiting = call == "update" ? output->UpdateOutput(*web.fx.service)
                                                     : output->FinishOutput(*web.fx.service);
        const QByteArray awaited = call == "update" ? "TYPE I" : "QUIT";
        QVERIFY(QTest::qWaitFor([&] { return peer.received().contains(awaited); }));
        QVERIFY(!waiting.isReady());
        QElapsedTimer clock;
        clock.start();
        output->StopOutput();
        QCoro::waitFor(waiting);
        QVERIFY2(clock.elapsed() < 1000, "the call went on after the output was stopped");
        QVERIFY(!output->IsConnected());
        QCOMPARE(output->Status(), 4);
        if (call == "update") {
            QVERIFY(!QCoro::waitFor(output->UpdateOutput(*web.fx.service)));
            QVERIFY(QCoro::waitFor(output->FinishOutput(*web.fx.service)));
            QCOMPARE(output->Status(), 4);
        }
        const QString logged = web.Log().mid(logBefore.size());
        for (const char* failure : {"Problem Uploading", "Error ", "Renaming"})
            QVERIFY2(!logged.contains(failure), qPrintable(logged));
        QCOMPARE(QDir(TolvaneHome::tempDir()).entryList(QDir::Files), QStringList());
        QTest::qWait(100);
        QCOMPARE(peer.received().count("QUIT"), call == "finish" ? 1 : 0);
        QCOMPARE(peer.connections(), 1);
        const QString peerName = "127.0.0.1:" + QString::number(peer.port());
        QCOMPARE(web.fx.service->SilentPeerCause(OutputTypeWeb, peerName), QString());
    }

    void runMovesOnWhenTheWaitingOutputGoes_data() {
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<qint32>("replacementStatus");
        QTest::addColumn<int>("connectErrors");
        // The replacement is given the cut run again: with its default
        // settings it reaches no server and has no page to publish, which is
        // all that is reported.
        QTest::newRow("replaced (Edit OK)") << true << qint32(OutputStatusSourceFileProblem) << 1;
        QTest::newRow("stopped and started again") << false << qint32(0) << 0;
    }
    // The service's run waits on the greeting of a silent server when the
    // output is replaced, as the output's Edit OK does it, or stopped and
    // started again (an output before it was deleted): the run moves on at
    // once, and the output that waited reports nothing.
    void runMovesOnWhenTheWaitingOutputGoes() {
        QFETCH(bool, replaced);
        QFETCH(qint32, replacementStatus);
        QFETCH(int, connectErrors);
        ScriptedPeer peer;
        QVERIFY(peer.start());
        WebFixture web;
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        output->FTPServerPort = peer.port();
        const OutputPtr old = web.fx.service->Output(OutputTypeWeb, 1);
        web.SetCurrent("Song");
        web.fx.Run(OutputTypeWeb);
        QVERIFY(QTest::qWaitFor([&] { return peer.connections() == 1; }));
        QTest::qWait(200);
        QVERIFY(web.fx.service->Sending());

        QElapsedTimer clock;
        clock.start();
        auto replacement = std::make_shared<clsZNTWebOutput>();
        output->StopOutput();
        if (replaced) {
            web.fx.service->SetWebOutput(1, replacement);
            replacement->StartOutput(&web.fx.pageBox);
        } else {
            output->StartOutput(&web.fx.pageBox);
        }
        QVERIFY(QTest::qWaitFor([&] { return !web.fx.service->Sending(); }, 1000));
        QVERIFY2(clock.elapsed() < 1000, "the run waited on after the output went");
        QCOMPARE(old->Status(), 4);
        QCOMPARE(replacement->Status(), replacementStatus);
        QCOMPARE(int(web.Log().count("Error connecting to FTP server")), connectErrors);
        const QString peerName = "127.0.0.1:" + QString::number(peer.port());
        QCOMPARE(web.fx.service->SilentPeerCause(OutputTypeWeb, peerName), QString());
    }

    void failedPageUploadKeepsThePublishedPage() {
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.SetCurrent("First");
        web.Run();
        QCOMPARE(output->Status(), 4);
        const QByteArray published = web.ServerFile("pages/now.htm");

        // A folder in the way of the temporary name: the server refuses the upload.
        QVERIFY(QDir(web.server.root()).mkpath("pages/now.tmp"));
        web.SetCurrent("Second");
        web.Run();
        QCOMPARE(output->Status(), 7);
        qint32 colour = 0;
        QCOMPARE(output->GetStatusString(colour), QString("Dest. File Prob."));
        QCOMPARE(web.ServerFile("pages/now.htm"), published);
        const QString log = web.Log();
        QVERIFY(log.contains("Problem Uploading : 5"));
        // Only the first run renamed the page into place.
        QCOMPARE(log.count("Renaming uploaded page - pages/now.tmp to pages/now.htm"), 1);
        QCOMPARE(output->UpdateFile(1)->TempFilename, QString());
    }

    void pageSourceProblems_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        // A vanished template is a source problem; the page stays published.
        QTest::newRow("template vanished") << "vanished" << 6 << "";
        // A page that could not be loaded has no temporary name to rename.
        QTest::newRow("load failed") << "no buffer" << 7 << "Error loading file - ";
    }
    void pageSourceProblems() {
        QFETCH(QString, problem);
        QFETCH(int, status);
        QFETCH(QString, logged);
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.SetCurrent("First");
        web.Run();
        const QByteArray published = web.ServerFile("pages/now.htm");

        if (problem == "vanished")
            QVERIFY(QFile::remove(web.fx.Path("templates/now.htm")));
        else
            output->StopOutput();
        web.SetCurrent("Second");
        web.Run();
        QCOMPARE(output->Status(), status);
        QCOMPARE(web.ServerFiles(), QStringList{"pages/now.htm"});
        QCOMPARE(web.ServerFile("pages/now.htm"), published);
        if (!logged.isEmpty())
            QVERIFY(web.Log().contains(logged));
    }

    void preservedTemporaryFiles_data() {
        QTest::addColumn<bool>("preserve");
        QTest::newRow("deleted") << false;
        QTest::newRow("kept") << true;
    }
    void preservedTemporaryFiles() {
        QFETCH(bool, preserve);
        auto reset = qScopeGuard([] { PreserveTempFiles = false; });
        PreserveTempFiles = preserve;
        WebFixture web;
        QVERIFY2(web.Start(), "the FTP test server did not start");
        clsZNTWebOutput* output = web.OpenOnePage();
        QVERIFY(output);
        web.SetCurrent("Song");
        web.Run();
        QCOMPARE(output->Status(), 4);
        const QStringList kept = QDir(TolvaneHome::tempDir()).entryList(QDir::Files);
        QCOMPARE(kept.size(), preserve ? 1 : 0);
        QCOMPARE(web.Log().contains("Deleting the Temp File"), !preserve);
    }

    void noTemplateFiles() {
        FileOutputFixture fx;
        FileOutputFixture::WriteTemplateOutput("Web", {}, "1", "0");
        clsZNTWebOutput* output = fx.OpenWeb();
        QVERIFY(output);
        QCOMPARE(output->GetInformationString(), QString("No files to update"));
        // Checked before the connection: no server is needed to tell.
        QVERIFY(!QCoro::waitFor(output->UpdateOutput(*fx.service)));
        QCOMPARE(output->Status(), 6);
        QVERIFY(QCoro::waitFor(output->FinishOutput(*fx.service)));
    }

    void statusWords_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<qint32>("colour");
        const qint32 W = StatusColorWindow;
        const qint32 R = StatusColorRed;
        QTest::newRow("0") << 0 << "Off" << StatusColorYellow;
        QTest::newRow("3") << 3 << "Logging on" << W;
        QTest::newRow("4") << 4 << "OK" << W;
        QTest::newRow("7") << 7 << "Dest. File Prob." << R;
        QTest::newRow("8") << 8 << "FTP Problem" << R;
        QTest::newRow("9") << 9 << "Unknown" << R;
        QTest::newRow("negative") << -1 << "Unknown" << R;
    }
    void statusWords() {
        QFETCH(int, status);
        QFETCH(QString, word);
        QFETCH(qint32, colour);
        clsZNTWebOutput output;
        output.SetStatus(status);
        qint32 shown = 0;
        QCOMPARE(output.GetStatusString(shown), word);
        QCOMPARE(shown, colour);
        QCOMPARE(output.GetShortTypeDescription(), QString("WEB"));
    }

    void informationString() {
        clsZNTWebOutput output;
        output.AddUpdateFile(std::make_shared<clsFileParameters>());
        QCOMPARE(output.GetInformationString(), QString("Update 1 file"));
        output.AddUpdateFile(std::make_shared<clsFileParameters>());
        QCOMPARE(output.GetInformationString(), QString("Update 2 files"));
    }

    void settingsStoredAndRead() {
        FileOutputFixture fx;
        FileOutputFixture::WriteTemplateOutput("Web", {{"/srv/t1.htm", "pages/one.htm"}}, "1", "0");
        clsZNTWebOutput* output = fx.OpenWeb();
        QVERIFY(output);
        QCOMPARE(output->Status(), 4);
        output->FTPServerName = "ftp.example.org";
        output->FTPServerPort = 2121;
        output->FTPUsername = "station";
        output->FTPPassword = "Pa55-word";
        output->FTPUseProxy = 1;
        output->FTPProxyName = "proxy.example.org";
        output->FTPProxyPort = 8080;
        output->AlwaysCopyFiles = 1;
        QVERIFY(fx.service->StoreServiceInformation());

        const QString key = "Software\\Tolvane\\ZNT\\Service1\\Web";
        const auto stored = [&](const QString& name) {
            return GetRegistryString(HKEY_LOCAL_MACHINE, key, name, "-");
        };
        QCOMPARE(stored("FTPServerPort1"), QString("2121"));
        QCOMPARE(stored("FTPProxyPort1"), QString("8080"));
        QCOMPARE(stored("Output1.DestinationFileName1"), QString("pages/one.htm"));
        // The password is kept scrambled, never as typed.
        QCOMPARE(stored("FTPPassword1"), ScramblePassword("Pa55-word", true));
        QVERIFY(stored("FTPPassword1") != "Pa55-word");

        clsZNTWebOutput reread;
        reread.GetOutputInformation(1, 1);
        QCOMPARE(reread.FTPServerName, QString("ftp.example.org"));
        QCOMPARE(reread.FTPServerPort, 2121);
        QCOMPARE(reread.FTPUsername, QString("station"));
        QCOMPARE(reread.FTPPassword, QString("Pa55-word"));
        QCOMPARE(reread.FTPUseProxy, 1);
        QCOMPARE(reread.FTPProxyName, QString("proxy.example.org"));
        QCOMPARE(reread.FTPProxyPort, 8080);
        QCOMPARE(reread.CopyAdditionalFiles, 1);
        QCOMPARE(reread.AlwaysCopyFiles, 1);
        QCOMPARE(reread.UpdateFile(1)->DestinationPath, QString("pages/"));
        QCOMPARE(reread.Status(), 4);

        // An empty text is removed; missing values read as their defaults.
        output->FTPPassword.clear();
        QVERIFY(fx.service->StoreServiceInformation());
        QCOMPARE(stored("FTPPassword1"), QString("-"));
        for (const char* name : {"FTPServerPort1", "FTPProxyPort1", "CopyAdditionalFiles1"})
            FileOutputFixture::SetWebValue(name, QString());
        reread.GetOutputInformation(1, 1);
        QCOMPARE(reread.FTPPassword, QString());
        QCOMPARE(reread.FTPServerPort, 21);
        QCOMPARE(reread.FTPProxyPort, 21);
        QCOMPARE(reread.CopyAdditionalFiles, 0);

        clsZNTWebOutput fresh;
        QCOMPARE(fresh.FTPServerPort, 21);
        QCOMPARE(fresh.FTPProxyPort, 21);
        QCOMPARE(fresh.FTPUseProxy, 0);
        QCOMPARE(fresh.CopyAdditionalFiles, 1);
        QCOMPARE(fresh.AlwaysCopyFiles, 0);
        QCOMPARE(fresh.Status(), 0);
        QCOMPARE(fresh.NumberDeleteFiles(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWebOutput)
#include "tst_weboutput.moc"
