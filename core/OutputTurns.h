#pragma once

#include "core/ZNTOutput.h"

#include <QCoroTask>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

// One output, one job at a time, in the order asked: every job of the
// engine (an update run over a kind, a pre-cue, a travel-flag send) asks
// for an output's turn before its first call on that output and keeps it
// until its last call there has ended. A job that asks while another holds
// the turn waits in line; jobs on different outputs never wait for each
// other. So two jobs never share an output's connection, socket or line.
class OutputTurns : public QObject {
    Q_OBJECT

public:
    // A place in an output's line, from the ask on; lets go when destroyed
    // (whether its turn came or not).
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

        const OutputPtr& Output() const { return m_output; }
        // True while it is this place's turn.
        bool IsUp() const;

    private:
        friend class OutputTurns;
        void Leave();

        std::shared_ptr<OutputTurns> m_turns;
        OutputPtr m_output;
        quint64 m_ticket = 0;
    };

    // Takes the next place in `output`'s line.
    static Turn Ask(const std::shared_ptr<OutputTurns>& turns, OutputPtr output);
    // Waits until the turn has come: true; false when the lines were closed
    // (the service is going), the program is closing or `giveUp` holds
    // (looked at whenever a turn ends or Wake is called).
    static QCoro::Task<bool> AwaitTurn(const Turn& turn, std::function<bool()> giveUp = {});

    // Wakes every wait in line to look again: something it gives up on, or
    // the output it waits for, may have changed.
    void Wake() { emit Changed(); }
    // Ends every wait in line: for the service's end.
    void Close();
    bool IsClosed() const { return m_closed; }

signals:
    // A turn ended or the lines were closed.
    void Changed();

private:
    std::unordered_map<const ZNTOutput*, std::deque<quint64>> m_lines;
    quint64 m_nextTicket = 1;
    bool m_closed = false;
};
