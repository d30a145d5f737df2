#pragma once

#include "core/ItemInfo.h"

#include <QString>
#include <QtGlobal>

class ServiceWindow;

// The item messages of the playout system's controller item commands:
// blank-separated Key=value pairs describing one item. A message whose sender
// version ("SerVer") is 3.005011 or more uses the short key form.
//
// The parsers reach the service window only through its interface: its
// service (item slots for "Promote", the cart line settings, the timing
// setting), the slot setters (to empty a promoted slot) and its rich-text box
// (the notes' plain and rich forms, the cart's notes files). They write no
// log line.

// Result of the parsers.
enum ItemMessageResult : qint32 {
    ItemMessageHasInformation = 0, // store the record
    ItemMessageEmpty = 1,          // the record equals a new, empty record
};

// Parses message into item. A null item gets a new record; "Promote"
// replaces it with a copy of the named slot's record (and empties that
// slot). Returns an ItemMessageResult.
qint32 ParseItemMessage(ServiceWindow& owner, const QString& message, ItemInfoPtr& item);

// The short key form, for a record that exists and has been promoted.
qint32 ParseItemMessageCompact(ServiceWindow& owner, const QString& message, clsZNTItemInfo& item);
