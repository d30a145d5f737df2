#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Text routines shared by the whole program. Positions are 1-based, as the
// settings and controller-message code counts them; 0 means "not found".

// Reads the field that begins at start (or, with skipBlanks, at the first
// non-blank from start on) up to the next delimiter (case counting) or the
// end of the text. foundAt receives the delimiter's position, 0 when there is
// none; when skipBlanks finds nothing but blanks, the result is empty and
// foundAt keeps its value. A start below 1 is set to 1; the caller advances
// start past the delimiter itself. An empty delimiter gives an empty field.
QString GetNextField(const QString& text, int& start, const QString& delimiter, int& foundAt,
                     bool trimResult, bool skipBlanks);

// The value of key in a text of key/separator/value pairs separated by
// delimiter (key and separator matched ignoring letter case, as a whole key
// that follows a delimiter or the start of the text). A value in double
// quotes may hold the delimiter; with a delimiter, a key written inside such
// a value is no key (see QuotedValues). Blanks after the separator are skipped; a
// field after them that is itself a pair means an empty value, so
// "Notes= Artist1Name=Bob" gives Notes the empty text while
// "ItemName= Hello Artist1Name=Bob" gives ItemName "Hello". With decode the
// value passes through DecodeSpecialCodes. An absent key gives "".
QString GetKeyValue(const QString& text, const QString& key, const QString& separator, bool decode,
                    const QString& delimiter);
// The value that GetKeyValue reads once it has found its key: valueAt is the
// 0-based position right after the key's separator in text. Only the text
// from valueAt on counts.
QString KeyValueAt(const QString& text, qsizetype valueAt, const QString& separator,
                   const QString& delimiter, bool decode);

// The quoted values of a text of key/separator/value pairs: a value that
// begins with a double quote right after a separator runs to the next double
// quote, or to the end of the text when none comes. A separator inside such
// a value opens none. Asked about positions in rising order, it reads the
// text once; text and separator must outlive it.
class QuotedValues {
public:
    QuotedValues(QStringView text, QStringView separator);
    // True when the 0-based position lies inside a quoted value, its quotes
    // included. Positions must not go down from one call to the next.
    bool Covers(qsizetype at);

private:
    QStringView m_text;
    QStringView m_separator;
    qsizetype m_searchFrom = 0; // separators before this are accounted for
    qsizetype m_begin = 0;      // the last quoted value found: [m_begin, m_end)
    qsizetype m_end = 0;
};

// Escape codes "{hh}". The basic set: CR, LF, double quote, tab. The full set
// adds ",", "|", "&", "{" and "}". Characters 1 and 4 carry the braces while
// a text is converted, so they come out as braces.
QString EncodeControlCodes(const QString& text);
QString DecodeControlCodes(const QString& text);
QString EncodeSpecialCodes(const QString& text);
QString DecodeSpecialCodes(const QString& text);

// Decodes every "{" group: "{", an upper-case hex digit, any character, "}"
// becomes the character of that code (the second character ends the number
// when it is no hex digit); any other "{" is removed with the three
// characters after it. A "{" produced by decoding ("{7B}") stays.
QString DecodeHexCodes(const QString& text);

// True when every character is in the class of mode (true for ""):
// 1 digits, 2 digits and letters, 3 letters, 4 blank/digits/letters,
// 5 blank/digits, anything else accepts everything. ASCII letters only.
bool ValidateCharacters(const QString& text, int mode);
// The key code when it may be typed in an input box of mode, else 0.
// ".", backspace, tab, escape and enter always pass.
qint16 FilterKeyPress(qint16 keyCode, int mode);

// Upper-case hexadecimal (negative values as eight-digit two's complement),
// with leading zeros up to digits; a longer text is not cut.
QString HexDigits(qint32 value, int digits);
// Pads with padChar's first character to length, then cuts to length. An
// empty padChar pads nothing; a negative length gives "".
QString PadRight(const QString& text, qint16 length, const QString& padChar);
// As PadRight, padding in front; the result is also stored back into text.
QString PadLeft(QString& text, qint16 length, const QString& padChar);

qint32 MinLong(qint32 a, qint32 b);
qint32 MaxLong(qint32 a, qint32 b);
// MinLong(MaxLong(value, lowest), highest): highest wins when lowest > highest.
qint32 ClampLong(qint32 value, qint32 lowest, qint32 highest);

// One windows-1252 byte per character ('?' for a character outside the code page).
QByteArray StringToByteArray(const QString& text);
// True exactly for -1 (every bit set).
bool IsTrueValue(qint32 value);
// Each blank-separated word with its first character upper-cased and the
// rest lower-cased; runs of blanks are kept.
QString ToProperCase(const QString& text);
