#include "platform/Wait.h"
#include "platform/ftp/FtpSession.h"

#include "FtpTestRoot.h"
#include "LoopGapMeter.h"
#include "ScriptedPeer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>

#include <QCoroTask>

// The program closing (CancelAllWaits) cannot be undone within a process, so
// these cases have an executable of their own.

namespace {

const QString kClosing = QStringLiteral("the FTP transfer ended: the program is closing");

QCoro::Task<bool> Succeeded(QCoro::Task<FtpSession::UploadResult> upload) {
    co_return co_await std::move(upload) == FtpSession::UploadResult::Done;
}

} // namespace

class TestFtpSessionClosing : public QObject {
    Q_OBJECT

private slots:
    void everyWaitEndsAtOnceWithoutQuit();
};

// Sessions waiting on silent servers at the greeting, at a command and at an
// upload, and one idle between calls: when the program closes, every wait
// ends within moments with the closing as its cause (no time limit, no
// QUIT), the idle session closes without QUIT, and no new log-on is tried.
void TestFtpSessionClosing::everyWaitEndsAtOnceWithoutQuit() {
    FtpTestRoot fixture;
    QVERIFY2(fixture.server.start(), "the FTP test server did not start");
    const QList<QByteArray> logOn{"331 password please", "230 logged on", "257 \"/\""};
    ScriptedPeer neverGreets;
    ScriptedPeer silentAtCommand("220 ready", logOn);
    ScriptedPeer silentAtUpload("220 ready", logOn);
    for (ScriptedPeer* peer : {&neverGreets, &silentAtCommand, &silentAtUpload})
        QVERIFY(peer->start());
    const auto settingsFor = [&](quint16 port) {
        FtpSessionSettings settings = fixture.sessionSettings(15);
        settings.port = port;
        return settings;
    };
    FtpSession greeting;
    FtpSession command;
    FtpSession upload;
    FtpSession idle;
    QVERIFY(QCoro::waitFor(command.Open(settingsFor(silentAtCommand.port()))));
    QVERIFY(QCoro::waitFor(upload.Open(settingsFor(silentAtUpload.port()))));
    QVERIFY(QCoro::waitFor(idle.Open(fixture.sessionSettings(15))));
    const int serverSessions = fixture.server.sessionsOpened();

    QByteArray data(5000, 'x');
    QBuffer source(&data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCoro::Task<bool> waits[] = {
        greeting.Open(settingsFor(neverGreets.port())),
        command.Exists(QStringLiteral("index.htm")),
        Succeeded(upload.Upload(QStringLiteral("page.tmp"), source, data.size())),
    };
    QTest::qWait(500);
    for (const QCoro::Task<bool>& wait : waits)
        QVERIFY(!wait.isReady());

    LoopGapMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    CancelAllWaits();
    for (QCoro::Task<bool>& wait : waits)
        QVERIFY(!QCoro::waitFor(wait));
    QVERIFY2(clock.elapsed() < 1000, "a wait went on after the program began closing");
    for (FtpSession* session : {&greeting, &command, &upload}) {
        QCOMPARE(session->LastResponse(), kClosing);
        QVERIFY(!session->IsOpen());
        QVERIFY(!session->TimedOut());
    }

    QCoro::waitFor(idle.Close());
    QVERIFY(!idle.IsOpen());
    QVERIFY(!QCoro::waitFor(idle.Open(fixture.sessionSettings(15))));
    QCOMPARE(idle.LastResponse(), kClosing);
    QVERIFY2(meter.stopAndReport("closing") < 1000, "the event loop was held while closing");

    QTest::qWait(200);
    QCOMPARE(fixture.server.sessionsOpened(), serverSessions);
    QVERIFY(!fixture.server.commands().contains(QStringLiteral("QUIT")));
    for (ScriptedPeer* peer : {&neverGreets, &silentAtCommand, &silentAtUpload})
        QVERIFY(!peer->received().contains("QUIT"));
}

QTEST_GUILESS_MAIN(TestFtpSessionClosing)
#include "tst_ftpsessionclosing.moc"
