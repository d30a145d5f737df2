#include "E2eHarness.h"
#include "FtpTestServer.h"

#include "outputs/FileParameters.h"
#include "outputs/WebOutput.h"

#include <QtTest>

using namespace e2e;

// A Web output of the built znt against a real FTP server: the page is
// uploaded under another name and renamed into place, so whoever reads the
// served page sees the old one or the new one, never part of one.
class WebTest : public QObject {
    Q_OBJECT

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
            auto web = std::make_shared<clsZNTWebOutput>();
            web->FTPServerName = "127.0.0.1";
            web->FTPServerPort = ftp.port();
            web->FTPUsername = ftp.user();
            web->FTPPassword = ftp.password();
            web->CopyAdditionalFiles = 0;
            auto file = std::make_shared<clsFileParameters>();
            file->SetSourceFileName(page);
            file->SetDestinationFileName("now.txt");
            web->AddUpdateFile(file);
            service.AddWebOutput(web);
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
};

QTEST_GUILESS_MAIN(WebTest)
#include "tst_web.moc"
