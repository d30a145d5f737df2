#include "core/AppInfo.h"
#include "core/PreviousInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

// The previous-copy check over a real local socket.
class PreviousInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppInfo::FileName = QStringLiteral("znt-test-%1").arg(QCoreApplication::applicationPid());
    }

    // A copy that is already running is asked to show itself.
    void runningCopyIsAsked() {
        AppInfo::FileName += QStringLiteral("-a");
        QLocalServer runningCopy;
        QVERIFY(runningCopy.listen(PreviousInstance::serverName()));
        QByteArray received;
        connect(&runningCopy, &QLocalServer::newConnection, this, [&] {
            QLocalSocket* socket = runningCopy.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, this,
                    [&received, socket] { received += socket->readAll(); });
        });
        QVERIFY(ActivatePreviousInstance());
        QVERIFY(QTest::qWaitFor([&] { return received == "SHOW\n"; }, 5000));
    }

    // The first copy listens, and a later copy's request reaches it.
    void firstCopyListens() {
        AppInfo::FileName += QStringLiteral("-b");
        PreviousInstance& self = PreviousInstance::instance();
        QSignalSpy shown(&self, &PreviousInstance::showRequested);
        QVERIFY(!self.activatePrevious());

        QLocalSocket laterCopy;
        laterCopy.connectToServer(PreviousInstance::serverName());
        QVERIFY(laterCopy.waitForConnected(5000));
        laterCopy.write("SHOW\n");
        QVERIFY(QTest::qWaitFor([&] { return shown.count() == 1; }, 5000));
        self.release();
    }
};

QTEST_GUILESS_MAIN(PreviousInstanceTest)
#include "tst_previousinstance.moc"
