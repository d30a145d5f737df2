/*
 * Turns Qt keys and modifiers into small numeric codes, by arithmetic for runs of keys and by a
 * table for the rest.
 */
#include "app/tools/KeyCodes.h"

#include <utility>

qint32 KeyCodeOf(int qtKey) {
    // Qt numbers these keys by their capital character, so Key_A is already 65.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    static constexpr std::pair<int, qint32> named[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9}, {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Escape, 27}, {Qt::Key_Space, 32},  {Qt::Key_PageUp, 33},
        {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},    {Qt::Key_Home, 36},   {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},  {Qt::Key_Down, 40},   {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},
    };
    for (const auto& [key, code] : named) {
        if (key == qtKey)
            return code;
    }
    return 0;
}

qint32 ShiftBitsOf(Qt::KeyboardModifiers modifiers) {
    // The bits combine: Shift with Ctrl gives 3.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}
