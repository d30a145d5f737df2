/*
 * Exercises a clsZNTService from outside: a test opens a service by number, changes its fields,
 * item slots or output lists, and checks the outcome against the settings store, the event journal
 * or the log. Settings tests are table driven, and the map from Fields turns the field name in a
 * row into access to the member. Tests of stored data write through one service and read through a
 * second one built on the same store, so a value still held in memory cannot pass for a stored
 * one. The journal is mostly compared as a whole list, so tests clear it once their setup has
 * raised its own events.
 */
#include "FakeServiceWindow.h"
#include "ServiceTestSupport.h"
#include "core/Registry.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <map>

namespace {

// The stored settings of a service by field name, as texts, so that one
// table row can set, read and compare any of them.
struct Field {
    // Both directions go through text, so expected values must be spelled as the getter prints
    // them: a flag is "1" or "0", and a number is plain decimal without padding.
    std::function<QString(const clsZNTService&)> get;
    std::function<void(clsZNTService&, const QString&)> set;
};

// T is deduced from the member pointer, so one template serves number members of different widths.
// The pointer is captured by value and stays usable after this function returns. Text that is no
// number becomes 0 through toInt, and the cast to T does not check the range, so a row must hold a
// number that fits the member.
template <typename T> Field NumberField(T clsZNTService::*member) {
    return {[member](const clsZNTService& s) { return QString::number(s.*member); },
            [member](clsZNTService& s, const QString& v) { s.*member = T(v.toInt()); }};
}

// The text passes through unchanged both ways. An empty text in a row therefore really empties the
// member, which the row "empty name not stored" relies on.
Field TextField(QString clsZNTService::*member) {
    return {[member](const clsZNTService& s) { return s.*member; },
            [member](clsZNTService& s, const QString& v) { s.*member = v; }};
}

// The getter spells out 1 and 0 so that a flag compares like a number. The setter goes through
// toInt, so "1" or "-1" sets the flag, while a word such as "true" converts to 0 and clears it.
Field FlagField(bool clsZNTService::*member) {
    return {[member](const clsZNTService& s) { return QString::number(s.*member ? 1 : 0); },
            [member](clsZNTService& s, const QString& v) { s.*member = v.toInt() != 0; }};
}

// Looks a member up by its name in the class, which need not be the name of the stored value:
// Bounce_Server is stored as BounceServer. The tests use at() on the map, so a misspelt field in a
// row throws instead of quietly adding an empty entry.
const std::map<QString, Field>& Fields() {
    // Built once, on the first call, and shared by the rows after it. It holds member pointers and
    // no service, so it stays valid when Reload or init replaces the service object.
    static const std::map<QString, Field> fields = {
        {"ServiceName", TextField(&clsZNTService::ServiceName)},
        {"NoPictureFileName", TextField(&clsZNTService::NoPictureFileName)},
        {"LoggingPath", TextField(&clsZNTService::LoggingPath)},
        {"TravelFlagActivateString", TextField(&clsZNTService::TravelFlagActivateString)},
        {"TravelFlagDeactivateTimeout", NumberField(&clsZNTService::TravelFlagDeactivateTimeout)},
        {"InstantUpdate", FlagField(&clsZNTService::InstantUpdate)},
        {"UpdateDisplayInterval", NumberField(&clsZNTService::UpdateDisplayInterval)},
        {"UpdateOnTimingChange", NumberField(&clsZNTService::UpdateOnTimingChange)},
        {"ProcessPresenterUpdates", FlagField(&clsZNTService::ProcessPresenterUpdates)},
        {"ProcessShowUpdates", FlagField(&clsZNTService::ProcessShowUpdates)},
        {"NumberUpdatesOnServer", NumberField(&clsZNTService::NumberUpdatesOnServer)},
        {"LastUpdateOnServerIndex", NumberField(&clsZNTService::LastUpdateOnServerIndex)},
        {"InfoSourceType", NumberField(&clsZNTService::InfoSourceType)},
        {"CastrelTCPControlPort", NumberField(&clsZNTService::CastrelTCPControlPort)},
        {"InfoSourceFileName", TextField(&clsZNTService::InfoSourceFileName)},
        {"CartItemNameLine", NumberField(&clsZNTService::CartItemNameLine)},
        {"CartArtist1Line", NumberField(&clsZNTService::CartArtist1Line)},
        {"CartArtist2Line", NumberField(&clsZNTService::CartArtist2Line)},
        {"UseBounce", FlagField(&clsZNTService::UseBounce)},
        {"Bounce_Server", TextField(&clsZNTService::Bounce_Server)},
        {"Bounce_Port", NumberField(&clsZNTService::Bounce_Port)},
    };
    // The reference stays valid until the program ends because the map is static, so callers may
    // use it without copying.
    return fields;
}

// A stored value as text: "-" when absent, "s:<text>" for a string value,
// "d:<number>" for a 32-bit value.
QString RawValue(SettingsStore& store, const QString& key, const QString& name) {
    // Asks the store directly and not the service, because loading fills in defaults and would
    // hide the difference between an absent value and a stored one.
    const std::optional<SettingsValue> value = store.readValue(HKEY_LOCAL_MACHINE, key, name);
    if (!value)
        return QStringLiteral("-");
    // The four bytes are read as a signed little-endian number, so FF FF FF FF gives "d:-1", the
    // form that the row "bounce on is -1" expects. The data must hold at least four bytes.
    if (value->type == SettingsValueType::DWord)
        return QStringLiteral("d:%1").arg(qFromLittleEndian<qint32>(value->data.constData()));
    // Types other than the 32-bit number end up here and are read as one Latin-1 character per
    // byte. The prefix keeps the type visible: "s:7" and "d:7" do not compare equal, and an empty
    // string gives "s:" and not "-".
    return QStringLiteral("s:") + QString::fromLatin1(value->data);
}

} // namespace

// Loading, storing and closing a service, its item slots and output lists.
class ServiceModelTest : public QObject {
    Q_OBJECT

private:
    // Declared before the service because members are destroyed in reverse order. The service is
    // built on the factory of this environment and still reports its closing while it is
    // destroyed, so the environment has to outlive it.
    std::unique_ptr<ServiceTestEnvironment> env;
    std::unique_ptr<clsZNTService> service;

