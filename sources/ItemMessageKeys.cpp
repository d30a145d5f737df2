#include "ItemMessageKeys.h"

#include "core/TextHelpers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

const QString Blank = QStringLiteral(" ");
const QString Separator = QStringLiteral("=");

// Keys are read four characters at a time: a key is looked up for every
// field of every message, so these loops are what a lookup costs. Each
// character is one 16-bit lane of a 64-bit chunk.
constexpr qsizetype ChunkLength = 4;
constexpr std::uint64_t EachCharacter = 0x0001000100010001u;

// Four characters from at (fewer at the end of a word, zeros after them).
// Full chunks and ends are each laid out the same way for every word, which
// is all that comparing and hashing need.
std::uint64_t Chunk(const char16_t* at, qsizetype count) {
    std::uint64_t chunk = 0;
    if (count >= ChunkLength) {
        std::memcpy(&chunk, at, sizeof chunk);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            chunk |= std::uint64_t(at[i]) << (16 * i);
    }
    return chunk;
}

bool HoldsBeyondAscii(std::uint64_t chunk) {
    return (chunk & (0xFF80 * EachCharacter)) != 0;
}

// True when one of the characters of an ASCII chunk is c.
bool HoldsCharacter(std::uint64_t chunk, char16_t c) {
    const std::uint64_t zeroWhereC = chunk ^ (c * EachCharacter);
    return ((zeroWhereC - EachCharacter) & ~zeroWhereC & (0x8000 * EachCharacter)) != 0;
}

// An ASCII chunk with A to Z in lower case: letter case is ignored as
// GetKeyValue ignores it, character by character.
std::uint64_t FoldedChunk(std::uint64_t chunk) {
    const std::uint64_t fromA = chunk + (0x80 - u'A') * EachCharacter;
    const std::uint64_t pastZ = chunk + (0x80 - u'Z' - 1) * EachCharacter;
    const std::uint64_t upper = fromA & ~pastZ & (0x80 * EachCharacter);
    return chunk | (upper >> 2);
}

// Hashes an ASCII word with the letter case of A to Z ignored (setting bit
// 5 of every character equals A to Z with a to z, and others only with the
// few they can then equal); false when it holds a character beyond ASCII.
bool HashAsciiWord(QStringView word, size_t& hash) {
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t mixed = std::uint64_t(word.size());
    std::uint64_t all = 0;
    const char16_t* at = word.utf16();
    for (qsizetype left = word.size(); left > 0; left -= ChunkLength, at += ChunkLength) {
        const std::uint64_t chunk = Chunk(at, left);
        all |= chunk;
        mixed = (mixed ^ (chunk | (0x20 * EachCharacter))) * Multiplier;
    }
    // The table uses the low bits: fold the well-mixed high bits into them.
    hash = size_t(mixed ^ (mixed >> 29));
    return !HoldsBeyondAscii(all);
}

// True when an ASCII word holds the blank or "=": it can be no key word.
// The zeros after a short end are neither.
bool HoldsSeparatorOrBlank(QStringView word) {
    const char16_t* at = word.utf16();
    for (qsizetype left = word.size(); left > 0; left -= ChunkLength, at += ChunkLength) {
        const std::uint64_t chunk = Chunk(at, left);
        if (HoldsCharacter(chunk, u' ') || HoldsCharacter(chunk, u'='))
            return true;
    }
    return false;
}

// True when two plain ASCII words of one length are the same but for the
// letter case of A to Z.
bool SameFolded(QStringView a, QStringView b) {
    const char16_t* atA = a.utf16();
    const char16_t* atB = b.utf16();
    for (qsizetype left = a.size(); left > 0;
         left -= ChunkLength, atA += ChunkLength, atB += ChunkLength) {
        if (FoldedChunk(Chunk(atA, left)) != FoldedChunk(Chunk(atB, left)))
            return false;
    }
    return true;
}

// The number written in decimal from position from to the end of word, as
// QString::number writes it (no sign, no leading zero); -1 for anything else.
qsizetype NumberAfter(QStringView word, qsizetype from) {
    constexpr qsizetype MostDigits = 9;
    const QStringView digits = word.sliced(from);
    if (digits.isEmpty() || digits.size() > MostDigits || digits.front() == u'0')
        return -1;
    qsizetype number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

// The words that can be keys: every blank (and the start of the text) opens
// at most one, the characters up to the next "=" when no blank comes first.
// So each "=" ends the word that begins after the last blank before it,
// unless an earlier "=" stands after that blank. A word whose blank lies
// inside a quoted value is part of that value, not a key.
QVarLengthArray<AsciiKeyTable::Word, 64> KeyWords(const QString& text) {
    QVarLengthArray<AsciiKeyTable::Word, 64> words;
    const QStringView view(text);
    QuotedValues quoted(view, Separator);
    qsizetype previous = -1; // the "=" before, -1 for none
    for (qsizetype at = view.indexOf(u'='); at >= 0; at = view.indexOf(u'=', at + 1)) {
        qsizetype start = at;
        while (start > previous + 1 && view[start - 1] != u' ')
            --start;
        // Reaching the previous "=" without a blank leaves no word.
        if (start == 0 || (view[start - 1] == u' ' && !quoted.Covers(start - 1)))
            words.append({start, at - start, at + 1});
        previous = at;
    }
    return words;
}

} // namespace

