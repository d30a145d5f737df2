#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"
#include "FtpTestServer.h"
#include "RevivingPeer.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace e2e;

namespace {

// Items come this far apart, each with its CURRENTITEM_NEAREND this far in:
// closer than the dead encoder's wait for an answer (5 s), so that the
// encoder always has a run in progress.
constexpr int kItemMs = 4000;
constexpr int kNearEndMs = 3000;
// Items sent while the FTP server is silent, at most: the Web output's
// first run gives up on it after its greeting limit (10 s).
constexpr int kSilentItems = 6;
// Items sent once the server answers again, at most, until one is uploaded.
constexpr int kAnsweringItems = 3;
// How long the last of those may take to be uploaded.
constexpr int kUploadMs = 8000;

bool ListenOnShortPort(RevivingPeer& peer) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreeShortPort();
        if (port != 0 && peer.listen(port))
            return true;
    }
    return false;
}

// Keeps the events going until `atMs` on `clock`.
void WatchUntil(const QElapsedTimer& clock, qint64 atMs) {
    WaitUntil([&] { return clock.elapsed() >= atMs; },
              int(qMax<qint64>(0, atMs - clock.elapsed()) + 1000));
}

} // namespace

// A dead peer holds its own output only: a Web output whose FTP server was
// silent in one update tries it again in a later one, and publishes once it
// answers, while a ShoutCast encoder beside it, whose host never answers,
// has a run in progress the whole time.
class FtpAnswersAgainTest : public QObject {
    Q_OBJECT

private slots:
    void webUploadsAgainBesideDeadEncoder() {
        RevivingPeer encoderHost;
        RevivingPeer ftpHost;
        QVERIFY(ListenOnShortPort(encoderHost));
        QVERIFY(ListenOnShortPort(ftpHost));
        Station station;
        FtpTestServer ftp(station.Path("ftproot"), station.Path("ftp.log"));
        QVERIFY(ftp.start());
        const QString page = station.Path("web.tpl");
        QVERIFY(WriteFile(page, "Now: <ZNT_NOW_ITEMNAME>\n"));
        station.Seed([&](clsZNTService& service) {
            service.AddEncoderOutput(
                ShoutCastOutputFor(encoderHost.port(), "source-pw", "<ZNT_NOW_ITEMNAME>"));
            service.AddWebOutput(
                WebOutputFor(ftpHost.port(), ftp.user(), ftp.password(), page, "now.txt"));
        });
        QVERIFY2(station.Start(), qPrintable(station.Error()));
        const auto published = [&] { return ReadFile(ftp.root() + "/now.txt"); };

        QElapsedTimer clock;
        clock.start();
        QStringList report;
        int item = 0;
        QByteArray last;
        // One item and its pre-cue, on the case's beat; false when the
        // controller could not send them.
        const auto play = [&] {
            const qint64 itemAt = qint64(item) * kItemMs;
            WatchUntil(clock, itemAt);
            last = "I" + QByteArray::number(++item);
            report << QString("%1 sent at %2 s")
                          .arg(QString::fromLatin1(last))
                          .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
            if (!station.controller.Send("SET_CURRENT_ITEM ItemName=" + last + " ItemType=7"))
                return false;
            WatchUntil(clock, itemAt + kNearEndMs);
            return station.controller.Send("CURRENTITEM_NEAREND");
        };

        // The Web output waits out the silent server and gives up on it.
        const auto gaveUp = [&] {
            return ftpHost.deadConnections() > 0 && ftpHost.deadConnectionsOpen() == 0;
        };
        while (!gaveUp() && item < kSilentItems)
            QVERIFY(play());
        QVERIFY2(gaveUp(), qPrintable(report.join(", ")));
        ftpHost.revive(ftp.port());
        report
            << QString("server answers from %1 s").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);

        // The next items reach it, though the encoder's run still waits.
        const int silentItems = item;
        const auto newestPublished = [&] { return published().trimmed() == "Now: " + last; };
        while (!newestPublished() && item < silentItems + kAnsweringItems)
            QVERIFY(play());
        const bool uploaded = WaitUntil(newestPublished, kUploadMs);
        report << QString("the server holds \"%1\" at %2 s")
                      .arg(QString::fromLatin1(published().trimmed()))
                      .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
        qInfo("%s", qPrintable(report.join(", ")));
        // The case holds only while the encoder's host held the encoder.
        QVERIFY(encoderHost.deadConnections() > 0);
        QVERIFY2(uploaded, qPrintable(report.join(", ")));
        QVERIFY(station.Stop());
        const QString sanitizer = SanitizerReport(station.znt.Output());
        QVERIFY2(sanitizer.isEmpty(), qPrintable(sanitizer));
    }
};

QTEST_GUILESS_MAIN(FtpAnswersAgainTest)
#include "tst_ftpanswersagain.moc"
