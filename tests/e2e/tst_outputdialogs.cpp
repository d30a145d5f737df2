#include "E2eGui.h"
#include "E2eHarness.h"
#include "E2eOutputs.h"
#include "E2ePeers.h"

#include <QtTest>

using namespace e2e;

namespace {

// The bound on one look at the program (a window, a published file).
constexpr int kLookMs = 10000;

// Service 1 with a File output publishing the current item, and a Serial
// output on a pseudo-terminal; the built znt runs on it with the GUI driver.
class DialogStation {
public:
    DialogStation() : m_gui(station.Path("driver.sock")) {}

    Station station;

    bool Start() {
        if (!m_pty.Start())
            return Fail("no pseudo-terminal");
        station.installation.SeedSerialPort(3, m_pty.DevicePath());
        if (!WriteFile(station.Path("page.tpl"), "Now: <ZNT_NOW_ITEMNAME>"))
            return Fail("no template");
        station.Seed([&](clsZNTService& service) {
            service.AddFileOutput(
                FileOutputFor(station.Path("page.tpl"), station.Path("published.txt")));
            service.AddSerialOutput(
                SerialOutputFor(3, "NP=<ZNT_NOW_ITEMNAME>", "{0D}{0A}", "TA=1", "TA=0"));
        });
        QProcessEnvironment extra;
        m_gui.AddTo(extra);
        if (!station.Start({"/DEBUG"}, extra))
            return Fail(station.Error());
        return m_gui.Connect() || Fail("the GUI driver does not answer");
    }

    // Runs a GUI command until the driver takes it (a window still coming up).
    bool Do(const QStringList& words) {
        return m_gui.OkWithin(words, kLookMs) || Fail(m_gui.Error());
    }
    bool Gone(const QString& title) {
        return m_gui.GoneWithin(title, kLookMs) || Fail(m_gui.Error());
    }
    bool Answer(const QString& button) {
        return !m_gui.Answer(button).isEmpty() || Fail(m_gui.Error());
    }

    // An item sent by the controller reaches both outputs.
    bool Publishes(const QByteArray& item) {
        m_pty.ReadAvailable();
        if (!station.controller.Send("SET_CURRENT_ITEM ItemName=" + item + " ItemType=7"))
            return Fail("the controller cannot send");
        QByteArray received;
        if (!m_pty.ReadUntil(received, "NP=" + item + "\r\n"))
            return Fail("the Serial output sent " + QString::fromLatin1(received));
        return WaitUntil([&] { return ReadFile(station.Path("published.txt")) == "Now: " + item; },
                         kLookMs) ||
               Fail("the File output published " +
                    QString::fromLatin1(ReadFile(station.Path("published.txt"))));
    }

    // Times the Serial output was stopped, as its log says.
    int SerialStops() const {
        return int(station.installation.ProgramLog("znt").count("Serial.StopOutput"));
    }

    QString Error() const { return m_error; }

private:
    bool Fail(const QString& why) {
        m_error = why + "\nznt said: " + station.znt.Output().right(3000);
        return false;
    }

    SocatPty m_pty{station.installation.Root()};
    Gui m_gui;
    QString m_error;
};

} // namespace

#define CHECK(x) QVERIFY2(x, qPrintable(dialogs.Error()))

// The output properties dialogs of the built znt: their close box gives
// what Cancel gives, so it neither adds, restarts nor stores an output.
class OutputDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Add Output, a kind chosen, then the properties dialog's close box
    // (the File and Web dialogs first open the template-file dialog, which
    // is closed too; one row closes after a refused OK).
    void closeBoxAddsNothing_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subkey");
        QTest::addColumn<int>("stored");
        QTest::newRow("Web") << "Internet (Web/WAP)"
                             << "Web Output Properties"
                             << "Web" << 0;
        QTest::newRow("Encoder") << "Internet Encoder"
                                 << "Encoder Output Properties"
                                 << "Encoder" << 0;
        QTest::newRow("File") << "File Output"
                              << "File Output Properties"
                              << "File" << 1;
        QTest::newRow("DAB") << "Digital Radio"
                             << "DAB Output Properties"
                             << "DAB" << 0;
        QTest::newRow("HTTP") << "HTTP Request"
                              << "HTTP Output Properties"
                              << "HTTPRequest" << 0;
        QTest::newRow("Serial") << "Serial"
                                << "Serial Output Properties"
                                << "Serial" << 1;
        QTest::newRow("HTTP, after a refused OK") << "HTTP Request"
                                                  << "HTTP Output Properties"
                                                  << "HTTPRequest" << 0;
    }
    void closeBoxAddsNothing() {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, subkey);
        QFETCH(int, stored);
        DialogStation dialogs;
        CHECK(dialogs.Start());
        const QString service = dialogs.station.ServiceName();

        CHECK(dialogs.Do({"click", service, "Add Output"}));
        CHECK(dialogs.Do({"choose", "Add Output", entry}));
        CHECK(dialogs.Do({"click", "Add Output", "OK"}));
        if (subkey == "Web" || subkey == "File") {
            CHECK(dialogs.Do({"close", "File Parameters:"}));
            CHECK(dialogs.Gone("File Parameters:"));
        }
        if (QString(QTest::currentDataTag()).contains("refused")) {
            CHECK(dialogs.Do({"set", title, "80", "40000"}));
            CHECK(dialogs.Do({"click", title, "OK"}));
            CHECK(dialogs.Answer("OK"));
        }
        CHECK(dialogs.Do({"close", title}));
        CHECK(dialogs.Gone(title));

        CHECK(dialogs.Publishes("AfterClose"));
        QVERIFY2(dialogs.station.Stop(), qPrintable(dialogs.station.znt.Output()));
        const QString settings = dialogs.station.installation.ZntSettings();
        QVERIFY2(OutputCount(settings, 1, subkey) == stored, qPrintable(settings));
        QVERIFY2(OutputCount(settings, 1, "File") == 1 && OutputCount(settings, 1, "Serial") == 1,
                 qPrintable(settings));
    }

    // Edit, a field changed, then the close box: the output runs on as it
    // was, never stopped, and the change is not stored.
    void closeBoxAfterEditKeepsOutput() {
        DialogStation dialogs;
        CHECK(dialogs.Start());
        CHECK(dialogs.Publishes("BeforeEdit"));
        const int stops = dialogs.SerialStops();

        CHECK(dialogs.Do({"select", dialogs.station.ServiceName(), "Serial", "1"}));
        CHECK(dialogs.Do({"menu", "Edit"}));
        CHECK(dialogs.Do({"set", "Serial Output Properties", "TA=1", "TA=ON"}));
        CHECK(dialogs.Do({"close", "Serial Output Properties"}));
        CHECK(dialogs.Gone("Serial Output Properties"));

        CHECK(dialogs.Publishes("AfterEdit"));
        QCOMPARE(dialogs.SerialStops(), stops);
        QVERIFY2(dialogs.station.Stop(), qPrintable(dialogs.station.znt.Output()));
        const QString serial =
            ServiceSettings(dialogs.station.installation.ZntSettings(), 1, "Serial");
        QVERIFY2(serial.contains("TA=1") && !serial.contains("TA=ON"), qPrintable(serial));
    }
};

QTEST_GUILESS_MAIN(OutputDialogsTest)
#include "tst_outputdialogs.moc"
