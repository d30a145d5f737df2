// The rich-text codec: any bytes read as a rich-text document, and any text
// through a minimal document and back, which must give the text again (each
// line break as CR LF).
#include "FuzzSupport.h"

#include "platform/richtext/RtfCodec.h"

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

    // Any text, beyond windows-1252 too.
    const QString text = QString::fromUtf8(bytes);
    const QString written = Rtf::FromPlainText(text);
    if (!Rtf::IsDocument(written))
        Fuzz::Fail("the written text is no rich-text document");
    if (Rtf::ToPlainText(written) != WithCrLfBreaks(text))
        Fuzz::Fail("the round trip changed the text");
    return 0;
}
