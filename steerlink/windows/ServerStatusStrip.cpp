/*
 * Lays out the server control's caption, status and two buttons, and links them to the control in
 * both directions. A click calls the control, whose displayChanged signal then brings the new
 * state back through refresh, so the buttons never change their own look.
 */
#include "ServerStatusStrip.h"

#include "StatusLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace steerlink {

ServerStatusStrip::ServerStatusStrip(NetworkControlServer& control, QWidget* parent, Rows rows)
    : QWidget(parent), m_control(&control), m_lblStatusDesc(new QLabel(this)),
      m_lblStatus(new StatusLabel(this)), m_cmdListen(new QPushButton(this)),
      m_cmdBoot(new QPushButton(QStringLiteral("Boot"), this)) {
    if (rows == Rows::One) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(m_lblStatusDesc);
        // Stretch 1 gives the status label the spare width, while the other widgets have none.
        layout->addWidget(m_lblStatus, 1);
        layout->addWidget(m_cmdListen);
        layout->addWidget(m_cmdBoot);
        // Wide enough for the state a controller's address makes.
        m_lblStatus->setMinimumWidth(
            m_lblStatus->fontMetrics().horizontalAdvance(QStringLiteral("Cont : 255.255.255.255")));
        // The height stays at the layout's hint, and only the width may vary.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        setFixedSize(kStripWidth, kStripHeight);
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        layout->addWidget(m_lblStatusDesc, 0, 0);
        layout->addWidget(m_cmdListen, 0, 1);
        layout->addWidget(m_lblStatus, 1, 0);
        layout->addWidget(m_cmdBoot, 1, 1);
        // Spare width goes to the texts in column 0 rather than to the buttons.
        layout->setColumnStretch(0, 1);
    }

    connect(&control, &NetworkControlServer::displayChanged, this, &ServerStatusStrip::refresh);
    // The strip can outlive the control, and its buttons stay clickable then, so each click checks
    // the pointer first.
    connect(m_cmdListen, &QPushButton::clicked, this, [this] {
        if (m_control)
            m_control->clickListenButton();
    });
    connect(m_cmdBoot, &QPushButton::clicked, this, [this] {
        if (m_control)
            m_control->clickBootButton();
    });
    // Sets the first texts and button visibility, including the Listen button's caption, which the
    // constructor leaves empty.
    refresh();
}

void ServerStatusStrip::refresh() {
    if (!m_control)
        return;
    m_lblStatusDesc->setText(m_control->Caption());
    m_lblStatus->display(m_control->statusLabelText(), m_control->statusLabelColour());
    m_cmdListen->setText(m_control->listenButtonCaption());
    m_cmdListen->setVisible(m_control->ShowListenButton());
    m_cmdBoot->setVisible(m_control->ShowBootButton());
}

} // namespace steerlink
