#include "dialogs/BoxText.h"

namespace {

constexpr QChar kLoneLineFeed = QChar::LineSeparator;
constexpr QChar kLoneCarriageReturn = QChar(0x240D);

} // namespace

QString TextForBox(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            shown += QChar(QChar::ParagraphSeparator);
            ++i;
        } else if (c == QLatin1Char('\n')) {
            shown += kLoneLineFeed;
        } else if (c == QLatin1Char('\r')) {
            shown += kLoneCarriageReturn;
        } else {
            shown += c;
        }
    }
    return shown;
}

QString TextFromBox(const QString& shown) {
    QString text;
    text.reserve(shown.size());
    for (const QChar c : shown) {
        if (c == QChar::ParagraphSeparator)
            text += QStringLiteral("\r\n");
        else if (c == kLoneLineFeed)
            text += QLatin1Char('\n');
        else if (c == kLoneCarriageReturn)
            text += QLatin1Char('\r');
        else
            text += c;
    }
    return text;
}
