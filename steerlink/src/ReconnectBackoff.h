#pragma once

namespace steerlink {

// The pause before each reconnect of a client that keeps trying: half a
// second at first, doubling up to 30 seconds, back to the start once a
// server has answered on a connection.
class ReconnectBackoff {
public:
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kMaxDelayMs = 30000;

    // The pause before the next attempt; each call doubles the one after.
    int nextDelayMs() {
        const int delay = m_nextMs;
        m_nextMs = m_nextMs >= kMaxDelayMs / 2 ? kMaxDelayMs : m_nextMs * 2;
        return delay;
    }
    void reset() { m_nextMs = kFirstDelayMs; }

private:
    int m_nextMs = kFirstDelayMs;
};

} // namespace steerlink
