#pragma once

#include <coroutine>
#include <utility>
#include <vector>

// Lets the outputs of one run take their steps pass by pass while none of
// them waits: every output prepared before the first is given its middle
// step, and every one given that before the first is finished. Each output
// goes through the passes in a job of its own, so one whose call waits on
// its peer holds nobody: it finds the passes open when its call ends and
// goes on alone.
//
// The run opens the passes once it has handed every output its part; the
// steps waiting there go on at once, in the order they arrived. Every gate
// must be opened to its last pass, or the steps waiting there never end.
class PassGate {
public:
    static constexpr int kMiddle = 1;
    static constexpr int kFinish = 2;

    class Awaiter {
    public:
        Awaiter(PassGate& gate, int pass) : m_gate(gate), m_pass(pass) {}
        bool await_ready() const noexcept { return m_gate.m_open >= m_pass; }
        void await_suspend(std::coroutine_handle<> handle) {
            m_gate.m_waiting.emplace_back(m_pass, handle);
        }
        void await_resume() const noexcept {}

    private:
        PassGate& m_gate;
        int m_pass;
    };

    // Goes on once `pass` is open: at once when it already is.
    Awaiter Reached(int pass) { return Awaiter(*this, pass); }

    // Opens the passes up to `pass`, one after another: the steps waiting
    // for each go on in the order they arrived before the next pass opens.
    void Open(int pass) {
        while (m_open < pass) {
            ++m_open;
            ResumeReady();
        }
    }

private:
    void ResumeReady() {
        while (true) {
            auto ready = m_waiting.begin();
            while (ready != m_waiting.end() && ready->first > m_open)
                ++ready;
            if (ready == m_waiting.end())
                return;
            const std::coroutine_handle<> handle = ready->second;
            m_waiting.erase(ready);
            handle.resume();
        }
    }

    int m_open = 0;
    std::vector<std::pair<int, std::coroutine_handle<>>> m_waiting;
};
