#pragma once

#include <QtGlobal>

// When item information last arrived, on the monotonic clock, and whether a
// full push has taken it yet. Every stamp counts, however close in time to
// the one before, so information that arrives while a push runs stays
// pending until a push that started after it has ended.
class InformationStamp {
public:
    // Information arrived now.
    void Stamp();
    // Nothing pending from now on (the service has just opened).
    void MarkQuiet();

    // The stamp that a push starting now will have taken.
    quint64 Snapshot() const { return m_received; }
    // A full push that started at `snapshot` has ended.
    void Consume(quint64 snapshot);

    bool Pending() const { return m_received != m_consumed; }
    // Seconds since the last stamp.
    double SecondsSinceLast() const;

private:
    quint64 m_received = 0;
    quint64 m_consumed = 0;
    qint64 m_lastMs = 0;
};
