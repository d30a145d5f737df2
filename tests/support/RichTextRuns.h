#pragma once

// The formatted cart notes fixture, and a text document's runs written out
// so that tests compare formatting as lists of text.
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

// Bold, italic, underlined, sized and coloured text in three paragraphs,
// one with a line break (tests/fixtures/richtext/cart-notes.rtf).
inline QByteArray FormattedNotesBytes() {
    QFile file(QStringLiteral(ZNT_FIXTURES_DIR "/richtext/cart-notes.rtf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run's formatting as words: "b i u 18pt #c00000"; "-" for none.
inline QString DescribeFormat(const QTextCharFormat& format) {
    QStringList words;
    if (format.fontWeight() >= QFont::DemiBold)
        words << QStringLiteral("b");
    if (format.fontItalic())
        words << QStringLiteral("i");
    if (format.fontUnderline())
        words << QStringLiteral("u");
    if (format.hasProperty(QTextFormat::FontPointSize))
        words << QString::number(format.fontPointSize()) + QStringLiteral("pt");
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        words << format.foreground().color().name();
    return words.isEmpty() ? QStringLiteral("-") : words.join(QLatin1Char(' '));
}

// Every run of the document: "block|text|format".
inline QStringList TextRuns(const QTextDocument& document) {
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            out << QStringLiteral("%1|%2|%3")
                       .arg(block.blockNumber())
                       .arg(it.fragment().text(), DescribeFormat(it.fragment().charFormat()));
    }
    return out;
}

// The runs of the fixture that show each kind of formatting.
inline QStringList FormattedNotesSamples() {
    return {QStringLiteral("0|Live Session|b 12pt"), QStringLiteral("1|with|i 12pt"),
            QStringLiteral("1|special guests|u 12pt"), QStringLiteral("1|Big Red|18pt #c00000"),
            QStringLiteral("2|bold|b #0070c0")};
}
