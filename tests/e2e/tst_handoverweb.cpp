#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "FtpTestServer.h"

#include <QtTest>

using namespace e2e;

namespace {

// The FTP server takes uploads at about this rate, so that a page's upload
// is still going on when the user acts.
constexpr int kUploadBytesPerSecond = 8000;
// The page's size: its upload takes about five seconds.
constexpr int kPageBytes = 40 * 1024;
// How long the newest page may take to be in place after the action: the
// cut upload's end, a new log-on and a whole upload, with room to spare.
constexpr int kArriveMs = 30000;

// The commands of `ftp` that upload or rename, for a failure's message.
QString Transfers(const FtpTestServer& ftp) {
    return ftp.commands().filter(QRegularExpression("^(STOR|RNFR|RNTO|DELE) ")).join(" | ");
}

// The files in a server folder.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// A Web output in the middle of a slow upload when the user changes the
// service's outputs through znt's own windows: the service settings' OK
// with nothing changed, the Web output's properties OK (its replacement
// takes over the same template files), or the delete of the Web output
// before it (it is restarted under the number it moves to). The server
// ends with the newest item's whole page under the page's own name, and
// none of the output's temporary files is left there.
class HandOverWebTest : public QObject {
    Q_OBJECT

private slots:
    void newestPageWholeAfterTheChange_data() {
        QTest::addColumn<int>("change");
        // Whether the next item comes while the first one's page uploads.
        QTest::addColumn<bool>("nextItemWaiting");
        QTest::newRow("settings OK") << int(OutputChange::SettingsOk) << false;
        QTest::newRow("Edit OK") << int(OutputChange::EditOk) << false;
        QTest::newRow("Web output before it deleted") << int(OutputChange::DeleteBefore) << false;
        QTest::newRow("next item waiting, settings OK") << int(OutputChange::SettingsOk) << true;
        QTest::newRow("next item waiting, Edit OK") << int(OutputChange::EditOk) << true;
        QTest::newRow("next item waiting, Web output before it deleted")
            << int(OutputChange::DeleteBefore) << true;
    }
    void newestPageWholeAfterTheChange() {
        QFETCH(int, change);
        QFETCH(bool, nextItemWaiting);
        Station station;
        FtpTestServer ftp(station.Path("ftproot"), station.Path("ftp.log"));
        ftp.setUploadBytesPerSecond(kUploadBytesPerSecond);
        QVERIFY(ftp.start());
        QVERIFY(QDir(ftp.root()).mkpath("pages"));
        const QByteArray filler = QByteArray("0123456789abcdef").repeated(kPageBytes / 16);
        const QString page = station.Path("page.tpl");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>\n" + filler));
        // A folder that exists: the settings' OK asks about one that does not.
        QVERIFY(QDir().mkpath(station.Path("sendlogs")));
        station.Seed([&](clsZNTService& service) {
            service.LoggingPath = station.Path("sendlogs");
            // The output before it fails at once: nothing listens there.
            if (OutputChange(change) == OutputChange::DeleteBefore)
                service.AddWebOutput(WebOutputFor(FreeShortPort(), ftp.user(), ftp.password(), page,
                                                  "other/index.html"));
            service.AddWebOutput(
                WebOutputFor(ftp.port(), ftp.user(), ftp.password(), page, "pages/index.html"));
        });
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());

        const QString served = ftp.root() + "/pages/index.html";
        QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongA ItemType=7"));
        // The page's upload has begun and part of it has arrived.
        QVERIFY2(WaitUntil([&] {
                     return ftp.commands().contains("STOR pages/index.tmp") &&
                            QFileInfo(ftp.root() + "/pages/index.tmp").size() > 0;
                 }),
                 qPrintable(Transfers(ftp)));
        QByteArray newest = "Now: SongA\n" + filler;
        if (nextItemWaiting) {
            QVERIFY(station.controller.Send("SET_CURRENT_ITEM ItemName=SongB ItemType=7"));
            newest = "Now: SongB\n" + filler;
        }
        QVERIFY2(gui.Change(station.ServiceName(), OutputChange(change), "WEB", "Web"),
                 qPrintable(gui.Error()));
        // The case holds only while the first upload was still going on.
        QVERIFY2(!ftp.commands().contains("RNTO pages/index.html"),
                 "the upload ended before the change: the page is too small");

        const auto settled = [&] {
            return ReadFile(served) == newest &&
                   !FilesIn(ftp.root() + "/pages").contains("index.tmp");
        };
        const bool whole = WaitUntil(settled, kArriveMs);
        const QByteArray got = ReadFile(served);
        QVERIFY2(whole, qPrintable(QString("the served page holds %1 bytes starting \"%2\" (the "
                                           "newest has %3); the folder holds %4; transfers: %5")
                                       .arg(got.size())
                                       .arg(QString::fromLatin1(got.left(16)))
                                       .arg(newest.size())
                                       .arg(FilesIn(ftp.root() + "/pages").join(", "))
                                       .arg(Transfers(ftp))));
        QCOMPARE(FilesIn(ftp.root() + "/pages"), QStringList{"index.html"});
        QVERIFY(station.Stop());
        QCOMPARE(ReadFile(served), newest);
        const QString report = SanitizerReport(station.znt.Output());
        QVERIFY2(report.isEmpty(), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(HandOverWebTest)
#include "tst_handoverweb.moc"
