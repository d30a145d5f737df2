// The tester on a machine whose media back-end is incomplete: GStreamer is
// pointed at an empty plugin folder before anything starts it, as on a
// fresh machine without GStreamer's plugins. The window opens and says what
// is missing instead of failing inside the player.
#include "VidascopeTestHome.h"
#include "vidascope/MediaBackend.h"
#include "vidascope/MediaPlayerControl.h"
#include "vidascope/frmTester.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class IncompleteBackendTest : public QObject {
    Q_OBJECT

private slots:
    void problemNamesTheMissingElements() {
        const QString problem = MediaBackend::Problem();
        QVERIFY2(problem.contains(QStringLiteral("incomplete")), qPrintable(problem));
        for (const char* element : {"videoconvert", "decodebin", "autoaudiosink"})
            QVERIFY2(problem.contains(QLatin1String(element)), element);
        QVERIFY(problem.contains(QStringLiteral("gstreamer1.0-plugins-base")));
    }

    void otherBackendIsNotLookedAt() {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        const QString problem = MediaBackend::Problem();
        qunsetenv("QT_MEDIA_BACKEND");
        QCOMPARE(problem, QString());
    }

    void windowShowsTheProblemAndGoesOn() {
        VidascopeTestHome home;
        frmTester window;
        QVERIFY(!window.Player().IsAvailable());
        QVERIFY(!window.Player().Player());
        QCOMPARE(window.MediaPlayer1, nullptr);
        QVERIFY(window.lblBackendProblem);
        QCOMPARE(window.lblBackendProblem->text(), window.Player().BackendProblem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.lblBackendProblem->isVisible());

        // Go still keeps the URL, and opening plays nothing.
        window.Load(home.Path() + QStringLiteral("/clip.wav"));
        QCOMPARE(window.History().Entries().value(0), home.Path() + QStringLiteral("/clip.wav"));
        QCOMPARE(window.Player().CodecCount(), 0);
    }

    void listOfMissingElements() {
        const QStringList needed = MediaBackend::NeededElements();
        QCOMPARE(MediaBackend::MissingElements([](const QString&) { return true; }), QStringList());
        QCOMPARE(MediaBackend::MissingElements([](const QString&) { return false; }), needed);
        QCOMPARE(MediaBackend::MissingElements(
                     [](const QString& element) { return element != QLatin1String("queue"); }),
                 QStringList{"queue"});
    }
};

int main(int argc, char* argv[]) {
    // GStreamer reads these when it starts: no plugins, and a registry of
    // this run's own so that the machine's cached one is not used.
    QTemporaryDir gstreamer;
    if (!gstreamer.isValid() || !QDir(gstreamer.path()).mkdir(QStringLiteral("plugins")))
        return 1;
    qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", QFile::encodeName(gstreamer.filePath("plugins")));
    qputenv("GST_PLUGIN_PATH_1_0", QFile::encodeName(gstreamer.filePath("plugins")));
    qputenv("GST_REGISTRY_1_0", QFile::encodeName(gstreamer.filePath("registry.bin")));
    qunsetenv("QT_MEDIA_BACKEND");
    QApplication app(argc, argv);
    IncompleteBackendTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_incompletebackend.moc"
