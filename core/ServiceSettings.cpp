/*
 * Moves a service's settings and its outputs between the service object and the registry. One key
 * holds the general values, and a subkey per output kind holds that kind's count, interval and
 * outputs. Loading creates outputs through the factory, or keeps a copy of the whole subkey when
 * the kind has no registered class. Storing deletes the service key and rewrites everything from
 * the object in one batch, so settings and outputs must be loaded before a store, or the stored
 * ones are replaced by whatever the object holds.
 */
#include "core/Service.h"

#include "core/LeadingNumber.h"
#include "core/OwnControlPorts.h"
#include "core/ProgramLog.h"
#include "core/Registry.h"

#include <QLocale>

#include <exception>
#include <stdexcept>

// Loading and storing a service's settings and its outputs.

namespace {

QString ServiceKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber);
}

QString KindKey(qint16 serviceNumber, qint32 outputType) {
    return ServiceKey(serviceNumber) + QLatin1Char('\\') + OutputTypeSubkey(outputType);
}

// The kinds in the order in which their subkeys are read and written.
constexpr qint32 kSettingsOrder[] = {OutputTypeWeb,     OutputTypeHTTP, OutputTypeSerial,
                                     OutputTypeEncoder, OutputTypeFile, OutputTypeDAB,
                                     OutputTypeRDS};

// Clamps instead of casting: 40000 becomes 32767, where a plain cast to 16 bits would wrap to
// -25536.
qint16 ToInteger(qint32 value) {
    return qint16(qBound<qint32>(-32768, value, 32767));
}

// Reads the values of one key with their read defaults and conversions.
class SettingsReader {
public:
    explicit SettingsReader(QString key) : m_key(std::move(key)) {}

    QString Text(const char* name, const QString& fallback) const {
        return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, m_key, Name(name), fallback);
    }
    // An empty stored text stays empty.
    QString PlainText(const char* name) const {
        return GetRegistryString(HKEY_LOCAL_MACHINE, m_key, Name(name), QString());
    }
    qint32 Long(const char* name, qint32 fallback) const {
        return GetRegistryLong(HKEY_LOCAL_MACHINE, m_key, Name(name), fallback);
    }
    // Any nonzero number counts as set, so the 1 written for InstantUpdate and the -1 written for
    // UseBounce both read back as true.
    bool Flag(const char* name, qint32 fallback) const { return Long(name, fallback) != 0; }
    // A number text, read by the leading-number rule and rounded.
    qint32 NumberText(const char* name, const char* fallback) const {
        // The fallback is a text too and passes through the same parsing and rounding as a stored
        // value.
        return RoundToLong(LeadingNumber(Text(name, QString::fromLatin1(fallback))));
    }
    // A whole number written in the user's locale (or plainly); a text that
    // is no number gives the default.
    qint16 WholeNumberText(const char* name, qint16 fallback) const {
        const QString text = Text(name, QString::number(fallback)).trimmed();
        bool ok = false;
        // The user's locale goes first because a text can be valid in both: with a German locale
        // "1.500" is 1500, while the C locale would read 1.5. The C locale is tried only when the
        // first attempt fails.
        double value = QLocale().toDouble(text, &ok);
        if (!ok)
            value = QLocale::c().toDouble(text, &ok);
        return ok ? RoundToInteger(value) : fallback;
    }

private:
    static QString Name(const char* name) { return QString::fromLatin1(name); }
    QString m_key;
};

// Writes values of one key, each only when it differs from its store default.
class SettingsWriter {
public:
    explicit SettingsWriter(QString key) : m_key(std::move(key)) {}

    void Text(const char* name, const QString& value) const {
        // The store default is the empty text, so an empty value leaves no entry and the next load
        // uses the read default, for ServiceName "Unknown Service".
        SaveRegistryString(HKEY_LOCAL_MACHINE, m_key, Name(name), value, QString());
    }
    // Numbers kept as texts: never equal to the empty default, so always written.
    void NumberText(const char* name, qint32 value) const { Text(name, QString::number(value)); }
    // A value equal to storeDefault leaves no entry and comes back as the default given on
    // reading. For TravelFlagDeactivateTimeout both are 60, so a skipped 60 is read as 60 again;
    // change such a pair together.
    void Long(const char* name, qint32 value, qint32 storeDefault) const {
        SaveRegistryLong(HKEY_LOCAL_MACHINE, m_key, Name(name), value, storeDefault);
    }

private:
    static QString Name(const char* name) { return QString::fromLatin1(name); }
    QString m_key;
};

