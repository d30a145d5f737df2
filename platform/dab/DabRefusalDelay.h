#pragma once

#include <QHash>
#include <QString>

// How long the server holds back a refused log-on before answering it: half
// a second for the first refusal from an address, doubling with each further
// one up to four seconds, so that guessing passwords goes slowly. An address
// without refusals for a minute starts again from the first delay. Times are
// read from Clock::current().
class DabRefusalDelay {
public:
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kMaxDelayMs = 4000;
    static constexpr qint64 kForgetAfterMs = 60 * 1000;
    // Addresses remembered at most; the oldest is forgotten first.
    static constexpr qsizetype kMaxAddresses = 1024;

    // Counts a refusal from `address` now; the delay before answering it.
    int nextDelayMs(const QString& address);

private:
    struct Record {
        int refusals = 0;
        qint64 lastMs = 0;
    };

    void forgetOld(qint64 nowMs);

    QHash<QString, Record> m_records;
};
