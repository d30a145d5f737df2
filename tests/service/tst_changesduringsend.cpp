#include "HttpTestServer.h"
#include "PtyPair.h"
#include "ServiceWindowTestKit.h"

#include "outputs/EncoderOutput.h"
#include "outputs/SerialOutput.h"
#include "outputs/StandardOutputKinds.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

// Deleting or editing an output, or reloading the service after its settings
// dialog, while one of the service's sends waits on a slow peer: a ShoutCast
// encoder whose server accepts and never answers, a serial output doing a
// slow send to a terminal nobody reads. The change waits for the send to end,
// then takes effect and is stored; nothing the send uses goes away under it.
class ChangesDuringSendTest : public QObject {
    Q_OBJECT

private:
    enum class Action { Delete, Edit, SettingsOk };

    struct Station {
        kit::Environment env;
        OutputFactory factory;
        PtyPair pty;
        QTcpServer silent; // takes connections and never answers
        std::unique_ptr<kit::Window> win;
        qint32 kind = 0;

        explicit Station(qint32 outputKind) : kind(outputKind) {
            RegisterStandardOutputKinds(factory);
            SaveRegistryString(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\SerialPorts", "COM7",
                               pty.slavePath(), QString());
            kit::SetText(1, "ServiceName", "Radio One");
            kit::SetNumber(1, "InfoSourceType", 99); // no controller, no file
            win = std::make_unique<kit::Window>(factory, 1);
            win->core.Load();
        }
        bool Ready() { return pty.isOpen() && HttpTestServer::ListenOnShortPort(silent); }

        OutputPtr MakeOutput(const QString& format) const {
            if (kind == OutputTypeEncoder) {
                auto encoder = std::make_shared<clsZNTEncoderOutput>();
                encoder->EncoderType = EncoderKindShoutCast;
                encoder->SHOUTCastServerName = "127.0.0.1";
                encoder->SHOUTCastServerPort = qint16(silent.serverPort());
                encoder->SimpleTextFormat = format;
                return encoder;
            }
            auto serial = std::make_shared<clsZNTSerialOutput>();
            serial->CommPort = 7;
            serial->UseSlowSend = true;
            serial->SimpleTextFormat = format;
            return serial;
        }
        // Adds one output through the window, as the user does.
        void AddOutput(const QString& format) {
            win->dialogs.chooser << QString::number(kind);
            win->dialogs.properties = [this, format](qint32, const OutputPtr&) {
                return MakeOutput(format);
            };
            win->core.cmdAddOutput_Click();
        }
        clsZNTService& Service() { return win->core.ServiceInfo(); }
        // The port nobody reads: what it is given stays queued, so the slow
        // send's first slice never drains.
        void StopReadingSerial() { QVERIFY(kit::StopReadingSerial(win->core)); }
        QString Stored(const QString& subkey, const QString& name) const {
            return GetRegistryString(HKEY_LOCAL_MACHINE,
                                     kit::ServiceKey(1) + (subkey.isEmpty() ? "" : "\\" + subkey),
                                     name, QString());
        }
    };

private slots:
    void changeWaitsForTheSend_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<int>("action");
        for (const qint32 kind : {qint32(OutputTypeEncoder), qint32(OutputTypeSerial)}) {
            const char* word = kind == OutputTypeEncoder ? "encoder" : "serial";
            QTest::addRow("%s: delete", word) << kind << int(Action::Delete);
            QTest::addRow("%s: edit", word) << kind << int(Action::Edit);
            QTest::addRow("%s: settings OK", word) << kind << int(Action::SettingsOk);
        }
    }
    void changeWaitsForTheSend() {
        QFETCH(qint32, kind);
        QFETCH(int, action);
        Station s(kind);
        QVERIFY(s.Ready());
        s.AddOutput("Original <ZNT_NOW_ITEMNAME>");
        QCOMPARE(s.Service().OutputCount(kind), 1);
        if (kind == OutputTypeSerial)
            s.StopReadingSerial();
        clsZNTItemInfo item;
        item.ItemName = "Song";
        s.Service().SetCurrentItem(item);

        const OutputPtr waiting = s.Service().Output(kind, 1);
        bool acted = false;
        bool unchangedDuringSend = false;
        QTimer::singleShot(300, [&] {
            QVERIFY(s.Service().Updating);
            s.win->core.grdOutputs.SetRow(1);
            switch (Action(action)) {
            case Action::Delete:
                s.env.prompter.queueAnswer(PromptAnswer::Yes);
                s.win->core.DeleteOutput();
                break;
            case Action::Edit:
                s.win->dialogs.properties = [&](qint32, const OutputPtr&) {
                    return s.MakeOutput("Edited");
                };
                s.win->core.EditOutput();
                break;
            case Action::SettingsOk:
                s.win->dialogs.settings = [] {
                    kit::SetText(1, "ServiceName", "Renamed");
                    return true;
                };
                s.win->core.EditProperties();
                break;
            }
            acted = true;
            unchangedDuringSend =
                s.Service().Output(kind, 1) == waiting && s.Service().ServiceName == "Radio One";
        });
        s.win->core.UpdateOutputs(true);
        QVERIFY(acted);
        QVERIFY(unchangedDuringSend);

        // Once the send has ended the change takes effect and is stored.
        const QString subkey = OutputTypeSubkey(kind);
        switch (Action(action)) {
        case Action::Delete:
            QTRY_COMPARE(s.Service().OutputCount(kind), 0);
            QCOMPARE(s.Stored(subkey, "NumberOutputs"), QString("0"));
            break;
        case Action::Edit:
            QTRY_VERIFY(s.Service().Output(kind, 1) != waiting);
            QCOMPARE(s.Service().OutputCount(kind), 1);
            QCOMPARE(s.Stored(subkey, "SimpleTextFormat1"), QString("Edited"));
            break;
        case Action::SettingsOk:
            QTRY_COMPARE(s.Service().ServiceName, QString("Renamed"));
            QVERIFY(!s.win->core.EditingProperties());
            QCOMPARE(s.Service().OutputCount(kind), 1);
            break;
        }
        // The next push goes on with the service as changed.
        s.win->core.UpdateOutputs(true);
        QVERIFY(!s.Service().Updating);
        if (Action(action) == Action::SettingsOk) {
            s.win->core.Unload();
            QCOMPARE(s.Stored(QString(), "ServiceName"), QString("Renamed"));
        }
    }

    // The settings dialog's OK and a deletion during one send: the deletion,
    // stored first, keeps the settings the dialog wrote.
    void deletionBeforeReloadKeepsTheDialogsSettings() {
        Station s(OutputTypeSerial);
        QVERIFY(s.Ready());
        s.AddOutput("Line");
        s.StopReadingSerial();
        QTimer::singleShot(300, [&] {
            s.win->core.grdOutputs.SetRow(1);
            s.env.prompter.queueAnswer(PromptAnswer::Yes);
            s.win->core.DeleteOutput();
            s.win->dialogs.settings = [] {
                kit::SetText(1, "ServiceName", "Renamed");
                return true;
            };
            s.win->core.EditProperties();
        });
        s.win->core.UpdateOutputs(true);
        QTRY_COMPARE(s.Service().ServiceName, QString("Renamed"));
        QCOMPARE(s.Service().OutputCount(OutputTypeSerial), 0);
        QCOMPARE(s.Stored(QString(), "ServiceName"), QString("Renamed"));
        QCOMPARE(s.Stored("Serial", "NumberOutputs"), QString("0"));
    }
};

QTEST_MAIN(ChangesDuringSendTest)
#include "tst_changesduringsend.moc"
