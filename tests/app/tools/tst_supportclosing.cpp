// The program closing while a support file is being uploaded: the job ends
// at once and quietly, and the support-file window lets itself be closed.
// Closing cancels every wait for the rest of the process, hence a test
// program of its own.
#include "SupportFixture.h"

#include "platform/Wait.h"

#include <QCoroTask>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestSupportClosing : public QObject {
    Q_OBJECT

private slots:
    void closingEndsTheUpload();
    void noJobStartsWhileClosing();
};

void TestSupportClosing::closingEndsTheUpload() {
    SupportFixture fixture;
    QTcpServer silent;
    QVERIFY(UseSilentService(silent));
    auto window = fixture.window();
    window->show();
    QString made;
    connect(window->SupportFileGenerator1, &SupportFileGenerator::CreateFinished,
            [&](const QString& path) { made = path; });
    int progressEvents = 0;
    connect(window->SupportFileGenerator1, &SupportFileGenerator::UploadProgress,
            [&](float, bool&) { ++progressEvents; });

    QCoro::Task<> job = window->MakeFile();
    QTRY_VERIFY(progressEvents > 0 && silent.hasPendingConnections());
    QTcpSocket* peer = silent.nextPendingConnection();
    QVERIFY(window->MakingFile());

    // As the main window does on SIGTERM or a confirmed Exit: every wait is
    // cancelled, then the open windows are closed.
    CancelAllWaits();
    QVERIFY(window->close());

    QVERIFY(job.isReady());
    QVERIFY(!window->MakingFile());
    QVERIFY(!window->isVisible());
    // No error box, no "cannot close" box, no save.
    QCOMPARE(fixture.prompter.texts(), QStringList{kUploadQuestion});
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!QFile::exists(made));
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
}

// Make File pressed once closing has begun makes nothing and asks nothing.
void TestSupportClosing::noJobStartsWhileClosing() {
    CancelAllWaits();
    SupportFixture fixture;
    auto window = fixture.window();
    QCoro::waitFor(window->MakeFile());
    QVERIFY(fixture.prompter.texts().isEmpty());
    QCOMPARE(fixture.saveAsked, 0);
    QVERIFY(!window->MakingFile());
    QVERIFY(window->cmdMakeFile->isEnabled());
}

QTEST_MAIN(TestSupportClosing)
#include "tst_supportclosing.moc"
