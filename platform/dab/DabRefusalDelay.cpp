/*
 * Gives each address a delay that doubles with every refusal up to a ceiling, and starts over
 * after a long enough quiet time.
 */
#include "platform/dab/DabRefusalDelay.h"

#include "platform/Clock.h"

int DabRefusalDelay::nextDelayMs(const QString& address) {
    const qint64 now = Clock::current().monotonicMs();
    // Must come before the lookup below, which inserts a missing address; this keeps the table
    // within kMaxAddresses.
    if (!m_records.contains(address) && m_records.size() >= kMaxAddresses)
        forgetOld(now);
    Record& record = m_records[address];
    if (record.refusals > 0 && now - record.lastMs > kForgetAfterMs)
        record.refusals = 0;
    record.lastMs = now;
    // Bounds the shift, however high the count. The first refusal shifts by 0, the third by 2:
    // four times kFirstDelayMs, if under the ceiling.
    const int doublings = qMin(record.refusals, 16);
    ++record.refusals;
    return int(qMin<qint64>(qint64(kFirstDelayMs) << doublings, kMaxDelayMs));
}

// Drops the addresses quiet long enough; when none is, the one quiet longest.
void DabRefusalDelay::forgetOld(qint64 nowMs) {
    m_records.removeIf(
        [nowMs](const auto& entry) { return nowMs - entry.value().lastMs > kForgetAfterMs; });
    if (m_records.size() < kMaxAddresses)
        return;
    auto oldest = m_records.begin();
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (it->lastMs < oldest->lastMs)
            oldest = it;
    }
    m_records.erase(oldest);
}
