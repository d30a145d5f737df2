#pragma once

#include "core/ZNTOutput.h"

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class clsZNTService;

// A run of one kind counts the outputs' parts it has handed out and not yet
// seen end.
struct RunTally {
    int outstanding = 0;
};

// One piece of work for one output: its part of an update run, a pre-cue,
// or a travel-flag change. Each goes out as one frame on the output
// (prepare, the middle step, finish).
struct OutputWork {
    enum class What { Run, PreCue, Travel };
    What what = What::Run;
    // PreCue: the current item it belongs to (the service counts them).
    quint64 itemGeneration = 0;
    // Travel: raised or lowered, the text formed for `formedFor`, and the
    // items as they stood, to form the text of an output that replaces it.
    // Run: null, it reads the newest items when its turn comes; once a
    // travel change waits behind it, the items as they stood when that
    // change was asked.
    bool activated = false;
    QString text;
    std::weak_ptr<ZNTOutput> formedFor;
    std::shared_ptr<clsZNTService> items;
    // Run: the runs that wait for it to end.
    std::vector<std::shared_ptr<RunTally>> waiters;
};

// What one output has yet to be given, in the order asked: the frame in
// flight, then the work waiting. The line holds only what its peer has not
// yet been given, whatever a controller sends:
// - a run asked for while one waits joins it (it reads the newest items
//   when its turn comes), unless a travel-flag change waits behind that
//   one: the flag and the item behind it keep their order, and a run ahead
//   of a travel change sends the items as they stood when the change was
//   asked, so that a raised flag goes out before any text of its item;
// - a pre-cue asked for while one of the same item waits joins it, and a
//   pre-cue whose item is no longer current is dropped;
// - of the travel-flag changes waiting, one that repeats the state before
//   it replaces it (the earlier place, the newer text), and one that undoes
//   the change before it cancels that change out (raised, lowered, raised:
//   raised), so at most a raise and a lower wait.
// One sender job per line gives the output its work, one frame at a time.
// When the output is stopped for a change (Edit OK, a restart behind a
// deleted output, a reload), the line hands over what its output has yet to
// be given, the frame in flight first: the frame is cut there, and its
// sender calls nothing more of it. It also remembers the last pre-cue and
// travel changes given, so that one the peer turns out to lack (OwedWork)
// can be given again as it was asked.
class OutputLine {
public:
    OutputLine(qint32 outputType, OutputPtr output)
        : m_outputType(outputType), m_output(std::move(output)) {}

    qint32 OutputType() const { return m_outputType; }
    const OutputPtr& Output() const { return m_output; }

    // What became of work added to the line.
    enum class Added {
        Queued,      // it waits at the end of the line
        Joined,      // it joined work of its kind that waits
        Replaced,    // a travel change that took the place of its repeat
        CancelledOut // a travel change that undid the one before it
    };
    Added Add(OutputWork work);

    bool HasWork() const { return !m_waiting.empty(); }
    // The work at the head of the line becomes the frame in flight.
    void BeginFrame();
    // The frame in flight; null once it has been handed over.
    OutputWork* InFlight() { return m_inFlight ? &*m_inFlight : nullptr; }
    // The frame's middle step has been given: only its finish is left.
    void MiddleGiven();
    // What the output was given last of the work a peer may lack after a
    // change: the item of its last pre-cue, and its last raise and lowering
    // of the travel flag (their texts and items).
    struct LastGiven {
        std::optional<quint64> preCueItem;
        std::optional<OutputWork> raised;
        std::optional<OutputWork> lowered;
    };
    const LastGiven& Given() const { return m_lastGiven; }
    // The frame in flight was cut by a hand-over: it goes no further.
    bool FrameCut() const { return m_cut; }
    // Ends the frame in flight; its work, to be settled, unless it was
    // handed over.
    std::optional<OutputWork> EndFrame();
    // Takes out what the output has yet to be given: the frame in flight
    // (unless its middle step was given) and the work waiting, in order. The
    // frame in flight is cut.
    std::deque<OutputWork> HandOver();
    // Puts work handed over at the head of the line, before what waits.
    void PutFirst(std::deque<OutputWork> work);
    // Takes out the work waiting: for a line dropped at the program's close.
    std::deque<OutputWork> TakeWaiting() { return std::exchange(m_waiting, {}); }
    // Drops the waiting pre-cues of an item other than `current`; gives how
    // many were dropped.
    int DropStalePreCues(quint64 current);

    // Its sender job runs (or is about to start).
    bool sending = false;

private:
    Added AddRun(OutputWork work);
    Added AddPreCue(OutputWork work);
    Added AddTravel(OutputWork work);
    void PinRunsAhead(const std::shared_ptr<clsZNTService>& items);
    void UnpinRunsAtTheEnd();

    qint32 m_outputType;
    OutputPtr m_output;
    std::optional<OutputWork> m_inFlight;
    bool m_given = false;
    bool m_cut = false;
    std::deque<OutputWork> m_waiting;
    LastGiven m_lastGiven;
};
using OutputLinePtr = std::shared_ptr<OutputLine>;

// Tells the runs waiting for work that some has ended.
class WorkSettledSignal : public QObject {
    Q_OBJECT

signals:
    void Settled();
};
