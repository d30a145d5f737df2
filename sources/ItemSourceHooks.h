#pragma once

#include <QtGlobal>

class QObject;

// Fixed points at which the windows and the FTP upload call into the item
// sources. This program attaches no behaviour to them: each leaves its
// arguments as they are and gives the neutral answer, so every caller goes
// on as if nothing had been asked.

// The cart browser chose a cart while it hands carts to the cart player.
void NotifyCartChosen(qint32& cartNumber);
// A scroll position of the cart browser's cart panel.
void NotifyCartScrollPosition(qint32 position);
// A key before its window handles it: gives the key code unchanged.
qint32 FilterKeyCode(qint32& keyCode, qint32 shift, qint32 extra);
// Whether the cart preview answers to the key; never in this program.
bool IsCartPreviewKeyEnabled(qint16& value);
// Starts a preview of a cart; gives 0.
qint32 StartCartPreview(qint32& cartNumber, qint32 state, qint32 extra = 0);
// Prepares a cart's print preview in a viewer window.
void PreparePrintPreview(qint32 cartNumber, QObject* viewer);
// Ctrl and Ctrl+Shift key commands of the cart browser.
void HandleCtrlKey(qint32 value);
void HandleCtrlShiftKey();
// Progress of an FTP upload after each block: the cancel flag stays as it
// is, so an upload never stops on it.
void ReportTransferProgress(double& percentage, qint32& transferTag, bool& cancel);
