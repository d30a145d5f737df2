/*
 * Holds the window's fixed geometry and moves its saved state to and from the registry. The
 * geometry functions are plain lookups: a mode, an arrow or a point in twips goes in, and a
 * rectangle, size or arrow comes out. arrowAt and arrowImageRect describe the same two buttons in
 * different units, so a change to one has to be matched in the other.
 */
#include "lumacast/LumacastLayout.h"

#include "core/LeadingNumber.h"
#include "core/Registry.h"
#include "platform/SettingsStore.h"

namespace LumacastLayout {

namespace {

const QString kKey = QStringLiteral("Software\\Tolvane\\Lumaview");

// Values are kept as text. A missing one reads as "0", so a first start gets position 0,0 with
// both modes off.
qint32 readNumber(const QString& name) {
    return RoundToLong(LeadingNumber(
        GetRegistryStringOrDefault(HKEY_LOCAL_MACHINE, kKey, name, QStringLiteral("0"))));
}

void writeText(const QString& name, const QString& value) {
    SaveRegistryString(HKEY_LOCAL_MACHINE, kKey, name, value, QString());
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TextArea textArea(bool miniMode) {
    if (miniMode)
        return {QRect(0, 0, 4800, 975), 26};
    return {QRect(705, 1920, 7755, 1875), 72};
}

QSize innerSizePixels(bool miniMode) {
    // 12000 by 4200 twips give 800 by 280 pixels; mini mode's 4800 by 975 give 320 by 65.
    const QSize twips = miniMode ? textArea(true).twips.size() : kRadioTwips;
    return {toPixels(twips.width()), toPixels(twips.height())};
}

Arrow arrowAt(QPoint twips) {
    // The bounds are inclusive: 2415 to 3300 twips are pixel rows 161 to 220.
    if (twips.y() < 2415 || twips.y() > 3300)
        return Arrow::None;
    if (twips.x() >= 9300 && twips.x() <= 10215)
        return Arrow::Left;
    // Points between the two column ranges, such as x = 10300, belong to neither button.
    if (twips.x() >= 10410 && twips.x() <= 11400)
        return Arrow::Right;
    return Arrow::None;
}

QRect arrowImageRect(Arrow arrow) {
    switch (arrow) {
    case Arrow::Left:
        return {620, 165, 60, 55};
    case Arrow::Right:
        return {700, 165, 60, 55};
    case Arrow::None:
        break;
    }
    return {};
}

WindowState loadWindowState() {
    WindowState state;
    state.topLeftTwips = QPoint(readNumber(QStringLiteral("Position.Left")),
                                readNumber(QStringLiteral("Position.Top")));
    state.miniMode = readNumber(QStringLiteral("Position.MiniMode")) != 0;
    state.alwaysOnTop = readNumber(QStringLiteral("Position.AlwaysOnTop")) != 0;
    return state;
}

void saveWindowState(const WindowState& state) {
    // Position and modes land together.
    SettingsBatch batch(SettingsStore::instance());
    writeText(QStringLiteral("Position.Left"), QString::number(state.topLeftTwips.x()));
    writeText(QStringLiteral("Position.Top"), QString::number(state.topLeftTwips.y()));
    writeText(QStringLiteral("Position.AlwaysOnTop"), flag(state.alwaysOnTop));
    writeText(QStringLiteral("Position.MiniMode"), flag(state.miniMode));
    batch.commit();
}

} // namespace LumacastLayout
