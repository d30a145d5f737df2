/*
 * Sits between the DAB server and the scrolling display. addService gives both the same services
 * in the same order, so one number, counted from 1, addresses a service in either. Texts and
 * connection events arrive with a login name, which is turned into that number before the display
 * is changed and a signal is emitted for the window. A timer triggers the scrolling, but the clock
 * decides how many steps are run.
 */
#include "lumacast/LumacastServer.h"

#include "core/ProgramLog.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/dab/DabServerControl.h"

#include <QTimer>

namespace {
// A timer held up for long (a suspended machine) does not replay every step.
constexpr int kMaxCatchUpSteps = 250;
} // namespace

LumacastServer::LumacastServer(QObject* parent)
    : QObject(parent), m_server(new DabServerControl(this)), m_timer(new QTimer(this)) {
    m_server->setMsgTimeout(kMsgTimeoutSeconds);
    m_timer->setInterval(kStepIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &LumacastServer::runDueSteps);
    connect(m_server, &DabServerControl::TextReceived, this, &LumacastServer::onText);
    connect(m_server, &DabServerControl::TextReceived2, this, &LumacastServer::onText);
    connect(m_server, &DabServerControl::ClientConnectionChanged, this,
            &LumacastServer::onConnectionChanged);
    connect(m_server, &DabServerControl::ClientDisconnected, this, &LumacastServer::onDisconnected);
    connect(m_server, &DabServerControl::StatusMessage, this, &LumacastServer::onStatus);
}

LumacastServer::~LumacastServer() = default;

bool LumacastServer::loadServices(IniFile& ini, Prompter& prompter) {
    // Everything old is dropped before the file is read, so a failed load leaves the server
    // stopped and without services.
    m_server->StopListening();
    m_server->ClearServices();
    m_display.clear();
    emit servicesCleared();
    const LumacastServices::Settings settings =
        LumacastServices::load(ini, prompter, m_askPassword);
    if (!settings.ok)
        return false;
    for (const LumacastServices::ServiceEntry& entry : settings.services)
        addService(entry);
    // Listening starts after the services are registered, so a client logging on at once can be
    // matched to one.
    m_server->setPort(settings.port);
    // The server reports its own failures through its status messages.
    m_server->Listen();
    return true;
}

void LumacastServer::addService(const LumacastServices::ServiceEntry& entry) {
    m_server->AddService(entry.name, entry.password, entry.defaultText);
    const int index = m_display.addService();
    emit serviceAdded(index, entry.name);
}

void LumacastServer::NewDLSText(int index, const QString& text, bool resetPosition) {
    // Stopping and restarting sets the step clock to now, so time already gone by is not scrolled
    // on top of the step that newText prints. Scrolling is on afterwards, even if it was off
    // before.
    setScrolling(false);
    m_display.newText(index, text, resetPosition);
    emit drawingChanged();
    setScrolling(true);
}

void LumacastServer::setScrolling(bool enabled) {
    m_scrolling = enabled;
    if (!enabled) {
        m_timer->stop();
        return;
    }
    m_lastStepMs = Clock::current().monotonicMs();
    m_timer->start();
}

int LumacastServer::runDueSteps() {
    if (!m_scrolling)
        return 0;
    const qint64 now = Clock::current().monotonicMs();
    qint64 due = (now - m_lastStepMs) / kStepIntervalMs;
    if (due <= 0)
        return 0;
    // Only whole steps are taken off, so the remainder counts towards the next call: after 50 ms
    // two steps run and 10 ms carry over. Advancing before the cap drops the excess: after 10 s,
    // 500 steps are due, 250 run and the rest are forgotten.
    m_lastStepMs += due * kStepIntervalMs;
    due = qMin<qint64>(due, kMaxCatchUpSteps);
    bool drew = false;
    // step() stands first in the expression so that || cannot skip it once something was drawn.
    for (qint64 i = 0; i < due; ++i)
        drew = m_display.step() || drew;
    if (drew)
        emit drawingChanged();
    return int(due);
}

int LumacastServer::findService(const QString& loginName) const {
    // With duplicate login names the lowest number wins.
    for (int i = 1; i <= m_server->NumberOfServices(); ++i) {
        if (m_server->ServiceLoginName(i) == loginName)
            return i;
    }
    return 0;
}

void LumacastServer::onText(const QString& loginName, const QString& text) {
    const int index = findService(loginName);
    if (index > 0)
        NewDLSText(index, text, true);
}

void LumacastServer::onConnectionChanged(const QString& loginName, bool connected,
                                         const QString& address, const QString& client) {
    const int index = findService(loginName);
    if (index == 0)
        return;
    m_display.setConnected(index, connected, address, client);
    emit captionChanged(m_display.windowCaption());
}

void LumacastServer::onDisconnected(const QString& loginName) {
    const int index = findService(loginName);
    if (index == 0)
        return;
    m_display.setDisconnected(index);
    emit captionChanged(m_display.windowCaption());
}

// Lumacast has no log switch: the server's status lines, refused log-ons
// among them, always go to its log.
void LumacastServer::onStatus(const QString& text) {
    m_status = text;
    AppendToTextFile(LogFilePath(), true, text);
    emit statusChanged(text);
}
