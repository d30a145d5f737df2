#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "FtpTestServer.h"

#include "outputs/FileOutput.h"

#include <QtTest>

using namespace e2e;

namespace {

// Service 1 of a station with one File or Web output that copies the
// pictures its page names beside the page: to a folder outside the
// installation root, or to the folder "pages" of an FTP server. A
// controller sends the items; the test looks at the published folder.
class PictureStation {
public:
    explicit PictureStation(bool web) : m_web(web) { QDir().mkpath(Published()); }

    Station station;
    FtpTestServer ftp{station.Path("ftproot"), station.Path("ftp.log")};
    // The station's pictures, outside the installation root.
    QTemporaryDir pictures;
    QTemporaryDir site;

    // Seeds the output, whose page is one line (the item's name, "|" and the
    // names of its first five pictures), and starts znt with `arguments` and
    // `extra`.
    bool Start(int alwaysCopy, const QStringList& arguments = {},
               const QProcessEnvironment& extra = QProcessEnvironment()) {
        if (!pictures.isValid() || !site.isValid() || (m_web && !ftp.start()) ||
            !QDir().mkpath(Published()))
            return Fail("no folders or no FTP server");
        const QString page = station.Path("page.tpl");
        if (!WriteFile(page, "<ZNT_NOW_ITEMNAME>|<ZNT_NOW_PICTUREFILENAME_1>,"
                             "<ZNT_NOW_PICTUREFILENAME_2>,<ZNT_NOW_PICTUREFILENAME_3>,"
                             "<ZNT_NOW_PICTUREFILENAME_4>,<ZNT_NOW_PICTUREFILENAME_5>\n"))
            return Fail("no template");
        station.Seed([&](clsZNTService& service) {
            if (m_web) {
                auto output =
                    WebOutputFor(ftp.port(), ftp.user(), ftp.password(), page, "pages/index.html");
                output->CopyAdditionalFiles = 1;
                output->AlwaysCopyFiles = qint16(alwaysCopy);
                service.AddWebOutput(output);
            } else {
                auto output = std::dynamic_pointer_cast<clsZNTFileOutput>(
                    FileOutputFor(page, site.filePath("index.html")));
                output->CopyAdditionalFiles = 1;
                output->AlwaysCopyFiles = qint16(alwaysCopy);
                service.AddFileOutput(output);
            }
        });
        return station.Start(arguments, extra) || Fail(station.Error());
    }

    // Where the output puts its page and pictures.
    QString Published() const { return m_web ? ftp.root() + "/pages" : site.path(); }
    QByteArray Held(const QString& name) const { return ReadFile(Published() + "/" + name); }
    // The names in the published folder, sorted with letter case counting.
    QStringList Names() const { return QDir(Published()).entryList(QDir::Files, QDir::Name); }

    // The controller sends the current item with `named` as its pictures;
    // true once the page names the item.
    bool Item(const QByteArray& name, const QStringList& named) {
        QByteArray message = "SET_CURRENT_ITEM ItemName=" + name + " ItemType=7";
        for (int i = 0; i < named.size(); ++i)
            message +=
                " PictureFileName" + QByteArray::number(i + 1) + "=\"" + named[i].toUtf8() + "\"";
        return (station.controller.Send(message) &&
                WaitUntil([&] { return Held("index.html").startsWith(name + "|"); })) ||
               Fail("the page of " + QString::fromLatin1(name) + " did not come");
    }

    // Why the last step failed, with the FTP commands so far.
    QString Error() const {
        return m_error + (m_web ? "\nFTP: " + ftp.commands().join(" | ") : QString());
    }

private:
    bool Fail(const QString& why) {
        m_error = why;
        return false;
    }

    bool m_web;
    QString m_error;
};

} // namespace

