#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

// Small text rules of the template language. "Blanks" are spaces only.
namespace TemplateText {

inline QStringView TrimBlanks(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first);
}

// A piece of text cut from a start position up to a delimiter.
struct Piece {
    QStringView text; // blanks at both ends removed
    qsizetype end;    // position of the delimiter; -1 when there is none
};

// Skips blanks from start on, then takes the text up to (not including) the
// next delimiter, or to the end of the text. When only blanks remain the
// piece is empty and has no delimiter.
Piece Cut(QStringView text, qsizetype start, QChar delimiter);

// The first position of an ASCII character at or after from, -1 when there
// is none. Made for long texts with few hits: it runs the C library's byte
// search over the characters' bytes.
qsizetype FindAscii(QStringView text, qsizetype from, char ch);

// The whole number a text reads as: its leading number, rounded.
int ReadNumber(QStringView text);

// Equality with an ASCII word, letter case counting (the template language's
// fixed words are compared in capitals).
template <std::size_t N> bool Is(QStringView text, const char (&word)[N]) {
    if (text.size() != qsizetype(N - 1))
        return false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (text[qsizetype(i)] != QLatin1Char(word[i]))
            return false;
    }
    return true;
}

template <std::size_t N> bool StartsWith(QStringView text, const char (&word)[N]) {
    return text.size() >= qsizetype(N - 1) && Is(text.first(qsizetype(N - 1)), word);
}

// Equality of the upper-cased text with an upper-case ASCII word (ASCII text
// quickly, anything else through QString::toUpper).
template <std::size_t N> bool IsAnyCase(QStringView text, const char (&word)[N]) {
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return text.toString().toUpper() == QLatin1String(word, N - 1);
    }
    if (text.size() != qsizetype(N - 1))
        return false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const char16_t c = text[qsizetype(i)].unicode();
        const char16_t upper = (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
        if (upper != char16_t(word[i]))
            return false;
    }
    return true;
}

// The text upper-cased, as QString::toUpper gives it.
QString UpperCased(QStringView text);

// True when held equals the upper-cased form of text.
bool EqualsUpperCased(QStringView held, QStringView text);

} // namespace TemplateText
