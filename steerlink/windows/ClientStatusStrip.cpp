/*
 * Shows a client control's caption and status in a small fixed-size widget. The strip keeps no
 * display state: each displayChanged signal makes refresh read the texts and colour from the
 * control again.
 */
#include "ClientStatusStrip.h"

#include "StatusLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace steerlink {

ClientStatusStrip::ClientStatusStrip(NetworkControlClient& control, QWidget* parent)
    : QWidget(parent), m_control(&control), m_lblStatusDesc(new QLabel(this)),
      m_lblStatus(new StatusLabel(this)) {
    setFixedSize(kStripWidth, kStripHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_lblStatusDesc);
    layout->addWidget(m_lblStatus);
    connect(&control, &NetworkControlClient::displayChanged, this, &ClientStatusStrip::refresh);
    // The signal reports only later changes, so the first state is fetched here.
    refresh();
}

void ClientStatusStrip::refresh() {
    if (!m_control)
        return;
    m_lblStatusDesc->setText(m_control->Caption());
    m_lblStatus->display(m_control->statusLabelText(), m_control->statusLabelColour());
}

} // namespace steerlink
