#pragma once

#include "lumacast/LumacastServices.h"
#include "lumacast/ScrollDisplay.h"

#include <QObject>
#include <QString>

class DabServerControl;
class IniFile;
class Prompter;
class QTimer;

// Lumacast without its window: configures the DAB server from services.ini,
// turns the server's events into texts and captions of the display, and
// scrolls the shown service's text on a 20 ms timer.
//
// The timer counts steps on the program clock (Clock::current()), one step
// per 20 ms gone by, so a late timer catches up and tests step the text by
// moving a ManualClock and calling runDueSteps().
class LumacastServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kStepIntervalMs = 20;
    static constexpr int kMsgTimeoutSeconds = 20;

    explicit LumacastServer(QObject* parent = nullptr);
    ~LumacastServer() override;

    DabServerControl& server() { return *m_server; }
    ScrollDisplay& display() { return m_display; }
    const ScrollDisplay& display() const { return m_display; }

    // Stops the server, forgets its services, reads services.ini (asking the
    // first-run questions) and listens. False when the port or the first
    // service's name was not given.
    bool loadServices(IniFile& ini, Prompter& prompter);
    // Asks the first-run password question with the characters masked.
    void setPasswordAsker(LumacastServices::AskPassword ask) { m_askPassword = std::move(ask); }
    // Registers one service with the server and the display.
    void addService(const LumacastServices::ServiceEntry& entry);

    // The text of service `index` (1-based) is replaced.
    void NewDLSText(int index, const QString& text, bool resetPosition);

    void setScrolling(bool enabled);
    bool isScrolling() const { return m_scrolling; }
    // Runs the scroll steps that are due by the clock; the number run.
    int runDueSteps();

    // The service whose login name is exactly `loginName`; 0 when none.
    int findService(const QString& loginName) const;

    // The server's last status line (listening, refused log-ons, closed
    // connections); each is also written to the program log.
    QString statusText() const { return m_status; }

signals:
    // A service was added: its number and login name.
    void serviceAdded(int index, const QString& loginName);
    void servicesCleared();
    // The text area's drawing changed.
    void drawingChanged();
    void captionChanged(const QString& caption);
    void statusChanged(const QString& text);

private:
    void onText(const QString& loginName, const QString& text);
    void onConnectionChanged(const QString& loginName, bool connected, const QString& address,
                             const QString& client);
    void onDisconnected(const QString& loginName);
    void onStatus(const QString& text);

    DabServerControl* m_server;
    QTimer* m_timer;
    ScrollDisplay m_display;
    LumacastServices::AskPassword m_askPassword;
    QString m_status;
    bool m_scrolling = false;
    qint64 m_lastStepMs = 0;
};
