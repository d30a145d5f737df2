/*
 * Declares a widget that watches a client control it does not own and mirrors its display state in
 * two labels.
 */
#pragma once

#include "steerlink/NetworkControlClient.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace steerlink {

class StatusLabel;

// The client control's strip: caption and status label.
class ClientStatusStrip : public QWidget {
    Q_OBJECT

public:
    explicit ClientStatusStrip(NetworkControlClient& control, QWidget* parent = nullptr);

    QLabel* captionLabel() const { return m_lblStatusDesc; }
    StatusLabel* statusLabel() const { return m_lblStatus; }

private:
    void refresh();

    // Becomes null when the control is destroyed, which refresh checks before reading from it.
    QPointer<NetworkControlClient> m_control;
    QLabel* m_lblStatusDesc;
    StatusLabel* m_lblStatus;
};

} // namespace steerlink
