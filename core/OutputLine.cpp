/*
 * Holds the pending work of one output and merges new requests into it where they overlap. Work
 * enters through Add; a sender then takes it one frame at a time through BeginFrame, MiddleGiven
 * and EndFrame. HandOver can empty the line in the middle of a frame, and PutFirst feeds such work
 * back through the same merging. The flags m_given and m_cut describe the frame in flight and
 * decide whether its work can still be handed over or have its items pinned.
 */
#include "core/OutputLine.h"

#include <algorithm>
#include <iterator>

OutputLine::Added OutputLine::Add(OutputWork work) {
    switch (work.what) {
    case OutputWork::What::Run:
        return AddRun(std::move(work));
    case OutputWork::What::PreCue:
        return AddPreCue(std::move(work));
    case OutputWork::What::Travel:
        return AddTravel(std::move(work));
    }
    return Added::Queued;
}

void OutputLine::BeginFrame() {
    // The line must have work: front() on an empty deque is undefined, so HasWork has to be true
    // before this call.
    m_inFlight = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_given = false;
    m_cut = false;
}

void OutputLine::MiddleGiven() {
    m_given = true;
    // A hand-over before this point has taken the work away, so there is nothing to remember.
    if (!m_inFlight)
        return;
    switch (m_inFlight->what) {
    case OutputWork::What::Run:
        break;
    case OutputWork::What::PreCue:
        m_lastGiven.preCueItem = m_inFlight->itemGeneration;
        break;
    case OutputWork::What::Travel: {
        // Copied rather than moved, because the frame is still in flight and EndFrame returns its
        // work whole.
        OutputWork kept;
        kept.what = OutputWork::What::Travel;
        kept.activated = m_inFlight->activated;
        kept.text = m_inFlight->text;
        kept.formedFor = m_inFlight->formedFor;
        kept.items = m_inFlight->items;
        (kept.activated ? m_lastGiven.raised : m_lastGiven.lowered) = std::move(kept);
        break;
    }
    }
}

std::optional<OutputWork> OutputLine::EndFrame() {
    m_given = false;
    m_cut = false;
    // The exchange leaves m_inFlight without a value; a plain move would leave it holding an
    // emptied work, and InFlight would still give a pointer to it.
    return std::exchange(m_inFlight, std::nullopt);
}

std::deque<OutputWork> OutputLine::HandOver() {
    std::deque<OutputWork> work = std::exchange(m_waiting, {});
    if (m_inFlight) {
        // The frame is cut in both cases, but once its middle step was given the work stays in
        // flight, so that EndFrame still returns it to be settled and it is not sent twice.
        m_cut = true;
        if (!m_given) {
            work.push_front(std::move(*m_inFlight));
            m_inFlight.reset();
        }
    }
    return work;
}

void OutputLine::PutFirst(std::deque<OutputWork> work) {
    // Everything is added again, the handed-over work first, so that the merging rules also hold
    // where the two parts meet. A raise handed over with another raise waiting ends as one raise,
    // in the earlier place and with the newer text.
    std::deque<OutputWork> behind = std::exchange(m_waiting, {});
    for (OutputWork& first : work)
        Add(std::move(first));
    for (OutputWork& waiting : behind)
        Add(std::move(waiting));
}

int OutputLine::DropStalePreCues(quint64 current) {
    const auto stale = [current](const OutputWork& work) {
        return work.what == OutputWork::What::PreCue && work.itemGeneration != current;
    };
    const auto before = m_waiting.size();
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(), stale), m_waiting.end());
    return int(before - m_waiting.size());
}

OutputLine::Added OutputLine::AddRun(OutputWork work) {
    // The last run waiting, unless a travel change waits behind it.
    for (auto waiting = m_waiting.rbegin(); waiting != m_waiting.rend(); ++waiting) {
        if (waiting->what == OutputWork::What::Travel)
            break;
        if (waiting->what == OutputWork::What::Run) {
            // Only the waiters are carried over, so that both requests end with the one run; the
            // rest of the joining work is dropped.
            std::move(work.waiters.begin(), work.waiters.end(),
                      std::back_inserter(waiting->waiters));
            return Added::Joined;
        }
    }
    m_waiting.push_back(std::move(work));
    return Added::Queued;
}

OutputLine::Added OutputLine::AddPreCue(OutputWork work) {
    // With the pre-cues of other items gone, one that is left must be of this item, so the test
    // below need not compare generations. If item 7 waits and 8 is asked for, 7 is dropped and 8
    // is queued.
    DropStalePreCues(work.itemGeneration);
    const bool waits = std::any_of(m_waiting.begin(), m_waiting.end(), [](const OutputWork& w) {
        return w.what == OutputWork::What::PreCue;
    });
    if (waits)
        return Added::Joined;
    m_waiting.push_back(std::move(work));
    return Added::Queued;
}

OutputLine::Added OutputLine::AddTravel(OutputWork work) {
    // These pointers into the deque hold only while nothing is added or removed, which is so until
    // the erase below.
    std::vector<OutputWork*> changes;
    for (OutputWork& waiting : m_waiting) {
        if (waiting.what == OutputWork::What::Travel)
            changes.push_back(&waiting);
    }
    // The state of the flag is not taken over, as both callers have already found it equal.
    const auto takeOver = [&work](OutputWork& kept) {
        kept.text = std::move(work.text);
        kept.formedFor = std::move(work.formedFor);
        kept.items = std::move(work.items);
    };
    if (!changes.empty() && changes.back()->activated == work.activated) {
        takeOver(*changes.back());
        return Added::Replaced;
    }
    // With a raise and a lower waiting, a new raise differs from the last change but equals the
    // one before it: the first raise takes the new text and the lower goes. The update comes
    // before the erase, which invalidates the pointers.
    if (changes.size() >= 2 && changes[changes.size() - 2]->activated == work.activated) {
        const OutputWork* undone = changes.back();
        takeOver(*changes[changes.size() - 2]);
        m_waiting.erase(std::find_if(m_waiting.begin(), m_waiting.end(),
                                     [undone](const OutputWork& w) { return &w == undone; }));
        // Runs between the two changes were pinned for the one just removed; with no change behind
        // them now, they must go back to the newest items.
        UnpinRunsAtTheEnd();
        return Added::CancelledOut;
    }
    // Pinned before the change is appended, since the backward walk stops at the first travel
    // change and would otherwise stop at this one.
    PinRunsAhead(work.items);
    m_waiting.push_back(std::move(work));
    return Added::Queued;
}

// The run ahead of a travel change (since the change before it, the frame
// in flight included while its middle step is still to come) sends the
// items as they stood when the change was asked.
void OutputLine::PinRunsAhead(const std::shared_ptr<clsZNTService>& items) {
    if (!items)
        return;
    for (auto waiting = m_waiting.rbegin(); waiting != m_waiting.rend(); ++waiting) {
        // An earlier change bounds what this one may pin, the frame in flight included, hence a
        // return and not a break.
        if (waiting->what == OutputWork::What::Travel)
            return;
        if (waiting->what == OutputWork::What::Run && !waiting->items)
            waiting->items = items;
    }
    if (m_inFlight && !m_cut && !m_given && m_inFlight->what == OutputWork::What::Run &&
        !m_inFlight->items)
        m_inFlight->items = items;
}

// A run no travel change waits behind reads the newest items again.
void OutputLine::UnpinRunsAtTheEnd() {
    for (auto waiting = m_waiting.rbegin(); waiting != m_waiting.rend(); ++waiting) {
        if (waiting->what == OutputWork::What::Travel)
            return;
        if (waiting->what == OutputWork::What::Run)
            waiting->items.reset();
    }
}
