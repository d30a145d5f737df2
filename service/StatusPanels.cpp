/*
 * Keeps the status bar's texts and visibilities in lists indexed by a key's position in Keys, and
 * emits changed only when a value really differs, so listeners can redraw on each signal.
 */
#include "service/StatusPanels.h"

// The order counts: frmService builds its labels by walking this list and finds them again by
// position.
const QStringList StatusPanels::Keys = {
    QStringLiteral("steerlink"),
    QStringLiteral("bouncecontrol"),
    QStringLiteral("travel"),
    QStringLiteral("information"),
};

StatusPanels::StatusPanels(QObject* parent)
    : QObject(parent), m_texts(Keys.size()), m_panelVisible(Keys.size(), true) {}

QString StatusPanels::Text(const QString& key) const {
    const int i = IndexOf(key);
    return i >= 0 ? m_texts[i] : QString();
}

void StatusPanels::SetText(const QString& key, const QString& text) {
    const int i = IndexOf(key);
    // The unknown-key test comes first, since -1 must not index the list.
    if (i < 0 || m_texts[i] == text)
        return;
    m_texts[i] = text;
    emit changed();
}

bool StatusPanels::PanelVisible(const QString& key) const {
    const int i = IndexOf(key);
    return i >= 0 && m_panelVisible[i];
}

void StatusPanels::SetPanelVisible(const QString& key, bool visible) {
    const int i = IndexOf(key);
    if (i < 0 || m_panelVisible[i] == visible)
        return;
    m_panelVisible[i] = visible;
    emit changed();
}

void StatusPanels::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit changed();
}
