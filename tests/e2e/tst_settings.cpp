#include "E2eGui.h"
#include "E2eHarness.h"

#include "outputs/DABOutput.h"
#include "outputs/EncoderBackend.h"
#include "outputs/EncoderOutput.h"
#include "outputs/FileParameters.h"
#include "outputs/HTTPOutput.h"
#include "outputs/SerialOutput.h"
#include "outputs/WebOutput.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

using namespace e2e;

// The settings database as the built programs meet it. znt, quit the
// orderly way, keeps every stored setting: one output of each kind stored,
// two runs, the settings database equal after each (no peer answers: only
// loading and storing are looked at). And each program that cannot use the
// database tells so and ends by itself.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // A named pipe or a folder where the database belongs: each program
    // shows its box, and after OK ends with its status for a failed start,
    // neither killed by a signal nor with a sanitizer's report.
    void programEndsWhenTheDatabaseIsNoFile_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fifo"); // else a folder
        const QList<std::pair<const char*, int>> programs = {
            {"znt", 0}, {"lumacast", 1}, {"vidascope", 1}};
        for (const auto& [program, status] : programs) {
            QTest::addRow("%s, named pipe", program) << program << status << true;
            QTest::addRow("%s, folder", program) << program << status << false;
        }
    }
    void programEndsWhenTheDatabaseIsNoFile() {
        QFETCH(QString, program);
        QFETCH(int, status);
        QFETCH(bool, fifo);
        Installation installation;
        const QString database = installation.Path("settings.db");
        QVERIFY(fifo ? ::mkfifo(QFile::encodeName(database).constData(), 0600) == 0
                     : QDir().mkpath(database));
        const QString path = program == "znt"        ? ZntPath()
                             : program == "lumacast" ? LumacastPath()
                                                     : VidascopePath();
        Gui gui(installation.Path("driver.sock"));
        QProcessEnvironment environment = installation.Environment();
        gui.AddTo(environment);
        const QString outputFile = installation.Path(program + ".out");
        Program running;
        QVERIFY(running.Start(path, {}, environment, outputFile));
        QVERIFY2(gui.Connect(), "the GUI driver does not answer");

        const QString box = gui.Answer("OK");
        QVERIFY2(box.contains("cannot be used: it is not a regular file."),
                 qPrintable(gui.Error()));
        running.WaitForEnd();
        const QString output = QString::fromLocal8Bit(ReadFile(outputFile));
        QVERIFY2(running.EndedByItself(), qPrintable(output));
        QVERIFY2(SanitizerReport(output).isEmpty(), qPrintable(SanitizerReport(output)));
        QCOMPARE(running.ExitCode(), status);
        // What stands there is left as it was.
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(database).constData(), &info) == 0);
        QVERIFY(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    }

    void settingsSurviveTwoRuns() {
        Station station;
        const quint16 nobody = 9; // discard: nothing answers there
        station.installation.SeedSerialPort(4, station.Path("no-such-tty"));
        station.Seed([&](clsZNTService& service) {
            service.NoPictureFileName = "none.png";
            service.TravelFlagActivateString = "TRAVEL";
            service.SetOutputUpdateInterval(OutputTypeHTTP, 300);

            service.AddFileOutput(FileOutputFor(station.Path("page.tpl"), station.Path("now.htm")));

            auto web = std::make_shared<clsZNTWebOutput>();
            web->FTPServerName = "127.0.0.1";
            web->FTPServerPort = nobody;
            web->FTPUsername = "station";
            web->FTPPassword = "ftp-secret";
            web->CopyAdditionalFiles = 0;
            auto file = std::make_shared<clsFileParameters>();
            file->SetSourceFileName(station.Path("page.tpl"));
            file->SetDestinationFileName("pages/now.htm");
            file->RefreshTagSeconds = 30;
            web->AddUpdateFile(file);
            service.AddWebOutput(web);

            auto http = std::make_shared<clsZNTHTTPOutput>();
            http->ServerName = "127.0.0.1";
            http->ServerPort = nobody;
            http->bAuthentication = true;
            http->mstrUsername = "station";
            http->mstrPassword = "http-secret";
            http->URL = "/np";
            service.AddHTTPOutput(http);

            auto serial = std::make_shared<clsZNTSerialOutput>();
            serial->CommPort = 4;
            serial->Settings = "19200,n,8,1";
            serial->SimpleTextFormat = "NP=<ZNT_NOW_ITEMNAME>";
            service.AddSerialOutput(serial);

            auto encoder = std::make_shared<clsZNTEncoderOutput>();
            encoder->EncoderType = EncoderKindShoutCast;
            encoder->SHOUTCastServerName = "127.0.0.1";
            encoder->SHOUTCastServerPort = nobody;
            encoder->SHOUTCastServerPassword = "source-secret";
            service.AddEncoderOutput(encoder);

            auto dab = std::make_shared<clsZNTDABOutput>();
            dab->ServerName = "127.0.0.1";
            dab->ServerPort = nobody;
            dab->ServiceName = "RadioDAB";
            dab->ServicePassword = "dab-secret";
            dab->MaxNumberChars = 64;
            service.AddDABOutput(dab);
        });
        for (int run = 1; run <= 2; ++run) {
            QVERIFY2(station.Start(), qPrintable(station.Error()));
            // Read once znt runs: a start on another control number (its port
            // was taken) stores that number first.
            const QString seeded = station.installation.ZntSettings();
            for (const char* kind :
                 {"\\Web]", "\\HTTPRequest]", "\\Serial]", "\\Encoder]", "\\File]", "\\DAB]"})
                QVERIFY2(seeded.contains(kind), kind);
            QVERIFY2(station.Stop(), qPrintable(station.znt.Output()));
            QCOMPARE(station.installation.ZntSettings(), seeded);
            QVERIFY(!station.installation.ProgramLog("znt").contains("No output class"));
        }
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
