#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

// The words of a text, found again by a key with the letter case of A to Z
// ignored: an open-addressing table of places in the text (no copies of the
// words), each word with a value. It holds plain ASCII words only (no
// character beyond ASCII, no blank, no "="), and answers for such keys only.
class AsciiKeyTable {
public:
    struct Word {
        qsizetype start;
        qsizetype length;
        qsizetype value;
    };

    // A word that comes again keeps the value of its first occurrence.
    AsciiKeyTable(const QString& text, std::span<const Word> words);

    // False when a word was left out for being no plain ASCII word.
    bool HoldsEveryWord() const { return m_holdsEveryWord; }
    // False when key is no plain ASCII word; else value is the value of key,
    // -1 when it is none of the words.
    bool Find(QStringView key, qsizetype& value) const;
    // As Find for prefix followed by 1, 2 ... values.size() (values[0] for
    // prefix1); false when prefix is no plain ASCII word.
    bool FindNumbered(QStringView prefix, std::span<qsizetype> values) const;

private:
    struct Slot {
        qsizetype start = -1; // -1: a free slot
        qsizetype length = 0;
        qsizetype value = 0;
    };
    size_t SlotOf(QStringView word, size_t hash) const;

    QString m_text;
    QList<Slot> m_slots; // a power of two, at least twice the words; shared by copies
    bool m_holdsEveryWord = true;
};

// The Key=value pairs of an item message, read exactly as GetKeyValue reads
// them with "=" and the blank (whole keys after a blank or the start, letter
// case ignored, the first occurrence counting, quoted values, no key inside
// a quoted value). The text is
// scanned once: each key it holds is recorded with the place of its first
// value, so a lookup costs no search and the value is read from there by
// the code GetKeyValue uses. Keys that are not plain ASCII words, and texts
// with such keys, are left to GetKeyValue itself.
class MessageKeys {
public:
    explicit MessageKeys(const QString& text);

    const QString& Text() const { return m_text; }
    // The value as written (escape codes kept).
    QString Raw(const QString& key) const { return Value(key, false); }
    // The value with the full escape-code set decoded.
    QString Decoded(const QString& key) const { return Value(key, true); }
    QString Value(const QString& key, bool decode) const;

    // Decoded of key followed by 1, 2 ... count, in that order.
    QStringList DecodedNumbered(const QString& key, int count) const;

    // The decoded value of key, else that of alias when key has none.
    QString DecodedOr(const QString& key, const QString& alias) const;

private:
    QString m_text;
    // Each word that stands after a blank (or the start) and before "=",
    // with the position right after its first "=".
    AsciiKeyTable m_keys;
};

// The texts the pass keys are read from: the message with the raw nested
// serialisation cut out, then the decoded nested serialisation when there is
// one.
std::vector<MessageKeys> ItemMessagePasses(const MessageKeys& message);

// The nested item message of an item message.
inline const QString NestedSerialisationKey = QStringLiteral("HDItem.Serialisation");

// A number read from a message, held within the single-precision range.
float SingleFromNumber(double value);