// The pictures that the built znt's File and Web outputs put beside their
// page, over several runs: a picture stays while the published page names
// it, whichever folder it came from and even while it is missing here or
// refused, and goes once no longer named, also after an FTP outage or an
// edit of the output; the site's own files stay whatever the output copied
// over them or whatever differs from their names in letter case only.
class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void picturesStayWhileNamedAndSiteFilesStay_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("alwaysCopy");
        QTest::newRow("File, copied when missing") << "File" << 0;
        QTest::newRow("File, always copied") << "File" << 1;
        QTest::newRow("Web, uploaded when missing") << "Web" << 0;
        QTest::newRow("Web, always uploaded") << "Web" << 1;
    }
    void picturesStayWhileNamedAndSiteFilesStay() {
        QFETCH(QString, kind);
        QFETCH(int, alwaysCopy);
        const bool web = kind == "Web";
        PictureStation pictures(web);
        const QString published = pictures.Published();
        const auto path = [&](const QString& name) { return pictures.pictures.filePath(name); };
        for (const QString& album : QStringList{"A", "B"}) {
            QVERIFY(QDir(pictures.pictures.path()).mkdir(album));
            QVERIFY(WriteFile(path(album + "/cover.jpg"), "cover " + album.toLatin1()));
        }
        const QString own = path("own.jpg");
        const QString banner = path("banner.png");
        QVERIFY(WriteFile(own, "own picture"));
        QVERIFY(WriteFile(banner, "our banner"));
        QVERIFY(WriteFile(published + "/banner.png", "site banner"));
        QVERIFY(WriteFile(published + "/logo.jpg", "site logo"));
        QVERIFY2(pictures.Start(alwaysCopy), qPrintable(pictures.Error()));

        // The File output is also given the site's logo itself.
        QStringList named{path("A/cover.jpg"), path("B/cover.jpg"), own, banner};
        if (!web)
            named << published + "/logo.jpg";

        QVERIFY2(pictures.Item("One", named), qPrintable(pictures.Error()));
        QVERIFY(pictures.Held("cover.jpg").startsWith("cover "));
        QCOMPARE(pictures.Held("own.jpg"), QByteArray("own picture"));
        const QByteArray bannerAfter = alwaysCopy ? "our banner" : "site banner";
        QCOMPARE(pictures.Held("banner.png"), bannerAfter);

        // One album's cover only, and a picture whose share is down. The
        // third run, with the same names, shows that the second has ended;
        // its cover is missing too, so that it puts back nothing the second
        // run may have taken.
        named.removeFirst();
        QVERIFY(QFile::remove(own));
        QVERIFY2(pictures.Item("Two", named), qPrintable(pictures.Error()));
        QVERIFY(QFile::remove(path("B/cover.jpg")));
        QVERIFY2(pictures.Item("Three", named), qPrintable(pictures.Error()));
        QVERIFY(pictures.Held("index.html").startsWith("Three|cover.jpg,own.jpg,banner.png,"));
        QVERIFY(pictures.Held("cover.jpg").startsWith("cover "));
        QCOMPARE(pictures.Held("own.jpg"), QByteArray("own picture"));
        QCOMPARE(pictures.Held("banner.png"), bannerAfter);

        // Named no more: the pictures the output placed go, the site's own
        // files stay. (The program's end would cancel a run still going.)
        QVERIFY2(pictures.Item("Four", {}), qPrintable(pictures.Error()));
        const QStringList left{"banner.png", "index.html", "logo.jpg"};
        WaitUntil([&] { return pictures.Names() == left; });
        QVERIFY(pictures.station.Stop());
        QCOMPARE(pictures.Names(), left);
        QCOMPARE(pictures.Held("banner.png"), bannerAfter);
        QCOMPARE(pictures.Held("logo.jpg"), QByteArray("site logo"));
        if (web) {
            const QStringList sent = pictures.ftp.commands();
            // Each picture of the output's own is deleted once, at the end.
            QCOMPARE(sent.filter(QRegularExpression("^RNFR pages/cover\\.jpg$")).size(), 1);
            QCOMPARE(sent.filter(QRegularExpression("^RNFR pages/own\\.jpg$")).size(), 1);
            QCOMPARE(
                sent.filter(QRegularExpression("^(RNFR|DELE) pages/(banner\\.png|logo\\.jpg)$")),
                QStringList());
        }
    }

    // A controller names files that are not the station's pictures: a file
    // of the name of the site's Logo.JPG but for its letter case, that does
    // not exist here, and a picture inside the installation root, which is
    // refused. The site's Logo.JPG stays; the logo.jpg the output placed goes
    // once no longer named; and the picture it placed as keep.jpg stays
    // while the page names keep.jpg, whatever file the name now comes from.
    void foreignNamesLeaveSiteFilesAndTheOutputsOwn_data() {
        picturesStayWhileNamedAndSiteFilesStay_data();
    }
    void foreignNamesLeaveSiteFilesAndTheOutputsOwn() {
        QFETCH(QString, kind);
        QFETCH(int, alwaysCopy);
        const bool web = kind == "Web";
        PictureStation pictures(web);
        const QString logo = pictures.pictures.filePath("logo.jpg");
        const QString keep = pictures.pictures.filePath("keep.jpg");
        const QString keepInRoot = pictures.station.Path("keep.jpg");
        QVERIFY(WriteFile(logo, "our logo"));
        QVERIFY(WriteFile(keep, "our keep"));
        QVERIFY(WriteFile(keepInRoot, "the root's keep"));
        QVERIFY(WriteFile(pictures.Published() + "/Logo.JPG", "site logo"));
        QVERIFY2(pictures.Start(alwaysCopy), qPrintable(pictures.Error()));

        QVERIFY2(pictures.Item("One", {"/nonexistent/Logo.JPG", logo, keep}),
                 qPrintable(pictures.Error()));
        QCOMPARE(pictures.Held("logo.jpg"), QByteArray("our logo"));
        QCOMPARE(pictures.Held("keep.jpg"), QByteArray("our keep"));
        // The third run, with the same names, shows that the second has ended.
        QVERIFY2(pictures.Item("Two", {keepInRoot}), qPrintable(pictures.Error()));
        QVERIFY2(pictures.Item("Three", {keepInRoot}), qPrintable(pictures.Error()));
        QVERIFY(pictures.Held("index.html").startsWith("Three|keep.jpg,"));
        QCOMPARE(pictures.Names(), (QStringList{"Logo.JPG", "index.html", "keep.jpg"}));
        QCOMPARE(pictures.Held("keep.jpg"), QByteArray("our keep"));
        QCOMPARE(pictures.Held("Logo.JPG"), QByteArray("site logo"));

        QVERIFY2(pictures.Item("Four", {}), qPrintable(pictures.Error()));
        const QStringList left{"Logo.JPG", "index.html"};
        WaitUntil([&] { return pictures.Names() == left; });
        QVERIFY(pictures.station.Stop());
        QCOMPARE(pictures.Names(), left);
        QCOMPARE(pictures.Held("Logo.JPG"), QByteArray("site logo"));
        if (web) {
            const QStringList sent = pictures.ftp.commands();
            QCOMPARE(sent.filter(QRegularExpression("^(RNFR|DELE) pages/Logo\\.JPG$")),
                     QStringList());
            QCOMPARE(sent.filter(QRegularExpression("^RNFR pages/logo\\.jpg$")).size(), 1);
            QCOMPARE(sent.filter(QRegularExpression("^RNFR pages/keep\\.jpg$")).size(), 1);
        }
    }

    // The output's pictures stay its own through a run in which the FTP
    // server could not be reached (Web output) and when the user edits the
    // output (OK gives a new output object): named again and then no more,
    // they go.
    void picturesStayTheOutputsOwnThroughAnOutageAndAnEdit_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("File") << "File";
        QTest::newRow("Web") << "Web";
    }
    void picturesStayTheOutputsOwnThroughAnOutageAndAnEdit() {
        QFETCH(QString, kind);
        const bool web = kind == "Web";
        PictureStation pictures(web);
        Gui gui(pictures.station.Path("driver.sock"));
        const QString a = pictures.pictures.filePath("a.jpg");
        const QString b = pictures.pictures.filePath("b.jpg");
        QVERIFY(WriteFile(a, "picture a"));
        QVERIFY(WriteFile(b, "picture b"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(pictures.Start(0, {"/DEBUG"}, extra), qPrintable(pictures.Error()));
        QVERIFY(gui.Connect());
        const auto gone = [&](const QString& name) {
            return WaitUntil([&] { return !pictures.Names().contains(name); });
        };
        const auto logged = [&](const QString& line) {
            return int(pictures.station.installation.ProgramLog("znt").count(line));
        };

        if (web) {
            QVERIFY2(pictures.Item("One", {b}), qPrintable(pictures.Error()));
            QVERIFY(WaitUntil([&] { return pictures.Held("b.jpg") == "picture b"; }));
            // The server goes away for one run, which names no picture.
            const QString refused = "Error connecting to FTP server - ";
            const int refusedBefore = logged(refused);
            pictures.ftp.stop();
            QVERIFY(pictures.station.controller.Send("SET_CURRENT_ITEM ItemName=Two ItemType=7"));
            QVERIFY(WaitUntil([&] { return logged(refused) > refusedBefore; }));
            QVERIFY(pictures.ftp.restart());
            QVERIFY2(pictures.Item("Three", {b}), qPrintable(pictures.Error()));
            QVERIFY2(pictures.Item("Four", {}), qPrintable(pictures.Error()));
            QVERIFY2(gone("b.jpg"), qPrintable(pictures.Error()));
        }

        QVERIFY2(pictures.Item("Five", {a}), qPrintable(pictures.Error()));
        QVERIFY(WaitUntil([&] { return pictures.Held("a.jpg") == "picture a"; }));
        // The output edited, nothing changed, OK.
        const QString dialog = kind + " Output Properties";
        const auto done = [&](const QStringList& words) {
            return WaitUntil([&] { return gui.Ok(words); }, 10000);
        };
        QVERIFY2(done({"select", pictures.station.ServiceName(), web ? "WEB" : "File", "1"}),
                 qPrintable(gui.Error()));
        QVERIFY2(done({"menu", "Edit"}), qPrintable(gui.Error()));
        QVERIFY2(done({"click", dialog, "OK"}), qPrintable(gui.Error()));
        QVERIFY(WaitUntil([&] { return !gui.HasWindow(dialog); }));
        QVERIFY2(pictures.Item("Six", {a}), qPrintable(pictures.Error()));
        QVERIFY2(pictures.Item("Seven", {}), qPrintable(pictures.Error()));
        QVERIFY2(gone("a.jpg"), qPrintable(pictures.Error()));

        QVERIFY(pictures.station.Stop());
        QCOMPARE(pictures.Names(), QStringList{"index.html"});
        if (web)
            QCOMPARE(logged("Error deleting file - pages/b.jpg, tried again in the next run"), 1);
    }
};

QTEST_GUILESS_MAIN(PicturesTest)
#include "tst_pictures.moc"
