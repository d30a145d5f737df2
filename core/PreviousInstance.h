#pragma once

#include <QObject>

class QLocalServer;

// Finds an already running copy of the program (one per user and program
// file). The first copy listens on a local socket; a later copy asks it to
// show itself and then ends.
class PreviousInstance : public QObject {
    Q_OBJECT
public:
    static PreviousInstance& instance();

    // True when another copy was found and asked to show itself. Otherwise
    // this copy starts listening, so that later copies find it.
    bool activatePrevious();
    // Stops listening (the program is ending).
    void release();

    // The local socket name for this user and program.
    static QString serverName();

signals:
    // A later copy asked this one to come to the front.
    void showRequested();

private:
    PreviousInstance() = default;
    bool askRunningCopy();
    bool listen();

    QLocalServer* m_server = nullptr;
};

// Brings an already running copy to the front; true when one was found.
bool ActivatePreviousInstance();
