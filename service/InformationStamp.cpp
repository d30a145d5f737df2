/*
 * Counts arrivals and how many a push has taken; the two differ while something is pending.
 */
#include "service/InformationStamp.h"

#include "platform/Clock.h"

#include <algorithm>

void InformationStamp::Stamp() {
    ++m_received;
    m_lastMs = Clock::current().monotonicMs();
}

void InformationStamp::MarkQuiet() {
    Stamp();
    m_consumed = m_received;
}

// With 5 received, a snapshot of 3 leaves information pending; a late, older snapshot never lowers
// m_consumed.
void InformationStamp::Consume(quint64 snapshot) {
    m_consumed = std::max(m_consumed, std::min(snapshot, m_received));
}

double InformationStamp::SecondsSinceLast() const {
    return double(Clock::current().monotonicMs() - m_lastMs) / 1000.0;
}
