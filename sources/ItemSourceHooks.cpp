/*
 * Answers each hook with a fixed result or the key code it was given, and never writes through the
 * reference parameters, so the caller's variables keep their values across the call.
 */
#include "ItemSourceHooks.h"

void NotifyCartChosen(qint32& cartNumber) {
    Q_UNUSED(cartNumber);
}

void NotifyCartScrollPosition(qint32 position) {
    Q_UNUSED(position);
}

qint32 FilterKeyCode(qint32& keyCode, qint32 shift, qint32 extra) {
    Q_UNUSED(shift);
    Q_UNUSED(extra);
    return keyCode;
}

bool IsCartPreviewKeyEnabled(qint16& value) {
    Q_UNUSED(value);
    return false;
}

qint32 StartCartPreview(qint32& cartNumber, qint32 state, qint32 extra) {
    Q_UNUSED(cartNumber);
    Q_UNUSED(state);
    Q_UNUSED(extra);
    return 0;
}

void PreparePrintPreview(qint32 cartNumber, QObject* viewer) {
    Q_UNUSED(cartNumber);
    Q_UNUSED(viewer);
}

void HandleCtrlKey(qint32 value) {
    Q_UNUSED(value);
}

void HandleCtrlShiftKey() {}

// cancel is not set here, so the caller must give it a value before the call.
void ReportTransferProgress(double& percentage, qint32& transferTag, bool& cancel) {
    Q_UNUSED(percentage);
    Q_UNUSED(transferTag);
    Q_UNUSED(cancel);
}
