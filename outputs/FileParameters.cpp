/*
 * Holds the persistent side of a template file: its settings travel between the object and
 * registry values under HKEY_LOCAL_MACHINE, and its update rules are answered per item type.
 * Writing and reading build their value names through the same helper, so a setting is found again
 * only under the same output and file number. The list functions store a count beside the numbered
 * entries, and that count alone decides how many entries are read back. Folder parts are derived
 * from the full names and never stored.
 */
#include "outputs/FileParameters.h"

#include "core/LeadingNumber.h"
#include "core/Registry.h"
#include "core/ZNTTemplate.h"

namespace {

// For output 2, setting "SourceFileName" and file 3 this gives "Output2.SourceFileName3". File
// number 0 leaves the last number off, as in "Output2.NumberFiles", which belongs to the whole
// list.
QString ValueName(qint16 outputNumber, const char* setting, qint32 fileNumber) {
    QString name = QStringLiteral("Output") + QString::number(outputNumber) + QLatin1Char('.') +
                   QLatin1String(setting);
    if (fileNumber > 0)
        name += QString::number(fileNumber);
    return name;
}

// Writes a text; an empty text is deleted instead.
void WriteText(const QString& key, const QString& name, const QString& value) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, key, name, value, QString());
}

// Reads a text; a missing or empty value gives the default.
QString ReadText(const QString& key, const QString& name, const QString& fallback) {
    return GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, key, name, fallback);
}

// The fallback is a text because it takes the same route as a stored value: leading number first,
// then rounding.
qint32 ReadNumber(const QString& key, const QString& name, const char* fallback) {
    return RoundToLong(LeadingNumber(ReadText(key, name, QString::fromLatin1(fallback))));
}

} // namespace

QString clsFileParameters::DefaultSimpleTextFormat() {
    return clsZNTTemplate::DefaultSimpleTextFormat;
}

// Each branch ends in RuleAnswer, so with UseUpdateRules 0 every type answers true. With rules on
// and flags 9 (1 + 8), types 4, 14 and 7 answer true and type 2 answers false.
bool clsFileParameters::UpdateIfItemType(qint32 itemType) const {
    switch (itemType) {
    case 7:
        return UpdateIfSong();
    case 4:
    case 14:
        return UpdateIfAdvert();
    case 2:
    case 12:
        return UpdateIfCart();
    case 3:
    case 13:
        return UpdateIfJingle();
    case 9:
        return UpdateIfVoiceCustom();
    default:
        return UpdateIfUnknown();
    }
}

// UseUpdateRules must be non-zero before a rule is set, or the call is dropped and the flags keep
// their value. Clearing bit 1 in flags 9 leaves 8; the other classes' bits are untouched.
void clsFileParameters::SetRule(qint32 bit, bool value) {
    if (UseUpdateRules == 0)
        return;
    if (value)
        UpdateRulesFlags |= bit;
    else
        UpdateRulesFlags &= ~bit;
}

void clsFileParameters::SetSourceFileName(const QString& sSourceFileName) {
    m_sourceFileName = sSourceFileName;
    SourcePath = PathPartOf(sSourceFileName);
}

void clsFileParameters::SetDestinationFileName(const QString& sDestinationFileName) {
    m_destinationFileName = sDestinationFileName;
    DestinationPath = PathPartOf(sDestinationFileName);
}

QString clsFileParameters::PathPartOf(const QString& name) {
    // Searching from the end finds the last separator of either kind, so "C:\web/page.htm" gives
    // "C:\web/". An empty name starts at index -1 and skips the loop.
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name.at(i) == u'\\' || name.at(i) == u'/')
            return name.left(i + 1);
    }
    return QString();
}

// The run-time fields (TempFilename, UpdateMe, FinalDestinationFileName) are left out, since they
// mean something only within one run.
void clsFileParameters::Store(const QString& key, qint16 outputNumber, qint32 fileNumber) const {
    const auto name = [&](const char* setting) {
        return ValueName(outputNumber, setting, fileNumber);
    };
    WriteText(key, name("SourceFileName"), m_sourceFileName);
    WriteText(key, name("DestinationFileName"), m_destinationFileName);
    WriteText(key, name("UseMultipleVersions"), QString::number(UseMultipleVersions));
    WriteText(key, name("RefreshTagSeconds"), QString::number(RefreshTagSeconds));
    WriteText(key, name("AddNoCache"), QString::number(AddNoCache));
    WriteText(key, name("UseUpdateRules"), QString::number(UseUpdateRules));
    WriteText(key, name("UpdateRulesUsingItem"), QString::number(UpdateRulesUsingItem));
    WriteText(key, name("UpdateRulesFlags"), QString::number(UpdateRulesFlags));
    // An empty format is deleted by WriteText, so the next Read returns the default format, not an
    // empty one.
    WriteText(key, name("SimpleTextFormat"), SimpleTextFormat);
}

FileParametersPtr clsFileParameters::Read(const QString& key, qint16 outputNumber,
                                          qint32 fileNumber) {
    const auto name = [&](const char* setting) {
        return ValueName(outputNumber, setting, fileNumber);
    };
    auto file = std::make_shared<clsFileParameters>();
    // Both names go through their setters, which fill SourcePath and DestinationPath as well.
    file->SetSourceFileName(ReadText(key, name("SourceFileName"), QString()));
    file->SetDestinationFileName(ReadText(key, name("DestinationFileName"), QString()));
    file->UseMultipleVersions = ReadNumber(key, name("UseMultipleVersions"), "0");
    file->RefreshTagSeconds = ReadNumber(key, name("RefreshTagSeconds"), "0");
    // The only numeric setting that defaults to 1, matching the field's initial value.
    file->AddNoCache = ReadNumber(key, name("AddNoCache"), "1");
    file->UseUpdateRules = ReadNumber(key, name("UseUpdateRules"), "0");
    file->UpdateRulesUsingItem = ReadNumber(key, name("UpdateRulesUsingItem"), "0");
    file->UpdateRulesFlags = ReadNumber(key, name("UpdateRulesFlags"), "0");
    file->SimpleTextFormat = ReadText(key, name("SimpleTextFormat"), DefaultSimpleTextFormat());
    return file;
}

void StoreTemplateFiles(const QString& key, qint16 outputNumber, const FileParametersList& files) {
    WriteText(key, ValueName(outputNumber, "NumberFiles", 0), QString::number(files.size()));
    // Raised before use, so the element at index 0 is stored as file 1, where ReadTemplateFiles
    // starts.
    qint32 fileNumber = 0;
    for (const FileParametersPtr& file : files)
        file->Store(key, outputNumber, ++fileNumber);
}

FileParametersList ReadTemplateFiles(const QString& key, qint16 outputNumber) {
    // The count is an Integer; a larger stored number cannot make the list grow without end.
    const qint32 count =
        qMin<qint32>(ReadNumber(key, ValueName(outputNumber, "NumberFiles", 0), "0"), 32767);
    // A count of zero or below gives an empty list. Otherwise the list gets exactly that many
    // entries, as one without stored values still yields an object with defaults.
    FileParametersList files;
    for (qint32 fileNumber = 1; fileNumber <= count; ++fileNumber)
        files.push_back(clsFileParameters::Read(key, outputNumber, fileNumber));
    return files;
}
