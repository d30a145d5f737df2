#include "ItemMessageKeys.h"

#include "core/TextHelpers.h"

#include <limits>

namespace {

const QString Blank = QStringLiteral(" ");
const QString Separator = QStringLiteral("=");

} // namespace

MessageKeys::MessageKeys(const QString& text) : m_text(text) {
    // Every blank (and the start of the text) can open at most one key: the
    // characters up to the next "=", when no blank comes first.
    qsizetype keyStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            keyStart = i + 1;
        } else if (c == QLatin1Char('=') && keyStart >= 0) {
            m_keys.insert(text.mid(keyStart, i - keyStart).toCaseFolded());
            keyStart = -1;
        }
    }
}

QString MessageKeys::Value(const QString& key, bool decode) const {
    if (!m_keys.contains(key.toCaseFolded()))
        return QString();
    return GetKeyValue(m_text, key, Separator, decode, Blank);
}

QString MessageKeys::DecodedOr(const QString& key, const QString& alias) const {
    const QString value = Decoded(key);
    return value.isEmpty() ? Decoded(alias) : value;
}

QStringList ItemMessagePassTexts(const MessageKeys& message) {
    QString outer = message.Text();
    const QString raw = message.Raw(NestedSerialisationKey);
    if (!raw.isEmpty())
        outer.remove(raw, Qt::CaseSensitive);
    QStringList passes{outer};
    const QString nested = message.Decoded(NestedSerialisationKey);
    if (!nested.isEmpty())
        passes << nested;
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
