#include "E2eGui.h"
#include "E2eHarness.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace e2e;

namespace {

enum Ending { Sigterm, ExitMenu };

const QString kWindow = QStringLiteral("Create Tolvane Support File");
const QString kSupportKey = QStringLiteral("SOFTWARE\\Tolvane\\ZNT\\Support");
// The bound on the end, far below the upload's own stall limit of a minute.
constexpr int kEndMs = 15000;

// The message boxes and file dialogs among the driver's list of windows.
QStringList Boxes(const QString& windowsReply) {
    QStringList boxes;
    for (const QString& window : windowsReply.mid(3).split('|')) {
        if (window.startsWith("QMessageBox:") || window.startsWith("QFileDialog:"))
            boxes << window;
    }
    return boxes;
}

} // namespace

// The program asked to end while its support-file window uploads to a
// service that takes the upload and never answers: it ends at once with
// status 0, and no box comes up meanwhile (no upload error, no save dialog,
// no "cannot close this window").
class SupportUploadTest : public QObject {
    Q_OBJECT

private slots:
    void endDuringUpload_data() {
        QTest::addColumn<int>("ending");
        QTest::newRow("SIGTERM") << int(Sigterm);
        QTest::newRow("Exit") << int(ExitMenu);
    }
    void endDuringUpload() {
        QFETCH(int, ending);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Station station;
        station.Seed([](clsZNTService&) {});
        station.installation.SeedString(
            kSupportKey, "UploadAddress",
            QString("http://127.0.0.1:%1/upload").arg(silent.serverPort()));
        station.installation.SeedString(kSupportKey, "SenderName", "Ann Presenter");
        station.installation.SeedString(kSupportKey, "SenderEmail", "ann@radio.example");
        station.installation.SeedString(kSupportKey, "CustomerName", "Radio North");
        Gui gui(station.Path("driver.sock"));
        QProcessEnvironment extra;
        gui.AddTo(extra);
        QVERIFY2(station.Start({"/DEBUG"}, extra), qPrintable(station.Error()));
        QVERIFY(gui.Connect());

        // A job: made, and its upload asked for.
        QVERIFY2(gui.Ok({"menu", kWindow}), qPrintable(gui.Error()));
        QVERIFY2(WaitUntil(
                     [&] {
                         return gui.Ok(
                             {"set", kWindow, "Reason for sending Support File:", "E2E upload"});
                     },
                     10000),
                 qPrintable(gui.Error()));
        QVERIFY2(gui.Ok({"set", kWindow, "Tolvane Support ID:", "00421"}), qPrintable(gui.Error()));
        QVERIFY2(gui.Ok({"click", kWindow, "Make File"}), qPrintable(gui.Error()));
        const QString question = gui.Answer("Yes");
        QVERIFY2(question.startsWith("Do you want to automatically upload"),
                 qPrintable(gui.Error()));
        // "Sending...": the service holds the upload's connection and has
        // its request.
        QVERIFY(WaitUntil([&] { return silent.hasPendingConnections(); }));
        QTcpSocket* upload = silent.nextPendingConnection();
        QVERIFY(WaitUntil([&] { return upload->bytesAvailable() > 0; }));

        if (Ending(ending) == ExitMenu) {
            QVERIFY2(gui.Ok({"menu", "Exit"}), qPrintable(gui.Error()));
            QVERIFY2(gui.Answer("Yes").startsWith("Are you sure you want to quit"),
                     qPrintable(gui.Error()));
        } else {
            station.znt.Process().Terminate();
        }
        // Watched until it has ended: no box may come up meanwhile.
        QElapsedTimer asked;
        asked.start();
        QStringList boxes;
        const bool ended = WaitUntil(
            [&] {
                if (!station.znt.Process().IsRunning())
                    return true;
                boxes << Boxes(gui.Do({"windows"}));
                return !boxes.isEmpty();
            },
            kEndMs);
        QVERIFY2(boxes.isEmpty(), qPrintable("boxes during the end: " + boxes.join(", ")));
        QVERIFY2(ended && !station.znt.Process().IsRunning(),
                 qPrintable("still running: " + station.znt.Output()));
        qInfo("ended %lld ms after it was asked to", asked.elapsed());
        QVERIFY2(station.znt.Process().WaitForEnd(), qPrintable(station.znt.Output()));
        QVERIFY2(SanitizerReport(station.znt.Output()).isEmpty(),
                 qPrintable(SanitizerReport(station.znt.Output())));
    }
};

QTEST_GUILESS_MAIN(SupportUploadTest)
#include "tst_supportupload.moc"
