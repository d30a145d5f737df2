/*
 * The window around LumacastServer: it paints the radio or the bare text area and turns mouse, key
 * and menu input into calls on the server and its display. Load restores the saved state, then
 * loads the services, whose signals fill the popup menu. After that each drawingChanged repaints
 * the text area from the display's last drawing, and closing stops the scrolling and saves the
 * state. Layout and scroll positions are in twips, while Qt's events and painting are in pixels,
 * so values are converted where the two meet.
 */
#include "lumacast/frmServer.h"

#include "lumacast/RadioArtwork.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

using LumacastLayout::Arrow;
using LumacastLayout::toPixels;
using LumacastLayout::toTwips;

frmServer::frmServer(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_lumacast(this), m_popup(new QMenu(this)) {
    setWindowTitle(ScrollDisplay::kCaption);
    buildMenu();
    m_lumacast.display().setMeasure([this](const QString& text) { return measureTwips(text); });
    // Connected before Load runs, because the menu's service entries are built from these signals.
    connect(&m_lumacast, &LumacastServer::serviceAdded, this, &frmServer::addServiceEntry);
    connect(&m_lumacast, &LumacastServer::servicesCleared, this, &frmServer::removeServiceEntries);
    // Only the text area is repainted on a scroll step, not the whole radio. The rectangle is
    // worked out at each signal because it depends on the current mode.
    connect(&m_lumacast, &LumacastServer::drawingChanged, this,
            [this] { update(textAreaPixels()); });
    connect(&m_lumacast, &LumacastServer::captionChanged, this, &QWidget::setWindowTitle);
    connect(&m_lumacast, &LumacastServer::statusChanged, this, &QWidget::setToolTip);
    applyDisplayMode();
}

frmServer::~frmServer() = default;

void frmServer::buildMenu() {
    m_miniModeAction = m_popup->addAction(QStringLiteral("Mini-Mode"));
    m_miniModeAction->setCheckable(true);
    connect(m_miniModeAction, &QAction::triggered, this, &frmServer::toggleMiniMode);
    m_alwaysOnTopAction = m_popup->addAction(QStringLiteral("Always On Top"));
    m_alwaysOnTopAction->setCheckable(true);
    connect(m_alwaysOnTopAction, &QAction::triggered, this, &frmServer::toggleAlwaysOnTop);
    m_popup->addSeparator();
}

bool frmServer::Load(IniFile& ini, Prompter& prompter) {
    const LumacastLayout::WindowState state = LumacastLayout::loadWindowState();
    m_miniMode = state.miniMode;
    // setChecked does not emit triggered, so this sets the tick without running toggleMiniMode.
    m_miniModeAction->setChecked(m_miniMode);
    // This flips the current state rather than setting it, so it relies on the flag still being
    // off when Load runs.
    if (state.alwaysOnTop)
        toggleAlwaysOnTop();
    move(toPixels(state.topLeftTwips.x()), toPixels(state.topLeftTwips.y()));
    // Has to come before loadServices: each added service takes the text area's width as its
    // starting position, and that width depends on the mode.
    applyDisplayMode();
    if (!m_lumacast.loadServices(ini, prompter))
        return false;
    if (m_lumacast.display().serviceCount() > 0)
        m_lumacast.setScrolling(true);
    return true;
}

void frmServer::NewDLSText(int index, const QString& text, bool resetPosition) {
    m_lumacast.NewDLSText(index, text, resetPosition);
}

QRect frmServer::textAreaPixels() const {
    const QRect twips = LumacastLayout::textArea(m_miniMode).twips;
    return {toPixels(twips.x()), toPixels(twips.y()), toPixels(twips.width()),
            toPixels(twips.height())};
}

QFont frmServer::textFont() const {
    QFont font(QStringLiteral("Arial"), LumacastLayout::textArea(m_miniMode).fontPointSize,
               QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int frmServer::measureTwips(const QString& text) const {
    // Measured with the font that paintTextArea draws with, so the scroll wraps when the drawn
    // text has really left. An advance of 200 pixels becomes 3000 twips.
    return toTwips(QFontMetrics(textFont()).horizontalAdvance(text));
}

void frmServer::applyDisplayMode() {
    setFixedSize(LumacastLayout::innerSizePixels(m_miniMode));
    // Going from full to mini mode narrows the area from 7755 to 4800 twips, and positions beyond
    // the new width are pulled back to it.
    m_lumacast.display().setAreaWidth(LumacastLayout::textArea(m_miniMode).twips.width());
    update();
}

void frmServer::toggleMiniMode() {
    m_miniMode = !m_miniMode;
    m_miniModeAction->setChecked(m_miniMode);
    applyDisplayMode();
}

void frmServer::toggleAlwaysOnTop() {
    m_alwaysOnTop = !m_alwaysOnTop;
    m_alwaysOnTopAction->setChecked(m_alwaysOnTop);
    // Both values are read before the flag changes, since isVisible() would be false afterwards. A
    // window not yet shown, as when Load runs before the first show, stays hidden.
    const bool visible = isVisible();
    const QPoint place = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, m_alwaysOnTop);
    // Changing the flag hides the window; show it again where it was,
    // without taking the focus.
    if (visible) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        move(place);
        show();
    }
}

void frmServer::addServiceEntry(int index, const QString& loginName) {
    QAction* entry = m_popup->addAction(loginName);
    entry->setCheckable(true);
    // The first service added is the one the display shows, so its entry starts ticked.
    entry->setChecked(index == 1);
    connect(entry, &QAction::triggered, this, [this, index] { chooseService(index); });
    m_serviceActions.append(entry);
}

void frmServer::removeServiceEntries() {
    // Deleting a QAction also takes it out of the menu. The two mode entries and the separator are
    // not in this list and stay.
    qDeleteAll(m_serviceActions);
    m_serviceActions.clear();
}

void frmServer::chooseService(int index) {
    // Qt has already flipped the clicked entry's tick, which would untick the shown service when
    // it is chosen again. Clearing all and ticking one makes the entries act as a single choice.
    for (QAction* entry : std::as_const(m_serviceActions))
        entry->setChecked(false);
    if (index >= 1 && index <= m_serviceActions.size())
        m_serviceActions.at(index - 1)->setChecked(true);
    m_lumacast.display().show(index);
}

void frmServer::pressArrow(Arrow arrow) {
    ScrollDisplay& display = m_lumacast.display();
    // Anything but Left counts as Right here, so callers must filter out Arrow::None first.
    if (arrow == Arrow::Left) {
        m_leftPressed = true;
        display.showPrevious();
    } else {
        m_rightPressed = true;
        display.showNext();
    }
    // The display is not a QObject and emits nothing when the arrows switch service, so the title
    // is fetched here.
    setWindowTitle(display.windowCaption());
    update(LumacastLayout::arrowImageRect(arrow));
}

void frmServer::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool inText = textAreaPixels().contains(at);
    // In mini mode only the text area reacts, and only to the right button.
    const bool inRadio = !m_miniMode && rect().contains(at);
    if (event->button() == Qt::RightButton && (inText || inRadio)) {
        m_popup->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && inRadio && !inText) {
        // Hit testing is done in twips: a click at pixel 650,190 becomes 9750,2850 and presses the
        // left arrow.
        const Arrow arrow = LumacastLayout::arrowAt(QPoint(toTwips(at.x()), toTwips(at.y())));
        if (arrow != Arrow::None)
            pressArrow(arrow);
    }
}

