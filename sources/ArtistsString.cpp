/*
 * Joins up to three artist names in order, choosing each separator by what is already collected
 * and what follows.
 */
#include "ArtistsString.h"

#include "core/ItemInfo.h"
#include "playout/PlayoutText.h"

QString BuildArtistsString(const clsZNTItemInfo& item) {
    QString s;
    if (!item.Artist1Name.isEmpty())
        s = TrimBlanks(item.Artist1Name);
    if (!item.Artist2Name.isEmpty()) {
        // Testing s, not Artist1Name, avoids a leading separator: without a first artist, "Bob"
        // and "Cy" give "Bob and Cy".
        if (s.isEmpty())
            s = TrimBlanks(item.Artist2Name);
        else if (item.Artist3Name.isEmpty())
            s += QStringLiteral(" and ") + TrimBlanks(item.Artist2Name);
        else
            s += QStringLiteral(", ") + TrimBlanks(item.Artist2Name);
    }
    if (!item.Artist3Name.isEmpty()) {
        if (s.isEmpty())
            s = TrimBlanks(item.Artist3Name);
        else
            s += QStringLiteral(" and ") + TrimBlanks(item.Artist3Name);
    }
    return s;
}
