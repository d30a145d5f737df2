/*
 * Turns a status code into a word and a colour by two lookups: the row of the kind's column gives
 * the colour, and the code itself indexes a list of words shared by the kinds. A gap in the row
 * gives "Unknown" in that row's own colour.
 */
#include "core/OutputStatusText.h"

#include "core/OutputTypes.h"

namespace {

constexpr qint32 Y = StatusColorYellow;
constexpr qint32 R = StatusColorRed;
constexpr qint32 W = StatusColorWindow;
// Zero can mark a gap because none of the three colours above is zero.
constexpr qint32 None = 0; // the kind does not show the code

struct ColumnColours {
    StatusColumn column;
    qint32 colour[13]; // by code 0 to 12; None where the kind shows "Unknown"
    qint32 unknown;
};

// In the HTTP row code 3 is a gap, so it shows "Unknown" in yellow; code 6 in the Standard row
// shows it in red.
constexpr ColumnColours kColumns[] = {
    {StatusColumn::Standard, {Y, W, W, W, W, R, None, None, None, None, None, None, None}, R},
    {StatusColumn::File, {Y, W, W, W, W, R, R, R, None, None, None, None, None}, R},
    {StatusColumn::Web, {Y, W, W, W, W, R, R, R, R, None, None, None, None}, R},
    {StatusColumn::HTTP, {Y, Y, Y, None, W, R, None, None, None, Y, Y, Y, Y}, Y},
    {StatusColumn::Encoder, {Y, None, None, None, W, R, None, None, None, Y, Y, Y, Y}, Y},
};

// Indexed by status code, so the order must follow OutputStatus: 4 gives "OK".
const char* const kWords[13] = {
    "Off",    "Connecting",        "Connected",        "Logging On",  "OK",
    "Error",  "Source File Prob.", "Dest. File Prob.", "FTP Problem", "Starting",
    "Paused", "Stopping",          "Stopped",
};

const ColumnColours& Column(StatusColumn column) {
    for (const ColumnColours& entry : kColumns) {
        if (entry.column == column)
            return entry;
    }
    return kColumns[0];
}

} // namespace

QString OutputStatusWord(StatusColumn column, qint32 status, qint32& statusColor) {
    const ColumnColours& entry = Column(column);
    // The range is tested first, so that a code such as -1 or 13 never indexes the array.
    const bool shown = status >= 0 && status <= 12 && entry.colour[status] != None;
    if (!shown) {
        statusColor = entry.unknown;
        return QStringLiteral("Unknown");
    }
    statusColor = entry.colour[status];
    // File and web outputs write this one word with a small letter.
    if (status == OutputStatusLoggingOn &&
        (column == StatusColumn::File || column == StatusColumn::Web))
        return QStringLiteral("Logging on");
    return QString::fromLatin1(kWords[status]);
}