    // Replaces any earlier service. The new object is built first, and only then does the
    // assignment destroy the old one, which closes it if it was open. Events are connected before
    // a number is set, so the first opening already reaches the journal.
    void MakeService() {
        service = std::make_unique<clsZNTService>(env->factory);
        env->RecordEvents(*service);
    }
    // Swaps in a new service and opens it under the same number, so that only the store carries
    // data across. The number must be read first, since MakeService destroys the object that knows
    // it. The old service closes on the way, which stops its outputs and adds to the journal.
    void Reload() {
        const qint16 number = service->ServiceNumber();
        MakeService();
        service->SetServiceNumber(number);
    }
    // Gives access to the recording side of an output. The reference cast throws std::bad_cast if
    // the output is of another class. The pointer must not be null, so callers pass a number that
    // lies within the list.
    FakeOutput& Fake(const OutputPtr& output) { return dynamic_cast<FakeOutput&>(*output); }

private slots:
    // Qt Test runs this before each test function and again for each data row, so a row starts
    // with a new store, log and journal and with a service that has no number yet.
    void init() {
        env = std::make_unique<ServiceTestEnvironment>();
        MakeService();
    }
    // The service goes first, because its destructor may still stop outputs and raise the closed
    // event, and these are recorded in the environment.
    void cleanup() {
        service.reset();
        env.reset();
    }