void frmServer::mouseReleaseEvent(QMouseEvent*) {
    // update() only queues a repaint, so the flags cleared below are already false when the
    // buttons are painted again. Both are handled because the release may come away from the
    // button that was pressed.
    if (m_leftPressed)
        update(LumacastLayout::arrowImageRect(Arrow::Left));
    if (m_rightPressed)
        update(LumacastLayout::arrowImageRect(Arrow::Right));
    m_leftPressed = false;
    m_rightPressed = false;
}

void frmServer::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be exactly Alt; with Shift or Ctrl held as well, the key goes to QWidget.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmServer::closeEvent(QCloseEvent* event) {
    // A repeated close skips the saving but still emits unloaded.
    if (!m_saved) {
        m_saved = true;
        m_lumacast.setScrolling(false);
        // The frame's corner is saved, not the inner area's, because move() in Load places the
        // frame. Using the inner corner would shift the window by the title bar at each start.
        const QPoint edge = frameGeometry().topLeft();
        LumacastLayout::saveWindowState(
            {QPoint(toTwips(edge.x()), toTwips(edge.y())), m_miniMode, m_alwaysOnTop});
    }
    event->accept();
    emit unloaded();
}

void frmServer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The radio goes first: its display window is filled over the text area's place and would
    // cover the text.
    if (!m_miniMode)
        paintRadio(painter);
    paintTextArea(painter);
}

void frmServer::paintRadio(QPainter& painter) const {
    RadioArtwork::paintFront(painter, QRect(QPoint(0, 0), LumacastLayout::innerSizePixels(false)),
                             textAreaPixels());
    RadioArtwork::paintArrow(painter, LumacastLayout::arrowImageRect(Arrow::Left), true,
                             m_leftPressed);
    RadioArtwork::paintArrow(painter, LumacastLayout::arrowImageRect(Arrow::Right), false,
                             m_rightPressed);
}

void frmServer::paintTextArea(QPainter& painter) const {
    const QRect area = textAreaPixels();
    painter.fillRect(area, Qt::black);
    // Painting reads the last printed step and never advances it, so repaints caused by other
    // windows do not move the text.
    const ScrollDisplay::Drawing& drawing = m_lumacast.display().drawing();
    if (!drawing.present)
        return;
    painter.save();
    painter.setClipRect(area);
    painter.setFont(textFont());
    painter.setPen(QColor(0, 255, 0));
    const QFontMetrics metrics(textFont());
    // Vertically centred by the height of a line of the font.
    const int top = (area.height() - metrics.height()) / 2;
    // drawText takes the baseline, hence the added ascent. In full mode a position of 7705 twips
    // is 513 pixels, so the text starts at x = 560, just inside the area's right edge; the clip
    // cuts off the rest.
    painter.drawText(area.x() + toPixels(drawing.position), area.y() + top + metrics.ascent(),
                     drawing.text);
    painter.restore();
}
