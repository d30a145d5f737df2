#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "FtpTestServer.h"

#include "outputs/FileOutput.h"

#include <QtTest>

using namespace e2e;

// The pictures that the built znt's File and Web outputs put beside their
// page, over several runs: a picture stays while the published page names
// it, whichever folder it came from and even while it is missing here, and
// the site's own files stay whatever the output copied over them.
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
        Station station;
        FtpTestServer ftp(station.Path("ftproot"), station.Path("ftp.log"));
        if (web)
            QVERIFY(ftp.start());
        // The station's pictures and the published folder lie outside the
        // installation root, as a station's do.
        QTemporaryDir pictures;
        QTemporaryDir site;
        QVERIFY(pictures.isValid() && site.isValid());
        const QString published = web ? ftp.root() + "/pages" : site.path();
        QVERIFY(QDir().mkpath(published));
        for (const QString& album : QStringList{"A", "B"}) {
            QVERIFY(QDir(pictures.path()).mkdir(album));
            QVERIFY(
                WriteFile(pictures.filePath(album + "/cover.jpg"), "cover " + album.toLatin1()));
        }
        const QString own = pictures.filePath("own.jpg");
        const QString banner = pictures.filePath("banner.png");
        QVERIFY(WriteFile(own, "own picture"));
        QVERIFY(WriteFile(banner, "our banner"));
        QVERIFY(WriteFile(published + "/banner.png", "site banner"));
        QVERIFY(WriteFile(published + "/logo.jpg", "site logo"));

        const QString page = station.Path("page.tpl");
        QVERIFY(WriteFile(page, "<ZNT_NOW_ITEMNAME>|<ZNT_NOW_PICTUREFILENAME_1>,"
                                "<ZNT_NOW_PICTUREFILENAME_2>,<ZNT_NOW_PICTUREFILENAME_3>,"
                                "<ZNT_NOW_PICTUREFILENAME_4>,<ZNT_NOW_PICTUREFILENAME_5>\n"));
        station.Seed([&](clsZNTService& service) {
            if (web) {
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
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        const QString served = published + "/index.html";
        const auto item = [&](const QByteArray& name, const QStringList& named) {
            QByteArray message = "SET_CURRENT_ITEM ItemName=" + name + " ItemType=7";
            for (int i = 0; i < named.size(); ++i)
                message += " PictureFileName" + QByteArray::number(i + 1) + "=\"" +
                           named[i].toUtf8() + "\"";
            return station.controller.Send(message) &&
                   WaitUntil([&] { return ReadFile(served).startsWith(name + "|"); });
        };
        const auto held = [&](const QString& name) { return ReadFile(published + "/" + name); };
        const auto commands = [&] { return web ? ftp.commands().join(" | ") : QString(); };
        // The File output is also given the site's logo itself.
        QStringList named{pictures.filePath("A/cover.jpg"), pictures.filePath("B/cover.jpg"), own,
                          banner};
        if (!web)
            named << published + "/logo.jpg";

        QVERIFY2(item("One", named), qPrintable(commands()));
        QVERIFY(held("cover.jpg").startsWith("cover "));
        QCOMPARE(held("own.jpg"), QByteArray("own picture"));
        const QByteArray bannerAfter = alwaysCopy ? "our banner" : "site banner";
        QCOMPARE(held("banner.png"), bannerAfter);

        // One album's cover only, and a picture whose share is down. The
        // third run, with the same names, shows that the second has ended;
        // its cover is missing too, so that it puts back nothing the second
        // run may have taken.
        named.removeFirst();
        QVERIFY(QFile::remove(own));
        QVERIFY2(item("Two", named), qPrintable(commands()));
        QVERIFY(QFile::remove(pictures.filePath("B/cover.jpg")));
        QVERIFY2(item("Three", named), qPrintable(commands()));
        QVERIFY(ReadFile(served).startsWith("Three|cover.jpg,own.jpg,banner.png,"));
        QVERIFY(held("cover.jpg").startsWith("cover "));
        QCOMPARE(held("own.jpg"), QByteArray("own picture"));
        QCOMPARE(held("banner.png"), bannerAfter);

        // Named no more: the pictures the output placed go, the site's own
        // files stay. (The program's end would cancel a run still going.)
        QVERIFY2(item("Four", {}), qPrintable(commands()));
        const QStringList left{"banner.png", "index.html", "logo.jpg"};
        WaitUntil([&] { return QDir(published).entryList(QDir::Files) == left; });
        QVERIFY(station.Stop());
        QCOMPARE(QDir(published).entryList(QDir::Files), left);
        QCOMPARE(held("banner.png"), bannerAfter);
        QCOMPARE(held("logo.jpg"), QByteArray("site logo"));
        if (web) {
            const QStringList sent = ftp.commands();
            // Each picture of the output's own is deleted once, at the end.
            QCOMPARE(sent.filter(QRegularExpression("^RNFR pages/cover\\.jpg$")).size(), 1);
            QCOMPARE(sent.filter(QRegularExpression("^RNFR pages/own\\.jpg$")).size(), 1);
            QCOMPARE(
                sent.filter(QRegularExpression("^(RNFR|DELE) pages/(banner\\.png|logo\\.jpg)$")),
                QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(PicturesTest)
#include "tst_pictures.moc"