    // One row per field, so a wrong default is reported under the name of its field and does not
    // hide the others, as a row of checks in one function would.
    void loadOfMissingServiceGivesDefaults_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ServiceName") << "ServiceName"
                                     << "Unknown Service";
        QTest::newRow("NoPictureFileName") << "NoPictureFileName"
                                           << "nopicture.jpg";
        QTest::newRow("LoggingPath") << "LoggingPath"
                                     << "";
        QTest::newRow("TravelFlagActivateString") << "TravelFlagActivateString"
                                                  << "";
        QTest::newRow("TravelFlagDeactivateTimeout") << "TravelFlagDeactivateTimeout"
                                                     << "60";
        QTest::newRow("InstantUpdate") << "InstantUpdate"
                                       << "0";
        QTest::newRow("UpdateDisplayInterval") << "UpdateDisplayInterval"
                                               << "10";
        QTest::newRow("UpdateOnTimingChange") << "UpdateOnTimingChange"
                                              << "0";
        QTest::newRow("ProcessPresenterUpdates") << "ProcessPresenterUpdates"
                                                 << "1";
        QTest::newRow("ProcessShowUpdates") << "ProcessShowUpdates"
                                            << "1";
        QTest::newRow("NumberUpdatesOnServer") << "NumberUpdatesOnServer"
                                               << "25";
        QTest::newRow("LastUpdateOnServerIndex") << "LastUpdateOnServerIndex"
                                                 << "0";
        QTest::newRow("InfoSourceType") << "InfoSourceType"
                                        << "0";
        // The 3 is no fixed default. A missing control port takes the service number, and the test
        // below opens service 3. If that number changes, this row has to change with it.
        QTest::newRow("CastrelTCPControlPort") << "CastrelTCPControlPort"
                                               << "3";
        QTest::newRow("InfoSourceFileName") << "InfoSourceFileName"
                                            << "";
        QTest::newRow("CartItemNameLine") << "CartItemNameLine"
                                          << "1";
        QTest::newRow("CartArtist1Line") << "CartArtist1Line"
                                         << "2";
        QTest::newRow("CartArtist2Line") << "CartArtist2Line"
                                         << "3";
        QTest::newRow("UseBounce") << "UseBounce"
                                   << "0";
        QTest::newRow("Bounce_Server") << "Bounce_Server"
                                       << "";
        QTest::newRow("Bounce_Port") << "Bounce_Port"
                                     << "1";
    }
    void loadOfMissingServiceGivesDefaults() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Attached before the number is set, because the opening happens inside SetServiceNumber
        // and a later spy would miss the signal.
        QSignalSpy opened(service.get(), &clsZNTService::ServiceOpened);
        service->SetServiceNumber(3);
        QCOMPARE(service->ServiceNumber(), qint16(3));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(Fields().at(field).get(*service), expected);
        QCOMPARE(service->TotalNumberOutputs(), 0);
        // Runs through the whole range of kind codes, including those without an output list, such
        // as 7. The upper end is the count that NumberOutputTypes is expected to return in
        // outputCountsByCode.
        for (qint32 kind = 1; kind <= 15; ++kind)
            QCOMPARE(service->OutputUpdateInterval(kind), 0);
    }

    // The rows pin two rules that work together: a missing port takes the service number, and the
    // result is held to 1 to 20 unless the source type is 11.
    void controlPortReadDefault_data() {
        QTest::addColumn<int>("serviceNumber");
        QTest::addColumn<int>("sourceType"); // -1: not stored
        QTest::addColumn<int>("storedPort"); // -1: not stored
        QTest::addColumn<int>("expected");
        QTest::newRow("missing gives the service number") << 3 << -1 << -1 << 3;
        QTest::newRow("service 25 clamped to 20") << 25 << -1 << -1 << 20;
        // A stored 0 counts as a value and is raised to the lower limit. Had it been treated as
        // missing, the result would be 3, the service number.
        QTest::newRow("stored 0 clamped to 1") << 3 << 0 << 0 << 1;
        QTest::newRow("file source keeps 25") << 3 << 11 << 25 << 25;
        // The counterpart of the second row: there 25 is cut to 20, while here source type 11 lets
        // the default of 30 stand. The exemption thus covers the default as well as a stored port.
        QTest::newRow("file source, missing, not clamped") << 30 << 11 << -1 << 30;
    }
    void controlPortReadDefault() {
        QFETCH(int, serviceNumber);
        QFETCH(int, sourceType);
        QFETCH(int, storedPort);
        QFETCH(int, expected);
        const QString key = ServiceKeyOf(serviceNumber);
        // A negative column leaves the value out of the store altogether, which is a different
        // case from storing 0. Both writes must come before SetServiceNumber, since that call does
        // the loading.
        if (sourceType >= 0)
            env->store().writeDWord(HKEY_LOCAL_MACHINE, key, "InfoSourceType", sourceType);
        if (storedPort >= 0)
            env->store().writeDWord(HKEY_LOCAL_MACHINE, key, "CastrelTCPControlPort", storedPort);
        service->SetServiceNumber(qint16(serviceNumber));
        QCOMPARE(service->CastrelTCPControlPort, expected);
    }

    // The stored values are texts that may be fractional, malformed or out of range. The rows show
    // that the outcome depends on the field: an interval without a number becomes 0, while a
    // counter length without one falls back to its default.
    void numberTextsAreRead_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // A half goes to the even neighbour, so 12.5 gives 12 where rounding up would give 13. The
        // cart line row shows the ordinary case, where 2.6 goes to the nearest number, 3.
        QTest::newRow("interval halves to even") << "UpdateDisplayInterval"
                                                 << "12.5"
                                                 << "12";
        // Blanks are skipped even between digits, and reading ends at the first character that
        // does not belong to the number: " 3 0s" becomes 30.
        QTest::newRow("interval leading number") << "UpdateDisplayInterval"
                                                 << " 3 0s"
                                                 << "30";
        // The result is 0 and not the default of 10. The default applies when the value is absent,
        // not when its text is unreadable.
        QTest::newRow("interval no number") << "UpdateDisplayInterval"
                                            << "abc"
                                            << "0";
        QTest::newRow("cart line") << "CartItemNameLine"
                                   << "2.6"
                                   << "3";
        QTest::newRow("counter length") << "NumberUpdatesOnServer"
                                        << "40"
                                        << "40";
        // Unlike the interval above, this field returns to its default of 25 when the text is no
        // number.
        QTest::newRow("counter not a number") << "NumberUpdatesOnServer"
                                              << "many"
                                              << "25";
        // The value is limited to 32767, the largest 16-bit signed number. Plain truncation of
        // 99999 to 16 bits would give -31073.
        QTest::newRow("counter too large") << "LastUpdateOnServerIndex"
                                           << "99999"
                                           << "32767";
    }
    void numberTextsAreRead() {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Written as a string and before the service is opened, so that the load in the next line
        // has to convert the text.
        env->store().writeString(HKEY_LOCAL_MACHINE, ServiceKeyOf(4), field, stored);
        service->SetServiceNumber(4);
        QCOMPARE(Fields().at(field).get(*service), expected);
    }

    // Each row: a value held, what reads back after store and reload, and the
    // stored value ("-" absent, "s:" string, "d:" 32-bit number).
    void storeAndReload_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("reloaded");
        QTest::addColumn<QString>("raw");
        QTest::newRow("name") << "ServiceName"
                              << "ServiceName"
                              << "Radio One"
                              << "Radio One"
                              << "s:Radio One";
        // An empty name leaves no value behind, so the next load finds nothing and supplies the
        // default. An empty name therefore does not survive a round trip.
        QTest::newRow("empty name not stored") << "ServiceName"
                                               << "ServiceName"
                                               << ""
                                               << "Unknown Service"
                                               << "-";
        // The name is written even when it equals the default. Being empty keeps it out of the
        // store; being the default does not, in contrast to the timeout below.
        QTest::newRow("default name stored") << "ServiceName"
                                             << "ServiceName"
                                             << "Unknown Service"
                                             << "Unknown Service"
                                             << "s:Unknown Service";
        QTest::newRow("no picture") << "NoPictureFileName"
                                    << "NoPictureFileName"
                                    << "none.png"
                                    << "none.png"
                                    << "s:none.png";
        QTest::newRow("logging path") << "LoggingPath"
                                      << "LoggingPath"
                                      << "/srv/logs"
                                      << "/srv/logs"
                                      << "s:/srv/logs";
        // The raw column is already "s:TA", so the blanks are gone in the store itself and are not
        // merely removed when the value is read back.
        QTest::newRow("travel prefix trimmed") << "TravelFlagActivateString"
                                               << "TravelFlagActivateString"
                                               << "  TA  "
                                               << "TA"
                                               << "s:TA";
        // 60 is what a load gives for a missing timeout, so no value is kept for it and the reload
        // still returns 60. The next row shows that 90 is written as a number.
        QTest::newRow("timeout default") << "TravelFlagDeactivateTimeout"
                                         << "TravelFlagDeactivateTimeout"
                                         << "60"
                                         << "60"
                                         << "-";
        QTest::newRow("timeout") << "TravelFlagDeactivateTimeout"
                                 << "TravelFlagDeactivateTimeout"
                                 << "90"
                                 << "90"
                                 << "d:90";
        QTest::newRow("instant on") << "InstantUpdate"
                                    << "InstantUpdate"
                                    << "1"
                                    << "1"
                                    << "d:1";
        // For this flag the absent value means off, so only the on state is stored.
        QTest::newRow("instant off") << "InstantUpdate"
                                     << "InstantUpdate"
                                     << "0"
                                     << "0"
                                     << "-";
        QTest::newRow("display interval") << "UpdateDisplayInterval"
                                          << "UpdateDisplayInterval"
                                          << "10"
                                          << "10"
                                          << "s:10";
        QTest::newRow("timing change") << "UpdateOnTimingChange"
                                       << "UpdateOnTimingChange"
                                       << "-1"
                                       << "-1"
                                       << "s:-1";
        // The reverse of InstantUpdate: the default is on, so on leaves no value and off must be
        // stored as an explicit 0. Dropping that 0 would turn the flag on again at the next load.
        // ProcessShowUpdates below works the same way.
        QTest::newRow("presenter on") << "ProcessPresenterUpdates"
                                      << "ProcessPresenterUpdates"
                                      << "1"
                                      << "1"
                                      << "-";
        QTest::newRow("presenter off") << "ProcessPresenterUpdates"
                                       << "ProcessPresenterUpdates"
                                       << "0"
                                       << "0"
                                       << "d:0";
        QTest::newRow("show on") << "ProcessShowUpdates"
                                 << "ProcessShowUpdates"
                                 << "1"
                                 << "1"
                                 << "-";
        QTest::newRow("show off") << "ProcessShowUpdates"
                                  << "ProcessShowUpdates"
                                  << "0"
                                  << "0"
                                  << "d:0";
        QTest::newRow("counter length") << "NumberUpdatesOnServer"
                                        << "NumberUpdatesOnServer"
                                        << "7"
                                        << "7"
                                        << "s:7";
        // Zero is stored here although it is also the default, so this counter does not follow the
        // rule that leaves defaults out.
        QTest::newRow("counter") << "LastUpdateOnServerIndex"
                                 << "LastUpdateOnServerIndex"
                                 << "0"
                                 << "0"
                                 << "s:0";
        QTest::newRow("source type") << "InfoSourceType"
                                     << "InfoSourceType"
                                     << "51"
                                     << "51"
                                     << "d:51";
        QTest::newRow("control port") << "CastrelTCPControlPort"
                                      << "CastrelTCPControlPort"
                                      << "12"
                                      << "12"
                                      << "d:12";
        // A port of 0 is not written, and the reload then applies the default for a missing port.
        // The test opens service 5, hence "5". This differs from a stored 0, which
        // controlPortReadDefault expects to load as 1.
        QTest::newRow("control port 0 reads service number") << "CastrelTCPControlPort"
                                                             << "CastrelTCPControlPort"
                                                             << "0"
                                                             << "5"
                                                             << "-";
        QTest::newRow("source file") << "InfoSourceFileName"
                                     << "InfoSourceFileName"
                                     << "/srv/now.txt"
                                     << "/srv/now.txt"
                                     << "s:/srv/now.txt";
        QTest::newRow("cart name line") << "CartItemNameLine"
                                        << "CartItemNameLine"
                                        << "3"
                                        << "3"
                                        << "s:3";
        QTest::newRow("cart artist 1") << "CartArtist1Line"
                                       << "CartArtist1Line"
                                       << "1"
                                       << "1"
                                       << "s:1";
        QTest::newRow("cart artist 2") << "CartArtist2Line"
                                       << "CartArtist2Line"
                                       << "2"
                                       << "2"
                                       << "s:2";
        // The flag is stored as -1, with all 32 bits set, while InstantUpdate is stored as 1. It
        // still reads back as "1" because the getter prints any set flag that way.
        QTest::newRow("bounce on is -1") << "UseBounce"
                                         << "UseBounce"
                                         << "1"
                                         << "1"
                                         << "d:-1";
        QTest::newRow("bounce off") << "UseBounce"
                                    << "UseBounce"
                                    << "0"
                                    << "0"
                                    << "-";
        // Here the member name and the stored value name differ, which is why the table has a
        // column for each.
        QTest::newRow("bounce server") << "Bounce_Server"
                                       << "BounceServer"
                                       << "peer.example"
                                       << "peer.example"
                                       << "s:peer.example";
        QTest::newRow("bounce port") << "Bounce_Port"
                                     << "BouncePort"
                                     << "7"
                                     << "7"
                                     << "d:7";
        // As with the control port, 0 leaves no value, but the default that comes back is the
        // fixed 1 and not the service number.
        QTest::newRow("bounce port 0 reads 1") << "Bounce_Port"
                                               << "BouncePort"
                                               << "0"
                                               << "1"
                                               << "-";
    }
    void storeAndReload() {
        QFETCH(QString, field);
        QFETCH(QString, valueName);
        QFETCH(QString, held);
        QFETCH(QString, reloaded);
        QFETCH(QString, raw);
        // Must come before the field is set: opening loads the fields and would overwrite the held
        // value, and storing is refused while no service is open.
        service->SetServiceNumber(5);
        Fields().at(field).set(*service, held);
        QVERIFY(service->StoreServiceInformation());
        // Checked before Reload so that a failure here points at storing, and one in the last line
        // at loading.
        QCOMPARE(RawValue(env->store(), ServiceKeyOf(5), valueName), raw);
        Reload();
        QCOMPARE(Fields().at(field).get(*service), reloaded);
    }

    // Only one kind has an output here, yet seven subkeys are expected: the six kinds with lists
    // (Web, Encoder, HTTP, Serial, File, DAB) and RDS. A kind without outputs still needs its key,
    // since the count of 0 and the update interval are kept there.
    void storeWritesEveryKindSubkey() {
        service->SetServiceNumber(2);
        service->AddWebOutput(env->MakeOutput("W", OutputTypeWeb));
        service->SetOutputUpdateInterval(OutputTypeWeb, 30);
        // No DAB output exists. The interval belongs to the kind and not to an output, so it has
        // to survive the round trip on its own.
        service->SetOutputUpdateInterval(OutputTypeDAB, 5);
        QVERIFY(service->StoreServiceInformation());
        const QStringList subkeys = env->store().subKeyNames(HKEY_LOCAL_MACHINE, ServiceKeyOf(2));
        QCOMPARE(subkeys.size(), 7);
        const QString web = ServiceKeyOf(2) + "\\Web";
        QCOMPARE(RawValue(env->store(), web, "NumberOutputs"), QString("s:1"));
        QCOMPARE(RawValue(env->store(), web, "UpdateInterval"), QString("s:30"));
        QCOMPARE(RawValue(env->store(), ServiceKeyOf(2) + "\\RDS", "NumberOutputs"),
                 QString("s:0"));
        Reload();
        QCOMPARE(service->OutputUpdateInterval(OutputTypeWeb), 30);
        QCOMPARE(service->OutputUpdateInterval(OutputTypeDAB), 5);
        QCOMPARE(service->OutputUpdateInterval(OutputTypeFile), 0);
    }

    void loadCreatesOutputsThroughTheFactory() {
        const QString key = ServiceKeyOf(1);
        // The counts alone make the load create outputs; a setting for each output is not
        // required. The subkey written in lower case is expected to load as the Serial kind all
        // the same.
        for (const QString kind : {"Web", "serial", "DAB"})
            env->store().writeString(HKEY_LOCAL_MACHINE, key + "\\" + kind, "NumberOutputs", "2");
        // Outputs of one kind share a subkey, and the number at the end of the value name tells
        // them apart. Only the second Web output may receive this text.
        env->store().writeString(HKEY_LOCAL_MACHINE, key + "\\Web", "FakeSetting2", "second");
        service->SetServiceNumber(1);
        QCOMPARE(service->OutputCount(OutputTypeWeb), 2);
        QCOMPARE(service->OutputCount(OutputTypeSerial), 2);
        QCOMPARE(service->OutputCount(OutputTypeDAB), 2);
        QCOMPARE(service->TotalNumberOutputs(), 6);
        QCOMPARE(Fake(service->WebOutput(2)).Setting, QString("second"));
        // Kinds in load order; a serial output is told the flag is down at once.
        QCOMPARE(env->journal,
                 QStringList({"Web1 get 1", "Web2 get 2", "Serial1 get 1", "Serial1 travel off",
                              "Serial2 get 2", "Serial2 travel off", "DAB1 get 1", "DAB2 get 2",
                              "opened"}));
    }

    // A stored RDS count is ignored on load and overwritten with 0 on the next store, so the 3
    // written here must be gone at the end.
    void rdsCountLoadsNothingAndStoresZero() {
        const QString rds = ServiceKeyOf(6) + "\\RDS";
        env->store().writeString(HKEY_LOCAL_MACHINE, rds, "NumberOutputs", "3");
        service->SetServiceNumber(6);
        QCOMPARE(service->OutputCount(OutputTypeRDS), 0);
        QVERIFY(service->StoreServiceInformation());
        QCOMPARE(RawValue(env->store(), rds, "NumberOutputs"), QString("s:0"));
    }

    void storeRenumbersOutputsFromOne() {
        service->SetServiceNumber(2);
        // The setting is the lower-case name, for example "a" for A. After the reload the factory
        // makes new outputs, and the stored setting is then what shows which output came back at
        // which number.
        for (const char* name : {"A", "B", "C"}) {
            FakeOutputPtr output = env->MakeOutput(name, OutputTypeWeb);
            output->Setting = QString::fromLatin1(name).toLower();
            service->AddWebOutput(output);
        }
        service->RemoveWebOutput(1);
        // Drops the events from opening and setup, so that the list below holds the store calls
        // alone.
        env->journal.clear();
        QVERIFY(service->StoreServiceInformation());
        // Numbers follow the current position in the list, not the number an output had when it
        // was added: with A removed, B moves from 2 to 1 and C from 3 to 2.
        QCOMPARE(env->journal, QStringList({"B store 1", "C store 2"}));
        const QString web = ServiceKeyOf(2) + "\\Web";
        QCOMPARE(RawValue(env->store(), web, "NumberOutputs"), QString("s:2"));
        // With two outputs left, number 3 must not be used. A leftover from the old numbering
        // would show up here as a third setting.
        QCOMPARE(RawValue(env->store(), web, "FakeSetting3"), QString("-"));
        Reload();
        QCOMPARE(Fake(service->WebOutput(1)).Setting, QString("b"));
        QCOMPARE(Fake(service->WebOutput(2)).Setting, QString("c"));
    }

    void failedStoreKeepsPreviousSettings_data() {
        QTest::addColumn<bool>("outputThrows");
        QTest::newRow("a write fails") << false;
        QTest::newRow("an output throws") << true;
    }
    // Stores one good state, then makes the second store fail halfway, from inside the output's
    // own store call. By then the new name may already be in the batch, so the test shows that
    // nothing of a failed batch remains, not even the parts that raised no error.
    void failedStoreKeepsPreviousSettings() {
        QFETCH(bool, outputThrows);
        service->SetServiceNumber(8);
        service->ServiceName = "Old Name";
        // The test keeps its own pointer to the output, so it can change the setting and install
        // the hook after the service has taken it.
        FakeOutputPtr output = env->MakeOutput("F", OutputTypeFile);
        output->Setting = "old";
        service->AddFileOutput(output);
        QVERIFY(service->StoreServiceInformation());

        service->ServiceName = "New Name";
        output->Setting = "new";
        // Captures the locals by reference. That is sound because the service and output using the
        // hook are done with it before this function returns; the outputs that Reload creates are
        // new and carry no hook.
        output->OnCall = [&](FakeOutput&, const QString& member) {
            // Other calls on the output pass through undisturbed, so that only storing fails and
            // the closing during Reload does not.
            if (!member.startsWith("store"))
                return;
            if (outputThrows)
                throw std::runtime_error("disk full");
            // A nested batch that does not land spoils the whole batch, as a
            // failed write does.
            SettingsBatch failed(env->store());
        };
        // Both causes must end in a plain false. In particular, the exception of the output may
        // not leave StoreServiceInformation.
        QVERIFY(!service->StoreServiceInformation());
        QVERIFY(env->LogLines().contains("Settings of service 8 not stored; the previous "
                                         "settings are kept"));

        // The old object still holds "New Name" in memory, so the check needs a service that has
        // read the store afresh.
        Reload();
        QCOMPARE(service->ServiceName, QString("Old Name"));
        QCOMPARE(service->OutputCount(OutputTypeFile), 1);
        QCOMPARE(Fake(service->FileOutput(1)).Setting, QString("old"));
    }

    // The service has no number here and thus no key to write to. The second check looks at a key
    // high up in the path, so even an empty key left by the refused call would be noticed.
    void storeOfClosedServiceWritesNothing() {
        QVERIFY(!service->StoreServiceInformation());
        QVERIFY(!env->store().keyExists(HKEY_LOCAL_MACHINE, "Software\\Tolvane\\ZNT"));
    }

    // The outputs are added in exactly the reverse of the expected order of kinds, so the order of
    // adding cannot produce the right result by chance. Within a kind the list order counts, hence
    // W1 before W2, and the closed event comes after the last stop.
    void closeStopsOutputsInListOrder() {
        service->SetServiceNumber(1);
        service->AddDABOutput(env->MakeOutput("D", OutputTypeDAB));
        service->AddFileOutput(env->MakeOutput("F", OutputTypeFile));
        service->AddSerialOutput(env->MakeOutput("S", OutputTypeSerial));
        service->AddHTTPOutput(env->MakeOutput("H", OutputTypeHTTP));
        service->AddEncoderOutput(env->MakeOutput("E", OutputTypeEncoder));
        service->AddWebOutput(env->MakeOutput("W1", OutputTypeWeb));
        service->AddWebOutput(env->MakeOutput("W2", OutputTypeWeb));
        env->journal.clear();
        env->ClearLog();
        // Setting the number to 0 is how a service is closed.
        service->SetServiceNumber(0);
        QCOMPARE(env->journal, QStringList({"W1 stop", "W2 stop", "E stop", "H stop", "S stop",
                                            "F stop", "D stop", "closed"}));
        QCOMPARE(service->ServiceNumber(), qint16(0));
        QCOMPARE(service->TotalNumberOutputs(), 0);
        const QStringList log = env->LogLines();
        // The number in the message is the position within its own kind: W2 is Web Output 2, and
        // the single DAB output is number 1 although six others are stopped before it.
        QVERIFY(log.contains("Clearing Web Output 2"));
        QVERIFY(log.contains("Clearing DAB Output 1"));
    }

    void closingClosedServiceRaisesNothing() {
        QSignalSpy closed(service.get(), &clsZNTService::ServiceClosed);
        service->SetServiceNumber(0);
        // A negative number takes the same path as 0, which the two equal halves of the log below
        // confirm.
        service->SetServiceNumber(-2);
        QCOMPARE(closed.count(), 0);
        // The log is not cleared beforehand, so this also requires that building a service logs
        // nothing.
        QCOMPARE(
            env->LogLines(),
            QStringList({"Started ZNTService.ServiceNumber=0", "Started ZNTService.ClearService",
                         "Exit as no Service Number", "Exit as no ServiceNumber",
                         "Started ZNTService.ServiceNumber=-2", "Started ZNTService.ClearService",
                         "Exit as no Service Number", "Exit as no ServiceNumber"}));
    }

    // Setting the number that is already set is no empty operation: it closes and opens the
    // service again, which rereads the settings. Presenter, travel flag and current item are run
    // state and must come through unchanged.
    void reloadClosesThenOpensAndKeepsRunState() {
        service->SetServiceNumber(1);
        service->PresenterFullName = "Ann";
        service->TravelFlagActivated = 45000.5;
        clsZNTItemInfo item;
        item.ItemName = "Song";
        service->SetCurrentItem(item);
        // Removes the event of the first opening, so that the pair below comes from the second
        // call alone.
        env->journal.clear();
        service->SetServiceNumber(1);
        QCOMPARE(env->journal, QStringList({"closed", "opened"}));
        QCOMPARE(service->PresenterFullName, QString("Ann"));
        QCOMPARE(service->TravelFlagActivated, 45000.5);
        QCOMPARE(service->CurrentItem()->ItemName, QString("Song"));
    }

    // Destroying the object closes it as the close does, open or not, with
    // the close's log lines.
    void destroyingClosesAsTheCloseDoes_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("open service")
            << true
            << QStringList{"Started ZNTService.ClearService", "Clearing Web Output 1",
                           "Finished ZNTService.ClearService"};
        QTest::newRow("closed service")
            << false << QStringList{"Started ZNTService.ClearService", "Exit as no Service Number"};
    }
    void destroyingClosesAsTheCloseDoes() {
        QFETCH(bool, open);
        QFETCH(QStringList, logged);
        // Made in both rows but added only to the open service. The pointer held here keeps the
        // output alive after the service is gone, so its stop count can still be read.
        FakeOutputPtr output = env->MakeOutput("W", OutputTypeWeb);
        if (open) {
            service->SetServiceNumber(1);
            service->AddWebOutput(output);
        }
        env->journal.clear();
        env->ClearLog();
        // Runs the destructor under test. The later reset in cleanup then finds an empty pointer
        // and does nothing.
        service.reset();
        QCOMPARE(output->StopCount, open ? 1 : 0);
        // The closed event is expected even though the object is being destroyed, so it must be
        // raised while the connections still exist.
        QCOMPARE(env->journal, open ? QStringList({"W stop", "closed"}) : QStringList());
        QCOMPARE(env->LogLines(), logged);
    }

    // After n items the current one is item n, and slot k holds item n - k. For 51 items slot 50
    // holds item 1; with 52 that item has dropped out and item 2 takes its place. For two items
    // slot 50 is still empty.
    void currentItemShiftsPreviousItems_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("previous1");
        QTest::addColumn<QString>("previous50");
        QTest::newRow("two") << 2 << "item 1"
                             << "";
        QTest::newRow("fifty one") << 51 << "item 50"
                                   << "item 1";
        QTest::newRow("fifty two: the oldest has left") << 52 << "item 51"
                                                        << "item 2";
        QTest::newRow("sixty") << 60 << "item 59"
                               << "item 10";
    }
    void currentItemShiftsPreviousItems() {
        QFETCH(int, items);
        QFETCH(QString, previous1);
        QFETCH(QString, previous50);
        for (int i = 1; i <= items; ++i) {
            clsZNTItemInfo item;
            // The type must be set, because an item without one is not moved to the previous items
            // when the next item arrives.
            item.ItemType = 1;
            item.ItemName = QStringLiteral("item %1").arg(i);
            service->SetCurrentItem(item);
        }
        QCOMPARE(service->CurrentItem()->ItemName, QStringLiteral("item %1").arg(items));
        QCOMPARE(service->PreviousItem(1)->ItemName, previous1);
        QCOMPARE(service->PreviousItem(50)->ItemName, previous50);
        // With two items, slot 2 is still empty and the formula would ask for an "item 0" that was
        // never set.
        if (items > 2)
            QCOMPARE(service->PreviousItem(2)->ItemName, QStringLiteral("item %1").arg(items - 2));
    }

    // Whether the list moves depends on the item that leaves, not on the one that arrives: the
    // typed item moves when the untyped one replaces it, and the untyped one is dropped when
    // "next" replaces it.
    void untypedCurrentItemIsNotShifted() {
        clsZNTItemInfo typed;
        typed.ItemType = 2;
        typed.ItemName = "typed";
        service->SetCurrentItem(typed);
        clsZNTItemInfo untyped;
        untyped.ItemName = "untyped";
        service->SetCurrentItem(untyped);
        // Shows the first half of the rule: the typed item has moved even though its successor has
        // no type.
        QCOMPARE(service->PreviousItem(1)->ItemName, QString("typed"));
        clsZNTItemInfo next;
        next.ItemName = "next";
        service->SetCurrentItem(next);
        // The untyped item went nowhere; nothing moved.
        QCOMPARE(service->PreviousItem(1)->ItemName, QString("typed"));
        // Had the untyped item been shifted, it would now be in slot 1 and the typed one here in
        // slot 2.
        QCOMPARE(service->PreviousItem(2)->ItemName, QString());
        QCOMPARE(service->CurrentItem()->ItemName, QString("next"));
    }

    // A setter copies the item, so later changes by the caller do not reach the slot. A getter
    // returns the slot's own object, so a change made through it stays.
    void slotsHoldCopiesAndHandOutTheirOwn() {
        clsZNTItemInfo item;
        item.ItemName = "kept";
        service->SetComingSoonItem(item);
        item.ItemName = "changed later";
        QCOMPARE(service->ComingSoonItem()->ItemName, QString("kept"));
        service->ComingSoonItem()->ItemName = "through getter";
        QCOMPARE(service->ComingSoonItem()->ItemName, QString("through getter"));
        // These slots were never set, yet they already carry their own index. Slots are thus
        // usable from the start, and the current item too is never null here.
        QCOMPARE(service->NextItem(7)->ItemIndexNumber, qint16(7));
        QCOMPARE(service->PreviousItem(50)->ItemIndexNumber, qint16(50));
        QVERIFY(service->CurrentItem());
    }

    // The valid numbers are 1 to 50. The rows take the first number beyond each end and a negative
    // one.
    void slotIndexOutsideRange_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0;
        QTest::newRow("51") << 51;
        QTest::newRow("-1") << -1;
    }
    void slotIndexOutsideRange() {
        QFETCH(int, index);
        clsZNTItemInfo item;
        item.ItemName = "x";
        service->SetNextItem(index, item);
        service->SetPreviousItem(index, item);
        QVERIFY(!service->NextItem(index));
        QVERIFY(!service->PreviousItem(index));
        // Looks through all the slots, because an index forced into the range would have put "x"
        // into slot 1 or 50 instead of ignoring the call.
        for (int i = 1; i <= clsZNTService::NUMBER_OF_ITEM_SLOTS; ++i) {
            QCOMPARE(service->NextItem(i)->ItemName, QString());
            QCOMPARE(service->PreviousItem(i)->ItemName, QString());
        }
    }

    // Each list family: append, remove and replace by number.
    void listMembers_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("Web") << int(OutputTypeWeb);
        QTest::newRow("Encoder") << int(OutputTypeEncoder);
        QTest::newRow("HTTP") << int(OutputTypeHTTP);
        QTest::newRow("Serial") << int(OutputTypeSerial);
        QTest::newRow("File") << int(OutputTypeFile);
        QTest::newRow("DAB") << int(OutputTypeDAB);
    }
    void listMembers() {
        QFETCH(int, kind);
        // The families have the same four operations under different method names. Wrapping them
        // in one shape lets a single run of checks serve them all.
        struct Family {
            std::function<qint32(OutputPtr)> add;
            std::function<void(qint16)> remove;
            std::function<OutputPtr(qint16)> get;
            std::function<void(qint16, OutputPtr)> set;
        };
        clsZNTService& s = *service;
        // Built anew for each row and not static like the map in Fields, since the functions refer
        // to the service of this row, which init replaces for the next one.
        const std::map<int, Family> families = {
            {OutputTypeWeb,
             {[&](OutputPtr o) { return s.AddWebOutput(o); },
              [&](qint16 n) { s.RemoveWebOutput(n); }, [&](qint16 n) { return s.WebOutput(n); },
              [&](qint16 n, OutputPtr o) { s.SetWebOutput(n, o); }}},
            {OutputTypeEncoder,
             {[&](OutputPtr o) { return s.AddEncoderOutput(o); },
              [&](qint16 n) { s.RemoveEncoderOutput(n); },
              [&](qint16 n) { return s.EncoderOutput(n); },
              [&](qint16 n, OutputPtr o) { s.SetEncoderOutput(n, o); }}},
            {OutputTypeHTTP,
             {[&](OutputPtr o) { return s.AddHTTPOutput(o); },
              [&](qint16 n) { s.RemoveHTTPOutput(n); }, [&](qint16 n) { return s.HTTPOutput(n); },
              [&](qint16 n, OutputPtr o) { s.SetHTTPOutput(n, o); }}},
            {OutputTypeSerial,
             {[&](OutputPtr o) { return s.AddSerialOutput(o); },
              [&](qint16 n) { s.RemoveSerialOutput(n); },
              [&](qint16 n) { return s.SerialOutput(n); },
              [&](qint16 n, OutputPtr o) { s.SetSerialOutput(n, o); }}},
            {OutputTypeFile,
             {[&](OutputPtr o) { return s.AddFileOutput(o); },
              [&](qint16 n) { s.RemoveFileOutput(n); }, [&](qint16 n) { return s.FileOutput(n); },
              [&](qint16 n, OutputPtr o) { s.SetFileOutput(n, o); }}},
            {OutputTypeDAB,
             {[&](OutputPtr o) { return s.AddDABOutput(o); },
              [&](qint16 n) { s.RemoveDABOutput(n); }, [&](qint16 n) { return s.DABOutput(n); },
              [&](qint16 n, OutputPtr o) { s.SetDABOutput(n, o); }}},
        };
        const Family& family = families.at(kind);
        // Walks the numbers from 1 to the count, so it checks the order and also that no number in
        // between is empty; Fake would fail on a null output.
        const auto names = [&] {
            QStringList list;
            for (qint16 n = 1; n <= s.OutputCount(kind); ++n)
                list << Fake(family.get(n)).Name;
            return list;
        };
        // Adding returns the number of the new output, counted from 1, which is the number the
        // other operations take.
        QCOMPARE(family.add(env->MakeOutput("A", kind)), 1);
        QCOMPARE(family.add(env->MakeOutput("B", kind)), 2);
        QCOMPARE(family.add(env->MakeOutput("C", kind)), 3);
        // Numbers just outside the list give a null pointer, and removing such a number leaves the
        // list as it was.
        QVERIFY(!family.get(0));
        QVERIFY(!family.get(4));
        family.remove(4);
        QCOMPARE(names(), QStringList({"A", "B", "C"}));
        family.set(2, env->MakeOutput("X", kind));
        QCOMPARE(names(), QStringList({"A", "X", "C"}));
        // A number past the end appends. The output becomes number 4, not 9, so the list has no
        // gaps.
        family.set(9, env->MakeOutput("Y", kind));
        QCOMPARE(names(), QStringList({"A", "X", "C", "Y"}));
        // The outputs behind the removed one move up, so X, formerly number 2, is now number 1.
        // Numbers kept from before a removal no longer fit.
        family.remove(1);
        QCOMPARE(names(), QStringList({"X", "C", "Y"}));
        QCOMPARE(s.OutputCount(kind), 3);
        QCOMPARE(s.TotalNumberOutputs(), 3);
        QVERIFY(!env->journal.contains("A stop")); // removing never stops
    }

    // The expected stops depend on two things: the kind must be File or DAB, and the old output's
    // status must not be 0. An output in error or still connecting counts as running and is
    // stopped; the other four kinds are replaced without a stop even at status 4.
    void replacingStopsOnlyRunningFileAndDABOutputs_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("File OK") << int(OutputTypeFile) << 4 << true;
        QTest::newRow("File error") << int(OutputTypeFile) << 5 << true;
        QTest::newRow("File off") << int(OutputTypeFile) << 0 << false;
        QTest::newRow("DAB connecting") << int(OutputTypeDAB) << 1 << true;
        QTest::newRow("DAB off") << int(OutputTypeDAB) << 0 << false;
        QTest::newRow("Web OK") << int(OutputTypeWeb) << 4 << false;
        QTest::newRow("Serial OK") << int(OutputTypeSerial) << 4 << false;
        QTest::newRow("HTTP OK") << int(OutputTypeHTTP) << 4 << false;
        QTest::newRow("Encoder OK") << int(OutputTypeEncoder) << 4 << false;
    }
    void replacingStopsOnlyRunningFileAndDABOutputs() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, stopped);
        // Held by the test so that its stop count can be read after the service has let go of it.
        FakeOutputPtr old = env->MakeOutput("old", kind);
        old->StatusCode = status;
        const auto replace = [&](qint16 n, OutputPtr o) {
            switch (kind) {
            case OutputTypeFile:
                service->SetFileOutput(n, o);
                break;
            case OutputTypeDAB:
                service->SetDABOutput(n, o);
                break;
            case OutputTypeWeb:
                service->SetWebOutput(n, o);
                break;
            case OutputTypeSerial:
                service->SetSerialOutput(n, o);
                break;
            case OutputTypeHTTP:
                service->SetHTTPOutput(n, o);
                break;
            // Encoder is the one kind in the rows without a case of its own. A new kind added to
            // the table needs a case here, or it would be put in the Encoder list.
            default:
                service->SetEncoderOutput(n, o);
                break;
            }
        };
        replace(1, old); // appends to the empty list
        QCOMPARE(service->OutputCount(kind), 1);
        replace(1, env->MakeOutput("new", kind));
        QCOMPARE(old->StopCount, stopped ? 1 : 0);
        QCOMPARE(Fake(service->Output(kind, 1)).Name, QString("new"));
        // Past the end: appended, nothing stopped.
        replace(5, env->MakeOutput("more", kind));
        QCOMPARE(service->OutputCount(kind), 2);
    }

    // The parsers' side of a service window, through its interface.
    void serviceWindowFeedsTheService() {
        // The calls go through the interface reference, as a parser would make them, while the
        // concrete object stays at hand to read the recorded calls.
        FakeServiceWindow fake(env->factory);
        ServiceWindow& window = fake;
        clsZNTItemInfo item;
        item.ItemType = 1;
        item.ItemName = "Song";
        // A null item is refused and must leave the window able to accept the real item in the
        // next call.
        QVERIFY(!window.SetCurrentItem(nullptr, false));
        QVERIFY(window.SetCurrentItem(&item, true));
        QVERIFY(!window.SetCurrentItem(&item, true)); // the same item again
        QCOMPARE(window.ServiceInfo().CurrentItem()->ItemName, QString("Song"));
        // The target slot is taken from the item's own index and not from a parameter: 51 lies
        // outside 1 to 50 and is refused, while 2 puts the item in slot 2.
        item.ItemIndexNumber = 51;
        QVERIFY(!window.SetNextItem(&item, false));
        item.ItemIndexNumber = 2;
        QVERIFY(window.SetNextItem(&item, false));
        QCOMPARE(window.ServiceInfo().NextItem(2)->ItemName, QString("Song"));
        window.rtfCartInfo().SetText("notes");
        QCOMPARE(window.rtfCartInfo().Text(), QString("notes"));
        // Refused calls are recorded too: the three "current" entries are the null item, the
        // accepted one and the repeated one, and "next 51" is listed although it changed nothing.
        QCOMPARE(fake.Calls, QStringList({"current", "current", "current", "next 51", "next 2"}));
    }

    // Codes that have no list, like 7, and codes outside 1 to 15 count as 0 and are no error. RDS
    // has a code of its own but no outputs here.
    void outputCountsByCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        QTest::newRow("DAB") << 1 << 1;
        QTest::newRow("Encoder") << 2 << 1;
        QTest::newRow("File") << 3 << 1;
        QTest::newRow("RDS") << 4 << 0;
        QTest::newRow("Serial") << 5 << 1;
        QTest::newRow("unused 7") << 7 << 0;
        QTest::newRow("HTTP") << 14 << 1;
        QTest::newRow("Web") << 15 << 2;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("16") << 16 << 0;
    }
    void outputCountsByCode() {
        QFETCH(int, code);
        QFETCH(int, count);
        // Uses the bare numbers where other tests use the named constants, so a change in the
        // numbering would show up here. The codes must stay stable between the rows and these
        // calls.
        service->AddDABOutput(env->MakeOutput("D", 1));
        service->AddEncoderOutput(env->MakeOutput("E", 2));
        service->AddFileOutput(env->MakeOutput("F", 3));
        service->AddSerialOutput(env->MakeOutput("S", 5));
        service->AddHTTPOutput(env->MakeOutput("H", 14));
        service->AddWebOutput(env->MakeOutput("W1", 15));
        // The second Web output makes one count differ from the rest, so a method that merely
        // reported whether a kind is in use would fail. It also brings the total to 7: five kinds
        // with one output and Web with two.
        service->AddWebOutput(env->MakeOutput("W2", 15));
        QCOMPARE(service->OutputCount(code), count);
        QCOMPARE(service->TotalNumberOutputs(), 7);
        // This is the size of the code range, including codes without outputs, not the number of
        // kinds that have a list.
        QCOMPARE(clsZNTService::NumberOutputTypes(), 15);
    }
};

// Creates a QCoreApplication and no GUI, so the tests run without a display. The include below is
// needed because the class with Q_OBJECT is defined in a source file; without it the generated
// meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(ServiceModelTest)
#include "tst_servicemodel.moc"
