// The rich-text codec: any bytes read as a rich-text document, as plain text
// and into a text document with its formatting, which must hold the same
// text and be written back as it reads; and any text through a minimal
// document and back, which must give the text again (each line break as
// CR LF).
#include "FuzzSupport.h"

#include "platform/richtext/RtfCodec.h"
#include "platform/richtext/RtfDocument.h"

#include <QTextDocument>

namespace {

QString WithCrLfBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += QLatin1String("\r\n");
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Fuzz::Bytes(data, size);

    // A document as a file holds it.
    const QString document = Fuzz::Text(bytes);
    Rtf::IsDocument(document);
    const QString plain = Rtf::ToPlainText(document);
    if (plain.size() > 2 * document.size() + 2)
        Fuzz::Fail("more text than the document could hold");

    // With its formatting: the text a box shows for the plain text, and once
    // written, the same document again on every later write.
    QTextDocument shown;
    Rtf::ToDocument(document, shown);
    QTextDocument shownPlain;
    shownPlain.setPlainText(plain);
    if (shown.toPlainText() != shownPlain.toPlainText())
        Fuzz::Fail("the formatted document holds other text than the plain one");
    const QString rewritten = Rtf::FromDocument(shown);
    QTextDocument readBack;
    Rtf::ToDocument(rewritten, readBack);
    if (readBack.toPlainText() != shown.toPlainText())
        Fuzz::Fail("the written document reads back with other text");
    if (Rtf::FromDocument(readBack) != rewritten)
        Fuzz::Fail("the written document reads back with other formatting");

    // Any text, beyond windows-1252 too.
    const QString text = QString::fromUtf8(bytes);
    const QString written = Rtf::FromPlainText(text);
    if (!Rtf::IsDocument(written))
        Fuzz::Fail("the written text is no rich-text document");
    if (Rtf::ToPlainText(written) != WithCrLfBreaks(text))
        Fuzz::Fail("the round trip changed the text");
    return 0;
}
