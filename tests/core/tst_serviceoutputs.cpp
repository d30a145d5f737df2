/*
 * Checks the wording and colour of output statuses, one skeleton output taken from its first state
 * through start and stop, and how a service treats output kinds its factory can or cannot make. A
 * new environment is built before each test and dropped after it, so no settings or log lines pass
 * between tests. The load and store tests first write raw values into that environment's store,
 * then let a service read them through SetServiceNumber() and write them back through
 * StoreServiceInformation(). They use a factory of their own, so that File is the one kind with a
 * class.
 */
#include "ServiceTestSupport.h"
#include "core/OutputStatusText.h"
#include "core/Registry.h"
#include "core/ZNTTemplate.h"
#include "platform/SettingsStore.h"

#include <QCoroTask>
#include <QObject>
#include <QtTest>

// What every output kind shares: status words and colours, the skeleton
// output and the kind factory.
class ServiceOutputsTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init() and released by cleanup(), so a test may use it freely but must not keep
    // references into it beyond its own end.
    std::unique_ptr<ServiceTestEnvironment> env;

private slots:
    void init() { env = std::make_unique<ServiceTestEnvironment>(); }
    void cleanup() { env.reset(); }

    // The column decides both word and colour. Status 3 reads "Logging On" for Standard, "Logging
    // on" for File and Web, and "Unknown" for HTTP.
    void statusWords_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("colour");
        // Plain ints, because the test table has int columns; statusWords() casts the number back
        // to StatusColumn.
        const int S = int(StatusColumn::Standard), F = int(StatusColumn::File),
                  W = int(StatusColumn::Web), H = int(StatusColumn::HTTP),
                  E = int(StatusColumn::Encoder);
        const int Y = StatusColorYellow, R = StatusColorRed, B = StatusColorWindow;
        QTest::newRow("off") << S << 0 << "Off" << Y;
        QTest::newRow("connecting") << S << 1 << "Connecting" << B;
        QTest::newRow("logging on, serial and DAB") << S << 3 << "Logging On" << B;
        QTest::newRow("logging on, file") << F << 3 << "Logging on" << B;
        QTest::newRow("logging on, web") << W << 3 << "Logging on" << B;
        QTest::newRow("OK") << E << 4 << "OK" << B;
        QTest::newRow("error") << H << 5 << "Error" << R;
        QTest::newRow("source file, file") << F << 6 << "Source File Prob." << R;
        // Status 6 has a word for File but none for Standard, yet the colour is red in both.
        QTest::newRow("source file, serial") << S << 6 << "Unknown" << R;
        QTest::newRow("dest file, web") << W << 7 << "Dest. File Prob." << R;
        QTest::newRow("FTP, web") << W << 8 << "FTP Problem" << R;
        QTest::newRow("FTP, file") << F << 8 << "Unknown" << R;
        QTest::newRow("HTTP connecting is yellow") << H << 1 << "Connecting" << Y;
        QTest::newRow("HTTP connected is yellow") << H << 2 << "Connected" << Y;
        // A missing word does not settle the colour: HTTP 3 is "Unknown" in yellow, while Standard
        // -1 further down is "Unknown" in red.
        QTest::newRow("HTTP logging on") << H << 3 << "Unknown" << Y;
        QTest::newRow("encoder connecting") << E << 1 << "Unknown" << Y;
        QTest::newRow("encoder starting") << E << 9 << "Starting" << Y;
        QTest::newRow("HTTP stopped") << H << 12 << "Stopped" << Y;
        QTest::newRow("paused, web") << W << 10 << "Unknown" << R;
        QTest::newRow("paused, DAB") << S << 10 << "Unknown" << R;
        QTest::newRow("negative") << S << -1 << "Unknown" << R;
        QTest::newRow("13, encoder") << E << 13 << "Unknown" << Y;
    }
    void statusWords() {
        QFETCH(int, column);
        QFETCH(int, status);
        QFETCH(QString, word);
        QFETCH(int, colour);
        qint32 statusColor = 0;
        // The call fills statusColor through a reference, so the colour can be compared only after
        // it.
        QCOMPARE(OutputStatusWord(StatusColumn(column), status, statusColor), word);
        QCOMPARE(statusColor, colour);
    }

    void templateOutput() {
        clsZNTTemplate output;
        QCOMPARE(output.Status(), 0);
        qint32 colour = 0;
        QCOMPARE(output.GetStatusString(colour), QString("Off"));
        QCOMPARE(colour, StatusColorYellow);
        QCOMPARE(output.GetShortTypeDescription(), QString("Template"));
        QCOMPARE(output.GetInformationString(), QString());

        // A missing setting reads the default format and makes the output OK.
        output.GetOutputInformation(2, 1);
        // This output has no stored format yet, so the status moves from 0 to 4 on the default
        // text alone.
        QCOMPARE(output.SimpleTextFormat, clsZNTTemplate::DefaultSimpleTextFormat);
        QCOMPARE(output.Status(), 4);

        // The output number is part of the value name, not of the key: output 3 of service 2 uses
        // "SimpleTextFormat3" under this key.
        const QString key = ServiceKeyOf(2) + "\\Template";
        output.SimpleTextFormat = "<ZNT_NOW_ITEMNAME>";
        output.StoreOutputInformation(2, 3);
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, key, "SimpleTextFormat3", "-"),
                 QString("<ZNT_NOW_ITEMNAME>"));
        clsZNTTemplate reread;
        reread.GetOutputInformation(2, 3);
        QCOMPARE(reread.SimpleTextFormat, QString("<ZNT_NOW_ITEMNAME>"));
        // After an empty format is stored, the read must give the fallback "-", which shows that
        // the text of the first store is gone.
        output.SimpleTextFormat.clear();
        output.StoreOutputInformation(2, 3);
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, key, "SimpleTextFormat3", "-"),
                 QString("-"));

        clsZNTService service(env->factory);
        // Back to 0, so that the 4 expected below must come from preparing or updating and not
        // from the earlier load.
        output.SetStatus(0);
        // The three calls are coroutines, and waitFor() blocks until each has finished. False is
        // the expected result here even though the status ends at 4, so it must not be read as an
        // error status.
        QVERIFY(!QCoro::waitFor(output.PrepareOutput(service)));
        QVERIFY(!QCoro::waitFor(output.UpdateOutput(service)));
        QCOMPARE(output.Status(), 4);
        QVERIFY(!QCoro::waitFor(output.FinishOutput(service)));

        // The control is lent, never owned: it may go away under the output.
        auto control = std::make_unique<QObject>();
        QVERIFY(output.StartOutput(control.get()));
        QCOMPARE(output.Control(), control.get());
        // Destroys the object while the output still refers to it. Control() must then give null
        // instead of a dangling pointer, and StopOutput() must still succeed.
        control.reset();
        QCOMPARE(output.Control(), nullptr);
        QVERIFY(output.StopOutput());
    }

    // A kind that is not registered gives a null pointer from Create(), not an exception.
    void factoryMakesRegisteredKindsOnly() {
        OutputFactory factory;
        QVERIFY(!factory.Create(OutputTypeWeb));
        {
            // The registration lasts as long as this object, hence the inner block and the name:
            // an unnamed temporary would end the registration on the same line.
            const ScopedOutputKind web(factory, OutputTypeWeb,
                                       [] { return std::make_unique<clsZNTTemplate>(); });
            QVERIFY(factory.IsRegistered(OutputTypeWeb));
            QVERIFY(factory.Create(OutputTypeWeb));
            QVERIFY(!factory.Create(OutputTypeFile));
        }
        QVERIFY(!factory.IsRegistered(OutputTypeWeb));
    }

    // A kind without a class yields no outputs on load, but the service remembers its stored
    // count. Web with "2" gives OutputCount 0 and KeptOutputCount 2; File with "1" gives 1 and 0.
    void loadSkipsKindsWithoutClass() {
        OutputFactory factory; // nothing registered
        const ScopedOutputKind file(factory, OutputTypeFile,
                                    [] { return std::make_unique<clsZNTTemplate>(); });
        const QString key = ServiceKeyOf(1);
        env->store().writeString(HKEY_LOCAL_MACHINE, key + "\\Web", "NumberOutputs", "2");
        env->store().writeString(HKEY_LOCAL_MACHINE, key + "\\File", "NumberOutputs", "1");
        clsZNTService service(factory);
        service.SetServiceNumber(1);
        QCOMPARE(service.OutputCount(OutputTypeWeb), 0);
        QCOMPARE(service.OutputCount(OutputTypeFile), 1);
        QCOMPARE(service.KeptOutputKinds(), std::vector<qint32>{OutputTypeWeb});
        QCOMPARE(service.KeptOutputCount(OutputTypeWeb), 2);
        QCOMPARE(service.KeptOutputCount(OutputTypeFile), 0);
    }

    // A kind without a class keeps every stored value through a store, and
    // says so in the log even without "/DEBUG"; kinds with a class are
    // stored from their outputs as always.
    void storeKeepsKindsWithoutClass() {
        OutputFactory factory;
        const ScopedOutputKind file(factory, OutputTypeFile,
                                    [] { return std::make_unique<clsZNTTemplate>(); });
        const QString key = ServiceKeyOf(3);
        SettingsStore& store = env->store();
        store.writeString(HKEY_LOCAL_MACHINE, key, "ServiceName", "Radio Three");
        store.writeString(HKEY_LOCAL_MACHINE, key + "\\Web", "NumberOutputs", "2");
        store.writeString(HKEY_LOCAL_MACHINE, key + "\\Web", "UpdateInterval", "30");
        store.writeString(HKEY_LOCAL_MACHINE, key + "\\Web", "FTPServerName1", "ftp.example");
        store.writeDWord(HKEY_LOCAL_MACHINE, key + "\\Web", "FTPServerPort2", 2121);
        // The length 3 is passed because the data starts with a zero byte, at which a plain C
        // string would end.
        store.writeValue(HKEY_LOCAL_MACHINE, key + "\\Web\\Extra", "Bytes",
                         {SettingsValueType::Binary, QByteArray("\x00\x01\xff", 3)});
        store.writeString(HKEY_LOCAL_MACHINE, key + "\\File", "NumberOutputs", "1");
        // No output writes this value, so it shows the difference between the kinds: File is
        // written anew and loses it, while Web keeps whatever it holds.
        store.writeString(HKEY_LOCAL_MACHINE, key + "\\File", "Leftover1", "dropped");
        // Taken before the service touches the store, as the text that both rounds must reproduce
        // exactly.
        const QString webBefore = store.exportRegedit4(HKEY_LOCAL_MACHINE, key + "\\Web");

        LogLevel = 0;
        clsZNTService service(factory);
        service.SetServiceNumber(3);
        QVERIFY(service.StoreServiceInformation());
        // Stored twice: the kept values survive a store of what was stored.
        service.SetServiceNumber(3);
        QVERIFY(service.StoreServiceInformation());

        QCOMPARE(store.exportRegedit4(HKEY_LOCAL_MACHINE, key + "\\Web"), webBefore);
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, key + "\\File", "NumberOutputs", "-"),
                 QString("1"));
        QVERIFY(!store.readValue(HKEY_LOCAL_MACHINE, key + "\\File", "Leftover1"));
        const QString line =
            "No output class for Web outputs: service 3 keeps their 2 stored outputs unchanged";
        // Two rounds of load and store give two lines, one per round. The total is checked too, so
        // no other line may appear.
        QCOMPARE(env->LogLines().count(line), 2);
        QCOMPARE(env->LogLines().size(), 2);
    }
};

// Supplies a QCoreApplication without a GUI, whose event loop QCoro::waitFor() relies on. The moc
// include must follow, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ServiceOutputsTest)
#include "tst_serviceoutputs.moc"
