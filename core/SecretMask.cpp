/*
 * Scans the text from left to right and masks the secret where no letter or digit touches it.
 */
#include "core/SecretMask.h"

namespace {

// Positions outside the text join nothing, so a secret at either end can still be masked.
bool JoinsWord(const QString& text, qsizetype at) {
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

} // namespace

QString MaskSecret(const QString& text, const QString& secret) {
    if (secret.isEmpty())
        return text;
    const QString mask = QStringLiteral("******");
    QString result = text;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = result.indexOf(secret, from);
        if (at < 0)
            break;
        const qsizetype end = at + secret.size();
        if (JoinsWord(result, at - 1) || JoinsWord(result, end)) {
            // Moves on by one character only, so that an overlapping match is still found.
            from = at + 1;
            continue;
        }
        result.replace(at, secret.size(), mask);
        // Continues behind the mask; a secret such as "*" would otherwise match inside it without
        // end.
        from = at + mask.size();
    }
    return result;
}
