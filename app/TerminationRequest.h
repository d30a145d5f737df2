#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (the system asking the program to end, as at shutdown or
// from a service manager) into a Qt signal delivered on the event loop. The
// handler only writes one byte to a socket pair; the notifier does the rest.
// One instance per program.
class TerminationRequest : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequest(QObject* parent = nullptr);
    ~TerminationRequest() override;

    // False when the signal could not be caught (the default action stays).
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    void requested();

private:
    void Drain();

    QSocketNotifier* m_notifier = nullptr;
};
