/*
 * Keeps a scroll position for each service but moves only the shown one. newText stores and
 * measures a text; step moves the shown text left and copies it into m_drawing, from which the
 * window paints. A position is the text's left edge within the text area, so one equal to the
 * area's width lies just outside on the right. m_current is 0 while there are no services.
 */
#include "lumacast/ScrollDisplay.h"

const QString ScrollDisplay::kCaption = QStringLiteral("Tolvane Ltd. DAB Server");

void ScrollDisplay::setAreaWidth(int twips) {
    m_areaWidth = twips;
    for (Service& service : m_services) {
        if (service.position > m_areaWidth)
            service.position = m_areaWidth;
    }
}

int ScrollDisplay::addService() {
    if (m_services.isEmpty())
        m_current = 1;
    Service service;
    service.position = m_areaWidth;
    m_services.append(service);
    return int(m_services.size());
}

void ScrollDisplay::clear() {
    m_services.clear();
    m_current = 0;
}

void ScrollDisplay::newText(int index, const QString& text, bool resetPosition) {
    if (!valid(index))
        return;
    Service& service = m_services[index - 1];
    service.text = text;
    service.text.remove(QLatin1Char('\r'));
    service.text.remove(QLatin1Char('\n'));
    // Measured once here because step needs the width on each tick. Without a measure the width is
    // 0 and step prints nothing.
    service.width = m_measure ? m_measure(service.text) : 0;
    if (resetPosition)
        service.position = m_areaWidth;
    step();
}

bool ScrollDisplay::step() {
    if (!valid(m_current))
        return false;
    Service& service = m_services[m_current - 1];
    if (service.text.isEmpty() || service.width <= 0)
        return false;
    // Widths and positions stay far inside the int range: the text area is a
    // few thousand twips and a DLS text is one bounded line.
    if (service.width + service.position < 0)
        service.position = m_areaWidth;
    // A text 3000 wide in an area of 7755 is printed from 7705 down to -3045, one step past its
    // end, and then starts over from the right.
    service.position -= kStepTwips;
    m_drawing = {true, service.text, service.position};
    return true;
}

void ScrollDisplay::showPrevious() {
    if (m_services.isEmpty())
        return;
    moveTo(m_current - 1 < 1 ? serviceCount() : m_current - 1);
}

void ScrollDisplay::showNext() {
    if (m_services.isEmpty())
        return;
    moveTo(m_current + 1 > serviceCount() ? 1 : m_current + 1);
}

void ScrollDisplay::moveTo(int index) {
    // Read before m_current changes. A position too far left for the new text corrects itself:
    // -4000 taken over by a text 1000 wide makes the next step restart at the right edge.
    const int taken = valid(m_current) ? m_services[m_current - 1].position : m_areaWidth;
    m_current = index;
    m_windowCaption = m_services[index - 1].caption;
    m_services[index - 1].position = taken;
}

void ScrollDisplay::show(int index) {
    if (valid(index))
        m_current = index;
}

void ScrollDisplay::setConnected(int index, bool connected, const QString& address,
                                 const QString& client) {
    if (!valid(index))
        return;
    QString& caption = m_services[index - 1].caption;
    // The three arguments are filled in one pass, so a "%1" inside a client's name is not replaced
    // in turn.
    caption = connected ? QStringLiteral("%1 - %2(%3) connected").arg(kCaption, client, address)
                        : kCaption;
    // The window caption follows the latest connection event, even for a service that is not
    // shown.
    m_windowCaption = caption;
}

void ScrollDisplay::setDisconnected(int index) {
    if (!valid(index))
        return;
    m_services[index - 1].caption = kCaption;
    m_windowCaption = kCaption;
}

QString ScrollDisplay::text(int index) const {
    return valid(index) ? m_services[index - 1].text : QString();
}

int ScrollDisplay::textWidth(int index) const {
    return valid(index) ? m_services[index - 1].width : 0;
}

int ScrollDisplay::position(int index) const {
    return valid(index) ? m_services[index - 1].position : 0;
}

QString ScrollDisplay::caption(int index) const {
    return valid(index) ? m_services[index - 1].caption : QString();
}
