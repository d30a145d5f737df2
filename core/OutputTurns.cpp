/*
 * Queues jobs per output by ticket number: Ask appends a new ticket to the output's line, the
 * front ticket has the turn, and Leave removes a ticket and signals when the front has changed.
 * The place belongs to the Turn object, not to the wait, so destroying or overwriting a Turn gives
 * it up. A line stays in the map only while it has tickets.
 */
#include "core/OutputTurns.h"

#include "platform/Wait.h"

#include <algorithm>
#include <climits>
#include <utility>

// The source's ticket becomes 0, the mark for no place, so its destructor does not leave the line.
OutputTurns::Turn::Turn(Turn&& other) noexcept
    : m_turns(std::move(other.m_turns)), m_output(std::move(other.m_output)),
      m_ticket(std::exchange(other.m_ticket, 0)) {}

OutputTurns::Turn& OutputTurns::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        // The place held so far is given up first; a ticket merely overwritten would stay in line
        // and block those behind it.
        Leave();
        m_turns = std::move(other.m_turns);
        m_output = std::move(other.m_output);
        m_ticket = std::exchange(other.m_ticket, 0);
    }
    return *this;
}

OutputTurns::Turn::~Turn() {
    Leave();
}

bool OutputTurns::Turn::IsUp() const {
    if (!m_turns || m_ticket == 0)
        return false;
    const auto line = m_turns->m_lines.find(m_output.get());
    return line != m_turns->m_lines.end() && !line->second.empty() &&
           line->second.front() == m_ticket;
}

void OutputTurns::Turn::Leave() {
    if (!m_turns || m_ticket == 0)
        return;
    const auto line = m_turns->m_lines.find(m_output.get());
    if (line != m_turns->m_lines.end()) {
        std::deque<quint64>& tickets = line->second;
        // Only the front ticket's leaving can bring up another. In a line of 4, 5, 6, the leaving
        // of 5 wakes nobody.
        const bool wasUp = !tickets.empty() && tickets.front() == m_ticket;
        tickets.erase(std::remove(tickets.begin(), tickets.end(), m_ticket), tickets.end());
        if (tickets.empty())
            m_turns->m_lines.erase(line);
        if (wasUp)
            emit m_turns->Changed();
    }
    m_ticket = 0;
    m_turns.reset();
    m_output.reset();
}

OutputTurns::Turn OutputTurns::Ask(const std::shared_ptr<OutputTurns>& turns, OutputPtr output) {
    Turn turn;
    turn.m_turns = turns;
    turn.m_output = std::move(output);
    turn.m_ticket = turns->m_nextTicket++;
    turns->m_lines[turn.m_output.get()].push_back(turn.m_ticket);
    return turn;
}

QCoro::Task<bool> OutputTurns::AwaitTurn(const Turn& turn, std::function<bool()> giveUp) {
    // The copy keeps the lines alive while the coroutine is suspended. The turn is only a
    // reference, so the caller must keep it until the task ends.
    const std::shared_ptr<OutputTurns> turns = turn.m_turns;
    if (!turns)
        co_return false;
    const auto givenUp = [&] { return giveUp && giveUp(); };
    // Each job before this one ends within the limits of its own waits.
    const bool came =
        co_await AwaitCondition([&] { return turns->m_closed || turn.IsUp() || givenUp(); },
                                INT_MAX, {WakeOn(turns.get(), &OutputTurns::Changed)});
    // The wait also ends on closing or giving up, so its result alone does not mean the turn came;
    // both of these win over a turn that is up.
    co_return came && !turns->m_closed && turn.IsUp() && !givenUp();
}

void OutputTurns::Close() {
    m_closed = true;
    emit Changed();
}
