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
// slow send to a terminal nobody reads. Each change takes effect and is
// stored at once, also two changes during one send; the send in progress
// ends on what it owns, and the next push uses the service as changed.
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

    // One change by the user, checked at once: the output waiting in the
    // send is `waiting` before the first change.
    static void Act(Station& s, Action action, const QString& format) {
        s.win->core.grdOutputs.SetRow(1);
        switch (action) {
        case Action::Delete:
            s.env.prompter.queueAnswer(PromptAnswer::Yes);
            s.win->core.DeleteOutput();
            break;
        case Action::Edit:
            s.win->dialogs.properties = [&s, format](qint32, const OutputPtr&) {
                return s.MakeOutput(format);
            };
            s.win->core.EditOutput();
            break;
        case Action::SettingsOk:
            s.win->dialogs.settings = [format] {
                kit::SetText(1, "ServiceName", format);
                return true;
            };
            s.win->core.EditProperties();
            break;
        }
    }

private slots:
    void changesTakeEffectDuringTheSend_data() {
        QTest::addColumn<qint32>("kind");
        QTest::addColumn<QList<int>>("actions");
        const int del = int(Action::Delete);
        const int edit = int(Action::Edit);
        const int ok = int(Action::SettingsOk);
        for (const qint32 kind : {qint32(OutputTypeEncoder), qint32(OutputTypeSerial)}) {
            const char* word = kind == OutputTypeEncoder ? "encoder" : "serial";
            QTest::addRow("%s: delete", word) << kind << QList<int>{del};
            QTest::addRow("%s: edit", word) << kind << QList<int>{edit};
            QTest::addRow("%s: settings OK", word) << kind << QList<int>{ok};
            QTest::addRow("%s: edit, delete", word) << kind << QList<int>{edit, del};
            QTest::addRow("%s: settings OK, delete", word) << kind << QList<int>{ok, del};
            QTest::addRow("%s: delete, settings OK", word) << kind << QList<int>{del, ok};
            QTest::addRow("%s: edit, edit", word) << kind << QList<int>{edit, edit};
            QTest::addRow("%s: settings OK, edit", word) << kind << QList<int>{ok, edit};
        }
    }
    void changesTakeEffectDuringTheSend() {
        QFETCH(qint32, kind);
        QFETCH(QList<int>, actions);
        Station s(kind);
        QVERIFY(s.Ready());
        s.AddOutput("Original <ZNT_NOW_ITEMNAME>");
        QCOMPARE(s.Service().OutputCount(kind), 1);
        if (kind == OutputTypeSerial)
            s.StopReadingSerial();
        clsZNTItemInfo item;
        item.ItemName = "Song";
        s.Service().SetCurrentItem(item);

        s.win->core.UpdateOutputs(true);
        QTRY_VERIFY(s.Service().Updating);
        const QString subkey = OutputTypeSubkey(kind);
        bool deleted = false;
        QString name = "Radio One";
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QVERIFY2(s.Service().Sending(), "the send ended before every change was made");
            const OutputPtr before = s.Service().Output(kind, 1);
            const QString text = QString("Change %1").arg(i + 1);
            Act(s, Action(actions[i]), text);
            // Each change is there and stored at once.
            switch (Action(actions[i])) {
            case Action::Delete:
                deleted = true;
                QCOMPARE(s.Service().OutputCount(kind), 0);
                QCOMPARE(s.Stored(subkey, "NumberOutputs"), QString("0"));
                break;
            case Action::Edit:
                // The dialog was handed the output as it stands now.
                QCOMPARE(s.win->dialogs.handedIn, before);
                QVERIFY(s.Service().Output(kind, 1) != before);
                QCOMPARE(s.Service().OutputCount(kind), 1);
                QCOMPARE(s.Stored(subkey, "SimpleTextFormat1"), text);
                break;
            case Action::SettingsOk:
                name = text;
                QCOMPARE(s.Service().ServiceName, name);
                QVERIFY(!s.win->core.EditingProperties());
                QCOMPARE(s.Service().OutputCount(kind), deleted ? 0 : 1);
                break;
            }
            QCOMPARE(s.Stored(QString(), "ServiceName"), name);
        }
        // The send that waited ends on what it owns, well before its peer's
        // time limits would have ended it. An output standing in its place
        // is given the cut send again, and waits on the silent peer for its
        // own limits.
        QTRY_VERIFY_WITH_TIMEOUT(!s.Service().Sending(), deleted ? 4000 : kit::kWaitMs);
        QCOMPARE(s.Service().OutputCount(kind), deleted ? 0 : 1);

        // The next push goes on with the service as changed, and the
        // settings hold every change after the window unloads.
        s.win->core.UpdateOutputs(true);
        QVERIFY(s.Service().Sending() || !s.Service().Updating);
        s.win->core.Unload();
        // The unload stopped the outputs: the push ends on what it owns.
        QTRY_VERIFY(!s.Service().Sending());
        QCOMPARE(s.Stored(QString(), "ServiceName"), name);
        QCOMPARE(s.Stored(subkey, "NumberOutputs"), QString(deleted ? "0" : "1"));
    }
};

QTEST_MAIN(ChangesDuringSendTest)
#include "tst_changesduringsend.moc"
