#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Counts the times something of this thread woke while it runs: timer
// events, socket-notifier activations and queued calls, whoever they were
// for. A wait that sleeps on its events wakes a few times; one that polls
// wakes with every tick of its timer.
class WakeupCounter : public QObject {
public:
    WakeupCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~WakeupCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    WakeupCounter(const WakeupCounter&) = delete;
    WakeupCounter& operator=(const WakeupCounter&) = delete;

    int wakeups() const { return m_wakeups; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::SockAct:
        case QEvent::MetaCall:
            ++m_wakeups;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_wakeups = 0;
};
