#pragma once

#include <QtGlobal>

class ServiceWindow;
class clsZNTItemInfo;
class clsZNTService;

// Completes an item that names cart n (above 0, already in CartNumber) from
// the playout system's files of that cart: description lines and length from
// the cart record, music-rights data and web keys from its item-data file
// (".INF"), its pictures, and its notes (".RTF" else ".TXT", ".DAB", ".RT"),
// loaded through the owner's rich-text box. withCustomFields (the short key
// form) also reads the three custom fields. Missing or unreadable files leave
// their fields as they were.
void CartEnrichment(ServiceWindow& owner, qint32 n, clsZNTItemInfo& item, bool withCustomFields);

// Fills the eight music-rights texts and the two durations from the
// "Copyright" section of cart n's item-data file, every field (a missing key
// gives "" or 0). Does nothing for cart 0 or when the file does not exist.
void ReadCartCopyrightIntoItem(qint32 n, clsZNTItemInfo& item);

// Sets ItemName, Artist1Name and Artist2Name from the description lines that
// the service's CartItemNameLine, CartArtist1Line and CartArtist2Line select
// (1 to 3; any other value leaves the field). Empty lines are copied too.
// Without a service the lines 1, 2 and 3 are taken.
void MapCartLines(ServiceWindow& owner, clsZNTItemInfo& item);
void MapCartLines(const clsZNTService* service, clsZNTItemInfo& item);
