#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "FtpTestServer.h"

#include <QtTest>

using namespace e2e;

// A Web output of the built znt against a real FTP server: the page is
// uploaded under another name and renamed into place, so whoever reads the
// served page sees the old one or the new one, never part of one.
class WebTest : public QObject {
    Q_OBJECT

    // A Web output publishing `page` as pages/index.html with the item's
    // first three pictures, to the FTP server.
    static void SeedWebOutput(Station& station, const FtpTestServer& ftp, const QString& page) {
        station.Seed([&](clsZNTService& service) {
            auto web =
                WebOutputFor(ftp.port(), ftp.user(), ftp.password(), page, "pages/index.html");
            web->CopyAdditionalFiles = 1;
            web->AlwaysCopyFiles = 0;
            service.AddWebOutput(web);
        });
    }

private slots:
    void pageAppearsByRename() {
        Station station;
        FtpTestServer ftp(station.Path("ftproot"), station.Path("ftp.log"));
        QVERIFY(ftp.start());
        // Large enough that a page written in place would be seen growing.
        const QByteArray filler = QByteArray("0123456789abcdef").repeated(16 * 1024);
        const QString page = station.Path("page.tpl");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>\n" + filler));
        station.Seed([&](clsZNTService& service) {
            service.AddWebOutput(
                WebOutputFor(ftp.port(), ftp.user(), ftp.password(), page, "now.txt"));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        const QString served = ftp.root() + "/now.txt";
        const QByteArray first = "Now: First\n" + filler;
        const QByteArray second = "Now: Second\n" + filler;
        QStringList partial;
        // Every look at the served page finds nothing or a whole page.
        const auto watch = [&](const QByteArray& expected) {
            return WaitUntil([&] {
                const QByteArray now = ReadFile(served);
                if (now != "<missing>" && now != first && now != second)
                    partial << QString("%1 bytes").arg(now.size());
                return now == expected;
            });
        };
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=First ItemType=7"));
        QVERIFY2(watch(first), qPrintable(ftp.commands().join(" | ")));
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=Second ItemType=7"));
        QVERIFY2(watch(second), qPrintable(ftp.commands().join(" | ")));
        QVERIFY2(partial.isEmpty(), qPrintable(partial.join(", ")));

        // Stored under another name, then renamed to the page's name.
        const QStringList commands = ftp.commands();
        QVERIFY2(!commands.filter(QRegularExpression("^STOR .*now\\.txt$")).size(),
                 qPrintable(commands.join(" | ")));
        QCOMPARE(commands.filter(QRegularExpression("^RNTO .*now\\.txt$")).size(), 2);
        QVERIFY(station.Stop());
    }

    // The site's own files in the server folder stay whatever a controller
    // names: pictures already there, files that do not exist here, the page
    // itself. Only a picture the output uploaded goes once no longer named.
    void foreignFilesAndThePageStayOnTheServer() {
        Station station;
        FtpTestServer ftp(station.Path("ftproot"), station.Path("ftp.log"));
        QVERIFY(ftp.start());
        const QString page = station.Path("page.tpl");
        QVERIFY(WriteFile(page, "<ZNT_NOW_ITEMNAME>|<ZNT_NOW_PICTUREFILENAME_1>,"
                                "<ZNT_NOW_PICTUREFILENAME_2>,<ZNT_NOW_PICTUREFILENAME_3>\n"));
        // The station's pictures, outside the installation root.
        QTemporaryDir pictures;
        const QString logo = pictures.filePath("logo.jpg");
        const QString own = pictures.filePath("own.jpg");
        QVERIFY(WriteFile(logo, "station logo"));
        QVERIFY(WriteFile(own, "own picture"));
        QVERIFY(QDir(ftp.root()).mkpath("pages"));
        QVERIFY(WriteFile(ftp.root() + "/pages/logo.jpg", "site logo"));
        QVERIFY(WriteFile(ftp.root() + "/pages/banner.png", "site banner"));
        SeedWebOutput(station, ftp, page);
        QVERIFY2(station.Start(), qPrintable(station.Error()));

        const QString served = ftp.root() + "/pages/index.html";
        const auto published = [&](const QByteArray& item) {
            return WaitUntil([&] { return ReadFile(served).startsWith(item + "|"); });
        };
        const auto item = [&](const QByteArray& name, const QStringList& pictures) {
            QByteArray message = "SET_CURRENT_ITEM ItemName=" + name + " ItemType=7";
            for (int i = 0; i < pictures.size(); ++i)
                message += " PictureFileName" + QByteArray::number(i + 1) + "=\"" +
                           pictures[i].toUtf8() + "\"";
            return station.controller.Send(message);
        };
        QVERIFY(item("One", {own}));
        QVERIFY2(published("One"), qPrintable(ftp.commands().join(" | ")));
        QCOMPARE(ReadFile(ftp.root() + "/pages/own.jpg"), QByteArray("own picture"));

        // A picture of the station's that has the site logo's name, and two
        // files that do not exist here, named as the page and the banner.
        QVERIFY(item("Two", {logo, "/nonexistent/dir/index.html", "/nonexistent/dir/banner.png"}));
        QVERIFY2(published("Two"), qPrintable(ftp.commands().join(" | ")));
        // The end of that run deleted the picture the output had uploaded.
        QVERIFY2(WaitUntil([&] { return ReadFile(ftp.root() + "/pages/own.jpg") == "<missing>"; }),
                 qPrintable(ftp.commands().join(" | ")));

        // Named no more: the end of this run deletes none of them. The
        // orderly end waits for the run.
        QVERIFY(item("Three", {}));
        QVERIFY2(published("Three"), qPrintable(ftp.commands().join(" | ")));
        QVERIFY(station.Stop());

        QVERIFY(ReadFile(served).startsWith("Three|"));
        QCOMPARE(ReadFile(ftp.root() + "/pages/logo.jpg"), QByteArray("site logo"));
        QCOMPARE(ReadFile(ftp.root() + "/pages/banner.png"), QByteArray("site banner"));
        QCOMPARE(QDir(ftp.root() + "/pages").entryList(QDir::Files),
                 (QStringList{"banner.png", "index.html", "logo.jpg"}));
        const QStringList commands = ftp.commands();
        const QRegularExpression touched(
            "^(STOR|RNFR|DELE) pages/(logo\\.jpg|banner\\.png|index\\.html)");
        QCOMPARE(commands.filter(touched), QStringList());
    }
};

QTEST_GUILESS_MAIN(WebTest)
#include "tst_web.moc"