AsciiKeyTable::AsciiKeyTable(const QString& text, std::span<const Word> words) : m_text(text) {
    qsizetype size = 16;
    while (size < 2 * qsizetype(words.size()))
        size *= 2;
    m_slots.resize(size);
    for (const Word& word : words) {
        size_t hash = 0;
        const QStringView view = QStringView(m_text).sliced(word.start, word.length);
        // A word holds neither the blank nor "=", so plain means ASCII here.
        if (!HashAsciiWord(view, hash)) {
            m_holdsEveryWord = false;
            continue;
        }
        Slot& slot = m_slots[qsizetype(SlotOf(view, hash))];
        // GetKeyValue finds the first occurrence: a later one changes nothing.
        if (slot.start < 0)
            slot = Slot{word.start, word.length, word.value};
    }
}

size_t AsciiKeyTable::SlotOf(QStringView word, size_t hash) const {
    const size_t mask = size_t(m_slots.size()) - 1;
    const Slot* table = m_slots.constData();
    size_t at = hash & mask;
    while (table[at].start >= 0 &&
           (table[at].length != word.size() ||
            !SameFolded(QStringView(m_text).sliced(table[at].start, table[at].length), word)))
        at = (at + 1) & mask;
    return at;
}

bool AsciiKeyTable::Find(QStringView key, qsizetype& value) const {
    size_t hash = 0;
    if (!HashAsciiWord(key, hash))
        return false;
    const Slot& slot = m_slots.at(qsizetype(SlotOf(key, hash)));
    if (slot.start >= 0) {
        value = slot.value;
        return true;
    }
    // Found, the key equals a plain word; missing, it must be one itself for
    // the table's "absent" to be GetKeyValue's.
    value = -1;
    return !HoldsSeparatorOrBlank(key);
}

bool AsciiKeyTable::FindNumbered(QStringView prefix, std::span<qsizetype> values) const {
    size_t unused = 0;
    if (!HashAsciiWord(prefix, unused) || HoldsSeparatorOrBlank(prefix))
        return false;
    std::fill(values.begin(), values.end(), -1);
    // Each word of the table is the prefix and a number at most once: look
    // at every word instead of at every number.
    for (const Slot& slot : m_slots) {
        if (slot.start < 0 || slot.length <= prefix.size())
            continue;
        const QStringView word = QStringView(m_text).sliced(slot.start, slot.length);
        const qsizetype number = NumberAfter(word, prefix.size());
        if (number >= 1 && number <= qsizetype(values.size()) &&
            SameFolded(word.first(prefix.size()), prefix))
            values[size_t(number - 1)] = slot.value;
    }
    return true;
}

MessageKeys::MessageKeys(const QString& text) : m_text(text), m_keys(text, KeyWords(text)) {}

QString MessageKeys::Value(const QString& key, bool decode) const {
    // A word beyond ASCII follows letter-case rules of its own and could be
    // the first occurrence of a plain key: such a text is searched as it is.
    qsizetype valueAt = -1;
    if (m_keys.HoldsEveryWord() && m_keys.Find(key, valueAt))
        return valueAt < 0 ? QString() : KeyValueAt(m_text, valueAt, Separator, Blank, decode);
    return GetKeyValue(m_text, key, Separator, decode, Blank);
}

QStringList MessageKeys::DecodedNumbered(const QString& key, int count) const {
    QStringList decoded;
    decoded.reserve(count);
    QVarLengthArray<qsizetype, 64> valuesAt(count);
    if (m_keys.HoldsEveryWord() && m_keys.FindNumbered(key, valuesAt)) {
        for (const qsizetype valueAt : valuesAt)
            decoded << (valueAt < 0 ? QString()
                                    : KeyValueAt(m_text, valueAt, Separator, Blank, true));
    } else {
        for (int i = 1; i <= count; ++i)
            decoded << Decoded(key + QString::number(i));
    }
    return decoded;
}

QString MessageKeys::DecodedOr(const QString& key, const QString& alias) const {
    const QString value = Decoded(key);
    return value.isEmpty() ? Decoded(alias) : value;
}

std::vector<MessageKeys> ItemMessagePasses(const MessageKeys& message) {
    std::vector<MessageKeys> passes;
    const QString raw = message.Raw(NestedSerialisationKey);
    if (raw.isEmpty()) {
        passes.push_back(message);
    } else {
        QString outer = message.Text();
        outer.remove(raw, Qt::CaseSensitive);
        passes.emplace_back(outer);
    }
    const QString nested = message.Decoded(NestedSerialisationKey);
    if (!nested.isEmpty())
        passes.emplace_back(nested);
    return passes;
}

float SingleFromNumber(double value) {
    constexpr double highest = std::numeric_limits<float>::max();
    if (value > highest)
        return float(highest);
    if (value < -highest)
        return float(-highest);
    return float(value);
}