// Blanks (spaces only) removed from both ends.
QString TrimBlanks(const QString& text) {
    // The text kept is the half-open range from first to last. For two spaces, "ab" and one space,
    // first stops at 2 and last at 4, giving "ab". With spaces only, first meets last and the
    // result is empty. Tabs stay, unlike with QString::trimmed.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

void clsZNTService::ReadServiceSettings() {
    const SettingsReader read(ServiceKey(m_serviceNumber));
    ServiceName = read.Text("ServiceName", QStringLiteral("Unknown Service"));
    NoPictureFileName = read.Text("NoPictureFileName", QStringLiteral("nopicture.jpg"));
    LoggingPath = read.Text("LoggingPath", QString());
    TravelFlagActivateString = read.PlainText("TravelFlagActivateString");
    TravelFlagDeactivateTimeout = ToInteger(read.Long("TravelFlagDeactivateTimeout", 60));
    InstantUpdate = read.Flag("InstantUpdate", 0);
    UpdateDisplayInterval = read.NumberText("UpdateDisplayInterval", "10");
    UpdateOnTimingChange = ToInteger(read.NumberText("UpdateOnTimingChange", "0"));
    ProcessPresenterUpdates = read.Flag("ProcessPresenterUpdates", 1);
    ProcessShowUpdates = read.Flag("ProcessShowUpdates", 1);
    NumberUpdatesOnServer = read.WholeNumberText("NumberUpdatesOnServer", 25);
    LastUpdateOnServerIndex = read.WholeNumberText("LastUpdateOnServerIndex", 0);
    InfoSourceType = read.Long("InfoSourceType", 0);
    // InfoSourceType must be read before this line, since HeldControlNumber takes it together with
    // the port. Without a stored port the service number is passed in.
    CastrelTCPControlPort =
        HeldControlNumber(InfoSourceType, read.Long("CastrelTCPControlPort", m_serviceNumber));
    InfoSourceFileName = read.PlainText("InfoSourceFileName");
    CartItemNameLine = 1;
    CartArtist1Line = 2;
    CartArtist2Line = 3;
    CartItemNameLine = ToInteger(read.NumberText("CartItemNameLine", "1"));
    CartArtist1Line = ToInteger(read.NumberText("CartArtist1Line", "2"));
    CartArtist2Line = ToInteger(read.NumberText("CartArtist2Line", "3"));
    UseBounce = read.Flag("UseBounce", 0);
    Bounce_Server = read.PlainText("BounceServer");
    Bounce_Port = ToInteger(read.Long("BouncePort", 1));
}

// Appends to the kind's list without clearing it, so call it once per kind on a fresh service; a
// second call would add the same outputs again.
void clsZNTService::LoadOutputs(qint32 outputType) {
    const QString key = KindKey(m_serviceNumber, outputType);
    const SettingsReader read(key);
    // A missing count reads as 0. With zero or a negative count no output is created and nothing
    // is kept, but the update interval is still set below.
    const qint16 count = RoundToInteger(LeadingNumber(read.Text("NumberOutputs", "0")));
    // OutputTypeRDS neither creates outputs here nor counts as a kind without a class; only its
    // update interval is taken over.
    const bool hasClass = outputType != OutputTypeRDS && m_factory.IsRegistered(outputType);
    if (count > 0 && outputType != OutputTypeRDS && !hasClass) {
        // Storing must not lose outputs this program cannot run: their
        // settings go back exactly as they were read.
        m_keptKinds[outputType] = KeptKind{
            SettingsKeyCopy::Capture(SettingsStore::instance(), HKEY_LOCAL_MACHINE, key), count};
        WriteLogAlways(QStringLiteral("No output class for ") + OutputTypeLogWord(outputType) +
                       QStringLiteral(" outputs: service ") + QString::number(m_serviceNumber) +
                       QStringLiteral(" keeps their ") + QString::number(count) +
                       QStringLiteral(" stored outputs unchanged"));
    }
    for (qint16 number = 1; hasClass && number <= count; ++number) {
        OutputPtr output = m_factory.Create(outputType);
        if (!output)
            break;
        output->GetOutputInformation(m_serviceNumber, number);
        // The flag starts lowered; the output has no port yet, so nothing
        // is sent and the call ends at once.
        if (outputType == OutputTypeSerial)
            output->SetTravelFlagCleared(*this);
        m_outputs[outputType].push_back(std::move(output));
    }
    SetOutputUpdateInterval(outputType, read.NumberText("UpdateInterval", "0"));
}

// Kinds come back in ascending number, not in the order of kSettingsOrder. Numbering starts at 1,
// so index 0 is not looked at.
std::vector<qint32> clsZNTService::KeptOutputKinds() const {
    std::vector<qint32> kinds;
    for (qint32 kind = 1; kind <= NumberOfOutputTypes; ++kind) {
        if (m_keptKinds[kind])
            kinds.push_back(kind);
    }
    return kinds;
}

qint32 clsZNTService::KeptOutputCount(qint32 outputType) const {
    // The range test comes first so that m_keptKinds is not indexed with a bad kind. An unknown
    // kind and a kind with nothing kept both give 0.
    if (outputType < 1 || outputType > NumberOfOutputTypes || !m_keptKinds[outputType])
        return 0;
    return m_keptKinds[outputType]->count;
}

// Returns true only when the batch was committed. Exceptions from the writing steps end here as a
// logged failure and do not reach the caller.
bool clsZNTService::StoreServiceInformation() {
    WriteLogEx(QStringLiteral("Started ZNTService.StoreServiceInformation"), 5, LogIndentDeeper);
    // Leaves before a batch is opened, and still steps the log indent back to match the opening
    // entry.
    if (m_serviceNumber == 0) {
        WriteLogEx(QStringLiteral("Exit as no ServiceNumber"), 5, LogIndentBack);
        return false;
    }
    // One batch: a failed write, a throwing output or a crash leaves the
    // previous settings of the service whole.
    SettingsStore& store = SettingsStore::instance();
    bool stored = store.beginBatch();
    if (stored) {
        try {
            // The key has to go first because the writers skip default values: a timeout changed
            // from 90 back to 60 is not written, and the old 90 could otherwise stay behind.
            DeleteRegistryKey(HKEY_LOCAL_MACHINE, ServiceKey(m_serviceNumber));
            WriteServiceSettings();
            for (const qint32 kind : kSettingsOrder)
                StoreOutputs(kind);
        } catch (const std::exception& error) {
            WriteLog(QStringLiteral("Store failed: ") + QString::fromLocal8Bit(error.what()), -1);
            stored = false;
        } catch (...) {
            WriteLog(QStringLiteral("Store failed"), -1);
            stored = false;
        }
        // Reached with stored false only after an exception. When beginBatch itself failed there
        // is no batch to roll back, so this block is skipped.
        if (stored)
            stored = store.commitBatch();
        else
            store.rollbackBatch();
    }
    if (!stored)
        WriteLog(QStringLiteral("Settings of service ") + QString::number(m_serviceNumber) +
                     QStringLiteral(" not stored; the previous settings are kept"),
                 -1);
    WriteLogEx(QStringLiteral("Finished ZNTService.StoreServiceInformation"), 5, LogIndentBack);
    return stored;
}

// Runs inside the batch of StoreServiceInformation, after the old key was deleted. Each name must
// match the one used in ReadServiceSettings, which differs from the member for Bounce_Server and
// Bounce_Port.
void clsZNTService::WriteServiceSettings() const {
    const SettingsWriter write(ServiceKey(m_serviceNumber));
    write.Text("ServiceName", ServiceName);
    write.Text("NoPictureFileName", NoPictureFileName);
    write.Text("LoggingPath", LoggingPath);
    // Only the stored text is trimmed; the member keeps its blanks until the settings are read
    // again.
    write.Text("TravelFlagActivateString", TrimBlanks(TravelFlagActivateString));
    write.Long("TravelFlagDeactivateTimeout", TravelFlagDeactivateTimeout, 60);
    write.Long("InstantUpdate", InstantUpdate ? 1 : 0, 0);
    write.NumberText("UpdateDisplayInterval", UpdateDisplayInterval);
    write.NumberText("UpdateOnTimingChange", UpdateOnTimingChange);
    write.Long("ProcessPresenterUpdates", ProcessPresenterUpdates ? 1 : 0, 1);
    write.Long("ProcessShowUpdates", ProcessShowUpdates ? 1 : 0, 1);
    write.NumberText("NumberUpdatesOnServer", NumberUpdatesOnServer);
    write.NumberText("LastUpdateOnServerIndex", LastUpdateOnServerIndex);
    write.Long("InfoSourceType", InfoSourceType, 0);
    write.Long("CastrelTCPControlPort", CastrelTCPControlPort, 0);
    write.Text("InfoSourceFileName", InfoSourceFileName);
    write.NumberText("CartItemNameLine", CartItemNameLine);
    write.NumberText("CartArtist1Line", CartArtist1Line);
    write.NumberText("CartArtist2Line", CartArtist2Line);
    write.Long("UseBounce", UseBounce ? -1 : 0, 0);
    write.Text("BounceServer", Bounce_Server);
    write.Long("BouncePort", Bounce_Port, 0);
}

void clsZNTService::StoreOutputs(qint32 outputType) const {
    const QString key = KindKey(m_serviceNumber, outputType);
    if (const auto& kept = m_keptKinds[outputType]) {
        // The copy already contains the old NumberOutputs and UpdateInterval, so nothing more is
        // written for this kind. The exception makes StoreServiceInformation roll back the whole
        // batch, so these outputs are not lost with the deleted key.
        if (!kept->settings.WriteTo(SettingsStore::instance(), HKEY_LOCAL_MACHINE, key))
            throw std::runtime_error("kept output settings not written");
        return;
    }
    const SettingsWriter write(key);
    // The count and the loop use this same list, so NumberOutputs agrees with the outputs written
    // below.
    const OutputList list = m_outputs[outputType];
    write.NumberText("NumberOutputs", qint32(list.size()));
    // Incremented before use, so outputs are numbered 1, 2, 3 in list order, as LoadOutputs
    // expects; gaps left by removed outputs close up.
    qint16 number = 0;
    for (const OutputPtr& output : list)
        output->StoreOutputInformation(m_serviceNumber, ++number);
    write.NumberText("UpdateInterval", OutputUpdateInterval(outputType));
}
