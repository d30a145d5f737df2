#pragma once

#include <QString>

class clsZNTItemInfo;

// The record's artists as one text: "Ann", "Ann and Bob", "Ann, Bob and Cy".
// Each name is trimmed of blanks; a name of blanks only still counts as
// given (and joins as nothing).
QString BuildArtistsString(const clsZNTItemInfo& item);
