/*
 * Wraps a field's value in a prefix and a suffix and keeps the pair in an ini section. The setters
 * update the raw and the decoded text together: ProcessField joins the decoded form, while
 * WriteToConfigFile stores the raw one, so escape codes survive a save and reload.
 * ReadFromConfigFile goes through the same setters.
 */
#include "TextFieldModifier.h"

#include "core/TextHelpers.h"
#include "platform/IniFile.h"

namespace {

constexpr int kTextValueBuffer = 256; // up to 255 characters

bool AnyEmpty(const QString& a, const QString& b, const QString& c) {
    return a.isEmpty() || b.isEmpty() || c.isEmpty();
}

} // namespace

void cTextFieldModifier::SetRawPrefix(const QString& strNewvalue) {
    m_rawPrefix = strNewvalue;
    m_prefix = DecodeHexCodes(strNewvalue);
}

void cTextFieldModifier::SetRawSuffix(const QString& strNewvalue) {
    m_rawSuffix = strNewvalue;
    m_suffix = DecodeHexCodes(strNewvalue);
}

QString cTextFieldModifier::ProcessField(const QString& Value) const {
    return m_prefix + Value + m_suffix;
}

void cTextFieldModifier::ReadFromConfigFile(const QString& ConfigFileName,
                                            const QString& INISection,
                                            const QString& IniValuePrefix) {
    if (AnyEmpty(ConfigFileName, INISection, IniValuePrefix))
        return;
    const IniFile ini(ConfigFileName);
    const QString prefix = ini.readString(INISection, IniValuePrefix + QStringLiteral(".Prefix"),
                                          QString(), kTextValueBuffer);
    // An empty result may mean a missing key, so reading never clears a text: an object that is
    // reused keeps its earlier prefix.
    if (!prefix.isEmpty())
        SetRawPrefix(prefix);
    const QString suffix = ini.readString(INISection, IniValuePrefix + QStringLiteral(".Suffix"),
                                          QString(), kTextValueBuffer);
    if (!suffix.isEmpty())
        SetRawSuffix(suffix);
}

void cTextFieldModifier::WriteToConfigFile(const QString& ConfigFileName, const QString& INISection,
                                           const QString& IniValuePrefix) const {
    if (AnyEmpty(ConfigFileName, INISection, IniValuePrefix))
        return;
    IniFile ini(ConfigFileName);
    // With an IniValuePrefix of "Title" the passes handle "Title.Prefix", then "Title.Suffix".
    for (const auto& [suffix, value] : {std::pair{QStringLiteral(".Prefix"), m_rawPrefix},
                                        std::pair{QStringLiteral(".Suffix"), m_rawSuffix}}) {
        // Without the deletion, a value saved earlier would come back on the next read.
        if (value.isEmpty())
            ini.deleteKey(INISection, IniValuePrefix + suffix);
        else
            ini.writeString(INISection, IniValuePrefix + suffix, value);
    }
}
