/*
 * Cuts a command text at its separators with GetNextField, and strips one leading separator for
 * callers that want the text whole.
 */
#include "outputs/CommandPieces.h"

#include "core/TextHelpers.h"

QStringList SplitCommandPieces(const QString& text) {
    QStringList pieces;
    // Positions count from 1: after a leading "####" reading starts at 5, and a foundAt of 0 means
    // that no separator follows.
    int start = text.startsWith(kCommandSeparator) ? int(kCommandSeparator.size()) + 1 : 1;
    while (start <= text.size()) {
        int foundAt = 0;
        const QString piece = GetNextField(text, start, kCommandSeparator, foundAt, false, true);
        if (foundAt == 0) {
            // The last piece; only blanks (or nothing) after a separator make none.
            if (!piece.isEmpty())
                pieces.append(piece);
            break;
        }
        pieces.append(piece);
        start = foundAt + int(kCommandSeparator.size());
    }
    return pieces;
}

QString StripCommandPrefix(const QString& text) {
    return text.startsWith(kCommandSeparator) ? text.mid(kCommandSeparator.size()) : text;
}
