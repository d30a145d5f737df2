#pragma once

#include <QString>
#include <QtGlobal>

// The stored settings of one output: values named setting and output number
// ("URL3") under the service's settings key for the output's kind.
class OutputSettings {
public:
    OutputSettings(qint16 serviceNumber, qint32 outputType, qint16 outputNumber);

    const QString& Key() const { return m_key; }
    QString Name(const char* setting) const;

    // A text; a missing or empty value gives the fallback.
    QString Text(const char* setting, const QString& fallback) const;
    // A text as stored; only a missing value gives the fallback.
    QString StoredText(const char* setting, const QString& fallback) const;
    // A number kept as text, read by the leading-number rule.
    double Number(const char* setting, const QString& fallback) const;
    qint32 Long(const char* setting, qint32 fallback) const;

    // Writes a value; one equal to its write default is deleted instead.
    void SaveText(const char* setting, const QString& value,
                  const QString& writeDefault = QString()) const;
    void SaveLong(const char* setting, qint32 value, qint32 writeDefault) const;

private:
    QString m_key;
    QString m_number;
};
