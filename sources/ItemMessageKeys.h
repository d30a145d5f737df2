#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The Key=value pairs of an item message, read the way GetKeyValue reads
// them (whole keys after a blank or the start, letter case ignored, the
// first occurrence counting, quoted values). The text is scanned once for
// the keys it can hold, so looking up an absent key costs no search; a key
// that is there is read by GetKeyValue itself.
class MessageKeys {
public:
    explicit MessageKeys(const QString& text);

    const QString& Text() const { return m_text; }
    // The value as written (escape codes kept).
    QString Raw(const QString& key) const { return Value(key, false); }
    // The value with the full escape-code set decoded.
    QString Decoded(const QString& key) const { return Value(key, true); }
    QString Value(const QString& key, bool decode) const;

    // The decoded value of key, else that of alias when key has none.
    QString DecodedOr(const QString& key, const QString& alias) const;

private:
    QString m_text;
    QSet<QString> m_keys; // case-folded words that stand after a blank and before "="
};

// The texts the pass keys are read from: the message with the raw nested
// serialisation cut out, then the decoded nested serialisation when there is
// one.
QStringList ItemMessagePassTexts(const MessageKeys& message);

// The nested item message of an item message.
inline const QString NestedSerialisationKey = QStringLiteral("HDItem.Serialisation");

// A number read from a message, held within the single-precision range.
float SingleFromNumber(double value);
