#include "PtyPair.h"
#include "ServiceWindowTestKit.h"
#include "TcpRelay.h"

#include "outputs/FileOutput.h"
#include "outputs/SerialOutput.h"
#include "outputs/StandardOutputKinds.h"
#include "steerlink/NetworkControlClient.h"
#include "steerlink/NetworkControlServer.h"

#include <QFile>
#include <QtTest>

using steerlink::NetworkControlClient;

// One station end to end: a controller's message reaches a second copy's
// window, travels over the bounce link (and a relay standing for the
// network) to the first, and comes out of a real file output and a serial
// output on a pseudo-terminal.
class EndToEndTest : public QObject {
    Q_OBJECT

private:
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static std::unique_ptr<NetworkControlClient> Controller(int port, const QString& name,
                                                            QStringList& lines) {
        auto client = std::make_unique<NetworkControlClient>();
        QObject::connect(client.get(), &NetworkControlClient::Message,
                         [&lines](const QString& line) { lines << line; });
        client->ConnectToNetworkController("127.0.0.1", 6900 + port, steerlink::qsrqPolite,
                                           steerlink::qsrlWaitRelease, name);
        return client;
    }

private slots:
    void controllerMessageReachesFileAndSerialThroughBounce() {
        kit::Environment env;
        OutputFactory factory;
        RegisterStandardOutputKinds(factory);
        PtyPair pty;
        QVERIFY(pty.isOpen());
        SaveRegistryString(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\SerialPorts", "COM7",
                           pty.slavePath(), QString());
        const QString page = env.Path("page.tpl");
        const QString published = env.Path("now.txt");
        {
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Now: <ZNT_NOW_ITEMNAME>");
        }

        // The first copy: its outputs, its controller port.
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetNumber(1, "InstantUpdate", 1);
        kit::Window first(factory, 1);
        const int port1 = kit::ListenOnFreeControlPort(first);
        QVERIFY(port1 > 0);
        first.dialogs.properties = [&](qint32 kind, const OutputPtr&) -> OutputPtr {
            if (kind == OutputTypeFile) {
                auto file = std::make_shared<clsZNTFileOutput>();
                auto parameters = std::make_shared<clsFileParameters>();
                parameters->SetSourceFileName(page);
                parameters->SetDestinationFileName(published);
                file->AddUpdateFile(parameters);
                return file;
            }
            auto serial = std::make_shared<clsZNTSerialOutput>();
            serial->CommPort = 7;
            serial->SimpleTextFormat = "<ZNT_NOW_ITEMNAME>";
            return serial;
        };
        first.dialogs.chooser << "3"
                              << "5";
        first.core.cmdAddOutput_Click();
        first.core.cmdAddOutput_Click();
        QCOMPARE(first.core.ServiceInfo().TotalNumberOutputs(), 2);
        QCOMPARE(first.core.grdOutputs.TextMatrix(2, 2), QString("Serial"));

        // Someone else holds the first copy: the bounce link waits quietly.
        QStringList otherLines;
        auto other = Controller(port1, "Other", otherLines);
        QVERIFY(QTest::qWaitFor([&] { return other->Status() == steerlink::nccHasControl; },
                                kit::kWaitMs));

        // The second copy relays to the first, on another computer: both
        // run in this test's one program, which refuses a bounce link to its
        // own control ports, so the link reaches the first through a port
        // that no service of it listens on.
        ControlNumbers network(1);
        QCOMPARE(network.Count(), 1);
        TcpRelay relay(quint16(6900 + port1));
        QVERIFY(relay.Listen(quint16(6900 + network.At(0))));
        kit::SetText(2, "ServiceName", "Relay Station");
        kit::SetNumber(2, "UseBounce", 1);
        kit::SetText(2, "BounceServer", "127.0.0.1");
        kit::SetNumber(2, "BouncePort", network.At(0));
        kit::Window second(factory, 2);
        const int port2 = kit::ListenOnFreeControlPort(second);
        QVERIFY(port2 > 0);
        const auto bouncePanel = [&] { return second.core.StatusBar1.Text("bouncecontrol"); };
        QVERIFY(second.core.StatusBar1.PanelVisible("bouncecontrol"));
        QVERIFY(!first.core.StatusBar1.PanelVisible("bouncecontrol"));

        QStringList castrelLines;
        auto castrel = Controller(port2, "Castrel", castrelLines);
        QVERIFY(QTest::qWaitFor([&] { return castrelLines.count("GET_INFORMATION") == 1; },
                                kit::kWaitMs));
        QVERIFY(
            QTest::qWaitFor([&] { return bouncePanel() == "Bounce Connected.."; }, kit::kWaitMs));
        QTest::qWait(200);
        QCOMPARE(bouncePanel(), QString("Bounce Connected.."));

        // The other controller lets go: the bounce link takes control and
        // the second copy asks its own controller for its information again.
        other->DisconnectFromNetworkController();
        QVERIFY(QTest::qWaitFor([&] { return bouncePanel() == "Have Bounce Control.."; },
                                kit::kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return castrelLines.count("GET_INFORMATION") == 2; },
                                kit::kWaitMs));
        QCOMPARE(first.core.StatusBar1.Text("steerlink"), QString("ZNT.RELAY has Control"));

        castrel->SendMessageToNetwork("SET_CURRENT_ITEM ItemName=Hello");
        QByteArray serialBytes;
        QVERIFY(QTest::qWaitFor(
            [&] {
                serialBytes += pty.readAvailable();
                return serialBytes.contains("Hello");
            },
            kit::kWaitMs));
        QCOMPARE(ReadFile(published), QByteArray("Now: Hello"));
        QCOMPARE(second.core.ServiceInfo().CurrentItem()->ItemName, QString("Hello"));
        QCOMPARE(first.core.ServiceInfo().CurrentItem()->ItemName, QString("Hello"));

        // A word neither copy knows is relayed all the same.
        castrel->SendMessageToNetwork("SOMETHING_ELSE now");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return env.LogLines().contains(
                    "Started MessageFromController (1) :SOMETHING_ELSE now");
            },
            kit::kWaitMs));

        // Unloading the first copy closes its controller link and its port.
        first.core.Unload();
        QVERIFY(!first.core.Controls.commSerial(1)->PortOpen());
        QVERIFY(QTest::qWaitFor([&] { return bouncePanel() != "Have Bounce Control.."; },
                                kit::kWaitMs));
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
