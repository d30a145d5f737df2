#pragma once

#include <QtCore/qnamespace.h>
#include <QtGlobal>

// Key codes as the windows' key handlers and the item sources' key hooks
// count them: letters and digits by their capital character, Tab 9,
// Enter 13, Esc 27, Space 32, Page Up 33 to Down 40, Insert 45, Delete 46,
// F1 to F12 112 to 123; 0 for a key outside these.
qint32 KeyCodeOf(int qtKey);
// The modifier bits of the same handlers: Shift 1, Ctrl 2, Alt 4.
qint32 ShiftBitsOf(Qt::KeyboardModifiers modifiers);

inline constexpr qint32 KeyCodeTab = 9;
