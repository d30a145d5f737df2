#pragma once

#include <QString>

// A prefix and a suffix put around a field's value. Both are kept as written
// in the settings ("{hh}" escape codes included) and decoded.
class cTextFieldModifier {
public:
    QString RawPrefix() const { return m_rawPrefix; }
    void SetRawPrefix(const QString& strNewvalue);
    QString RawSuffix() const { return m_rawSuffix; }
    void SetRawSuffix(const QString& strNewvalue);
    QString Prefix() const { return m_prefix; }
    QString Suffix() const { return m_suffix; }

    // Prefix, Value and Suffix joined.
    QString ProcessField(const QString& Value) const;

    // Reads "<IniValuePrefix>.Prefix" and "<IniValuePrefix>.Suffix" of the
    // section; an empty or missing key leaves its text as it is. Does nothing
    // when an argument is empty.
    void ReadFromConfigFile(const QString& ConfigFileName, const QString& INISection,
                            const QString& IniValuePrefix);
    // Writes both keys, deleting the key of an empty text.
    void WriteToConfigFile(const QString& ConfigFileName, const QString& INISection,
                           const QString& IniValuePrefix) const;

private:
    QString m_rawPrefix;
    QString m_prefix;
    QString m_rawSuffix;
    QString m_suffix;
};
