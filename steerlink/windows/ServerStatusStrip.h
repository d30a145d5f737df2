#pragma once

#include "steerlink/NetworkControlServer.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace steerlink {

class StatusLabel;

// The server control's strip: caption, status label and the Listen/Deafen
// and Boot buttons. It shows the control's display state and passes the
// button clicks to it. The standard strip has the control's fixed size, in
// two rows; a host short of height may lay it out in one row instead, as
// wide as its texts need.
class ServerStatusStrip : public QWidget {
    Q_OBJECT

public:
    enum class Rows { Two, One };

    explicit ServerStatusStrip(NetworkControlServer& control, QWidget* parent = nullptr,
                               Rows rows = Rows::Two);

    QLabel* captionLabel() const { return m_lblStatusDesc; }
    StatusLabel* statusLabel() const { return m_lblStatus; }
    QPushButton* listenButton() const { return m_cmdListen; }
    QPushButton* bootButton() const { return m_cmdBoot; }

private:
    void refresh();

    QPointer<NetworkControlServer> m_control;
    QLabel* m_lblStatusDesc;
    StatusLabel* m_lblStatus;
    QPushButton* m_cmdListen;
    QPushButton* m_cmdBoot;
};

} // namespace steerlink
