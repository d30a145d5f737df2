#include "core/Service.h"

#include "core/ProgramLog.h"
#include "core/TimeStamp.h"
#include "platform/Clock.h"
#include "platform/Wait.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>
#include <iterator>
#include <utility>

// The update engine: update runs over the outputs of a kind, the pre-cue and
// the travel flag. No output waits for another output's peer: every request
// hands each output concerned its work in the output's own line
// (OutputLine), and one sender job per line gives the output that work, one
// frame (prepare, the middle step, finish) at a time, as a coroutine on the
// event loop. While an output waits on its peer, the others, the timers, the
// controller and the user go on. A run of a kind raises its events around
// the work of all its outputs: it ends once each output's part has ended.
// An output stopped for a change hands what it had yet to be given, the
// frame cut in flight first, to the output now in its place.
//
// Whenever a coroutine here resumes, the service may have been destroyed
// meanwhile: each takes a QPointer as its first step, checks it after every
// wait and every call that may reach outside, and then touches nothing more.
// An exception that escapes a job outside an output's call ends that job,
// logged; the service goes on.
//
// A co_await stands in a statement of its own, never in the condition of an
// if or a loop: the compiler (GCC 12) leaks the awaited coroutine's frame
// there.

namespace {

const QString kSendAudioEvent = QStringLiteral("SAE\r\n");

QString ExceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return QString::fromLocal8Bit(caught.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void LogJobFailure(const QString& job, const std::exception_ptr& error) {
    WriteLogAlways(job + QStringLiteral(" ended by an error: ") + ExceptionText(error));
}

QString JobName(const OutputWork& work) {
    switch (work.what) {
    case OutputWork::What::Run:
        return QStringLiteral("Update run");
    case OutputWork::What::PreCue:
        return QStringLiteral("PreCue");
    case OutputWork::What::Travel:
        return QStringLiteral("Travel flag send");
    }
    return {};
}

void LogPreCueDropped() {
    WriteLog(QStringLiteral("PreCue - dropped: a newer item was stored before it went out"), -1);
}

} // namespace

bool clsZNTService::RefusedWhileClosing(const QString& what) const {
    if (!m_refuseNewSends)
        return false;
    WriteLogAlways(what + QStringLiteral(" not started: the program closes once the updates in "
                                         "progress have finished"));
    return true;
}

void clsZNTService::JobEnded() {
    if (--m_jobs == 0)
        emit SendsEnded();
}

// Requests. Each holds a job while it hands out its work, so that the end
// of a send it starts and ends at once is not taken for the end of all.

void clsZNTService::UpdateOutputs(bool ForceFullUpdate) {
    if (RefusedWhileClosing(QStringLiteral("Update")))
        return;
    HandOutPush([this, ForceFullUpdate] {
        if (ForceFullUpdate) {
            WriteLog(QStringLiteral("Doing FULL Update"), -1);
            const qint32 next = qint32(LastUpdateOnServerIndex) + 1;
            LastUpdateOnServerIndex = next > NumberUpdatesOnServer ? 1 : qint16(next);
        }
        for (qint32 kind = 1; kind <= NumberOfOutputTypes; ++kind) {
            if (IsDue(kind, ForceFullUpdate) && !StartKindRun(kind))
                return;
        }
    });
}

void clsZNTService::UpdateOutputType(qint32 outputType) {
    if (outputType < 1 || outputType > NumberOfOutputTypes)
        return;
    if (RefusedWhileClosing(QStringLiteral("Update")))
        return;
    HandOutPush([this, outputType] { StartKindRun(outputType); });
}

// Starts the runs of a push; RunsHandedOut once each output due has been
// handed its part.
void clsZNTService::HandOutPush(const std::function<void()>& startRuns) {
    const QPointer<clsZNTService> self(this);
    ++m_jobs;
    startRuns();
    if (!self)
        return;
    emit RunsHandedOut();
    if (self)
        JobEnded();
}

bool clsZNTService::IsDue(qint32 outputType, bool forceFullUpdate) const {
    if (OutputCount(outputType) <= 0)
        return false;
    if (forceFullUpdate)
        return true;
    // A periodic run adds nothing to a run of the kind still in progress.
    if (m_kindRuns[outputType])
        return false;
    const qint32 interval = OutputUpdateInterval(outputType);
    if (interval <= 0)
        return false;
    const std::optional<qint64>& last = m_lastOutputUpdateMs[outputType];
    if (!last)
        return true;
    const double seconds = double(Clock::current().monotonicMs() - *last) / 1000.0;
    return seconds > double(interval);
}

void clsZNTService::CurrentItemNearEnd() {
    if (RefusedWhileClosing(QStringLiteral("PreCue")))
        return;
    const QPointer<clsZNTService> self(this);
    ++m_jobs;
    for (const qint32 kind : {OutputTypeEncoder, OutputTypeSerial}) {
        HandOutPreCues(kind);
        if (!self)
            return;
    }
    JobEnded();
}

// The pre-cue of one kind: each output is handed it in its own line; those
// that take it at once go through the passes together.
void clsZNTService::HandOutPreCues(qint32 outputType) {
    const QPointer<clsZNTService> self(this);
    const auto passes = std::make_shared<PassGate>();
    const OutputList outputs = m_outputs[outputType];
    for (const OutputPtr& output : outputs) {
        if (WaitsCancelled())
            break;
        if (PositionOf(outputType, output.get()) == 0)
            continue;
        OutputWork work;
        work.what = OutputWork::What::PreCue;
        work.itemGeneration = m_itemGeneration;
        HandOut(outputType, output, std::move(work), passes);
        if (!self)
            break;
    }
    passes->Open(PassGate::kFinish);
}

clsZNTService::TravelTexts clsZNTService::FormTravelTexts(bool activated) {
    TravelTexts formed;
    for (const OutputPtr& output : m_outputs[OutputTypeSerial])
        formed.texts.emplace_back(output, output->TravelFlagText(*this, activated));
    formed.items = ItemsSnapshot();
    return formed;
}

void clsZNTService::SetTravelFlagActivated() {
    SetTravelFlagActivated(FormTravelTexts(true));
}

void clsZNTService::SetTravelFlagActivated(TravelTexts texts) {
    if (RefusedWhileClosing(QStringLiteral("Travel flag")))
        return;
    TravelFlagActivated = DateTimeValue(Clock::current().now());
    TravelFlagDeactivatePending = false;
    QueueTravelChange(true, std::move(texts));
}

void clsZNTService::SetTravelFlagCleared() {
    if (RefusedWhileClosing(QStringLiteral("Travel flag")))
        return;
    TravelFlagActivated = 0;
    TravelFlagDeactivatePending = false;
    QueueTravelChange(false, FormTravelTexts(false));
}

// Each serial output is told in a frame of its own, so that a held line
// holds its own output only.
void clsZNTService::QueueTravelChange(bool activated, TravelTexts texts) {
    const QPointer<clsZNTService> self(this);
    if (!texts.items)
        texts.items = ItemsSnapshot();
    ++m_jobs;
    const OutputList serials = m_outputs[OutputTypeSerial];
    for (const OutputPtr& output : serials) {
        if (PositionOf(OutputTypeSerial, output.get()) == 0)
            continue;
        const auto formed = std::find_if(texts.texts.begin(), texts.texts.end(),
                                         [&](const auto& entry) { return entry.first == output; });
        OutputWork work;
        work.what = OutputWork::What::Travel;
        work.activated = activated;
        work.text = formed != texts.texts.end() ? formed->second
                                                : output->TravelFlagText(*texts.items, activated);
        work.formedFor = output;
        work.items = texts.items;
        HandOut(OutputTypeSerial, output, std::move(work), nullptr);
        if (!self)
            return;
    }
    JobEnded();
}

// Runs of a kind.

bool clsZNTService::StartKindRun(qint32 outputType) {
    const QPointer<clsZNTService> self(this);
    if (const std::shared_ptr<KindRun> running = m_kindRuns[outputType]) {
        WriteLog(QStringLiteral("Update asked for during a run of its kind: it joins that run"), 5);
        if (IsOutputKind(outputType))
            HandOutRun(outputType, *running);
    } else {
        ++m_jobs;
        KindRunJob(outputType);
    }
    return !self.isNull();
}

QCoro::Task<> clsZNTService::KindRunJob(qint32 outputType) {
    const QPointer<clsZNTService> self(this);
    const auto run = std::make_shared<KindRun>();
    m_kindRuns[outputType] = run;
    ++m_kindRunsActive;
    // A peer found silent in the kind's last run is tried again.
    m_silentPeers[outputType].clear();
    try {
        const ItemInfoPtr current = CurrentItem();
        WriteLogEx(QStringLiteral("Started ZNTService.UpdateOutputType(") +
                       QString::number(outputType) + QStringLiteral("): '") + current->ItemName +
                       QStringLiteral("' by '") + current->Artists + QLatin1Char('\''),
                   5, LogIndentDeeper);
        Updating = true;
        emit UpdateStarted();
        if (self && IsOutputKind(outputType))
            HandOutRun(outputType, *run);
    } catch (...) {
        if (self)
            LogJobFailure(QStringLiteral("Update run"), std::current_exception());
    }
    // The outputs that took their part at once go through the passes
    // together; one that waits goes on alone.
    run->passes->Open(PassGate::kFinish);
    if (!self)
        co_return;
    const std::shared_ptr<RunTally> tally = run->tally;
    if (tally->outstanding > 0) {
        co_await AwaitCondition([self, tally] { return !self || tally->outstanding <= 0; }, INT_MAX,
                                {WakeOn(&m_workSettled, &WorkSettledSignal::Settled)});
        if (!self)
            co_return;
    }
    FinishKindRun(outputType, run);
}

void clsZNTService::FinishKindRun(qint32 outputType, const std::shared_ptr<KindRun>& run) {
    const QPointer<clsZNTService> self(this);
    if (m_kindRuns[outputType] == run)
        m_kindRuns[outputType].reset();
    --m_kindRunsActive;
    m_lastOutputUpdateMs[outputType] = Clock::current().monotonicMs();
    Updating = m_kindRunsActive > 0;
    try {
        emit UpdateFinished();
        if (self)
            WriteLogEx(QStringLiteral("Finished ZNTService.UpdateOutputType(") +
                           QString::number(outputType) + QLatin1Char(')'),
                       5, LogIndentBack);
    } catch (...) {
        if (self)
            LogJobFailure(QStringLiteral("Update run"), std::current_exception());
    }
    if (self)
        JobEnded();
}

// Hands every output of the kind, as the list stands now, its part of the
// run. An output that leaves the list meanwhile is skipped; one that joins
// it is left to the next run.
void clsZNTService::HandOutRun(qint32 outputType, const KindRun& run) {
    const QPointer<clsZNTService> self(this);
    const OutputList outputs = m_outputs[outputType];
    for (const OutputPtr& output : outputs) {
        if (WaitsCancelled())
            return; // the program is closing: no output is called any more
        if (PositionOf(outputType, output.get()) == 0)
            continue;
        OutputWork work;
        work.what = OutputWork::What::Run;
        work.waiters.push_back(run.tally);
        HandOut(outputType, output, std::move(work), run.passes);
        if (!self)
            return;
    }
}

// Output lines.

void clsZNTService::HandOut(qint32 outputType, const OutputPtr& output, OutputWork work,
                            const std::shared_ptr<PassGate>& passes) {
    const OutputLinePtr line = LineFor(outputType, output);
    for (const std::shared_ptr<RunTally>& waiter : work.waiters)
        ++waiter->outstanding;
    const OutputWork::What what = work.what;
    switch (line->Add(std::move(work))) {
    case OutputLine::Added::Queued:
        break;
    case OutputLine::Added::Joined: {
        const QString word = OutputTypeLogWord(outputType) + QLatin1Char(' ') +
                             QString::number(PositionOf(outputType, output.get()));
        WriteLog(what == OutputWork::What::PreCue
                     ? QStringLiteral("PreCue - asked again while one for this item waits for ") +
                           word + QStringLiteral(": sent once")
                     : QStringLiteral("Update - one waits for ") + word +
                           QStringLiteral(": they go out as one with the newest items"),
                 -1);
        break;
    }
    case OutputLine::Added::Replaced:
        break;
    case OutputLine::Added::CancelledOut:
        WriteLog(QStringLiteral("Travel flag changed back before the change went out: the "
                                "change is dropped"),
                 -1);
        break;
    }
    if (!line->sending)
        StartSender(line, passes);
}

OutputLinePtr clsZNTService::LineFor(qint32 outputType, const OutputPtr& output) {
    OutputLinePtr& line = m_lines[output.get()];
    if (!line)
        line = std::make_shared<OutputLine>(outputType, output);
    return line;
}

void clsZNTService::StartSender(const OutputLinePtr& line, std::shared_ptr<PassGate> passes) {
    line->sending = true;
    ++m_jobs;
    LineSender(line, std::move(passes));
}

// For work handed to an output that has just taken another's place: the
// sender starts from the event loop, once the output has been started.
void clsZNTService::StartSenderSoon(const OutputLinePtr& line) {
    if (line->sending)
        return;
    line->sending = true;
    ++m_jobs;
    QTimer::singleShot(0, this, [this, line] { LineSender(line, nullptr); });
}

// Gives one output the work in its line, a frame at a time. A frame handed
// over in flight (cut) has gone with its work to the output now in its
// place; the sender goes on with what its line holds then.
QCoro::Task<> clsZNTService::LineSender(OutputLinePtr line, std::shared_ptr<PassGate> passes) {
    const QPointer<clsZNTService> self(this);
    while (line->HasWork() && !WaitsCancelled()) {
        line->BeginFrame();
        const QString job = JobName(*line->InFlight());
        try {
            const bool alive = co_await SendFrame(line, std::exchange(passes, nullptr));
            Q_UNUSED(alive);
        } catch (...) {
            if (self)
                LogJobFailure(job, std::current_exception());
        }
        if (!self) {
            line->sending = false;
            co_return;
        }
        if (std::optional<OutputWork> ended = line->EndFrame())
            Settle(*ended);
    }
    line->sending = false;
    // What the close left in the line is dropped with it.
    for (OutputWork& left : line->TakeWaiting())
        Settle(left);
    ForgetLine(line);
    JobEnded();
}

// One frame on the line's output: prepare, the middle step, finish, each
// only while the output is in the list and the frame has not been cut. A
// pre-cue gone stale before its middle step is not given it (the output is
// still finished).
QCoro::Task<bool> clsZNTService::SendFrame(OutputLinePtr line, std::shared_ptr<PassGate> passes) {
    const QPointer<clsZNTService> self(this);
    const qint32 outputType = line->OutputType();
    const OutputPtr output = line->Output();
    const QString prefix = line->InFlight()->what == OutputWork::What::PreCue
                               ? QStringLiteral("PreCue - ")
                               : QStringLiteral("Update - ");
    const auto goesOn = [&] {
        return !line->FrameCut() && !WaitsCancelled() && PositionOf(outputType, output.get()) != 0;
    };
    const auto stale = [&] { return IsStale(*line->InFlight()); };
    const auto logStep = [&](const char* step) {
        WriteLog(prefix + QLatin1String(step) + OutputTypeLogWord(outputType) + QLatin1Char(' ') +
                     QString::number(PositionOf(outputType, output.get())),
                 -1);
    };
    if (stale()) {
        LogPreCueDropped();
        co_return true;
    }
    if (!goesOn())
        co_return true;
    logStep("Preparing ");
    bool alive = co_await CallStep(line, {OutputCall::Prepare});
    if (!alive)
        co_return false;
    if (passes)
        co_await passes->Reached(PassGate::kMiddle);
    if (!self)
        co_return false;
    if (line->FrameCut())
        co_return true;
    if (stale()) {
        LogPreCueDropped();
    } else if (goesOn()) {
        logStep("Updating ");
        alive = co_await CallStep(line, MiddleCall(outputType, *line->InFlight(), output));
        if (!alive)
            co_return false;
        if (line->FrameCut())
            co_return true;
    }
    line->MiddleGiven();
    if (passes)
        co_await passes->Reached(PassGate::kFinish);
    if (!self)
        co_return false;
    if (!goesOn())
        co_return true;
    logStep("Finishing ");
    co_return co_await CallStep(line, {OutputCall::Finish});
}

clsZNTService::PassCall clsZNTService::MiddleCall(qint32 outputType, const OutputWork& work,
                                                  const OutputPtr& output) const {
    switch (work.what) {
    case OutputWork::What::Run:
        return {OutputCall::Update, {}, false, work.items};
    case OutputWork::What::PreCue:
        return {outputType == OutputTypeEncoder ? OutputCall::PreCueEncoder
                                                : OutputCall::PreCueSerial};
    case OutputWork::What::Travel:
        // A text formed for the output this one replaced is formed anew in
        // this output's format, from the items as they stood.
        return {OutputCall::Travel,
                work.formedFor.lock() == output || !work.items
                    ? work.text
                    : output->TravelFlagText(*work.items, work.activated),
                work.activated};
    }
    return {};
}

bool clsZNTService::IsStale(const OutputWork& work) const {
    return work.what == OutputWork::What::PreCue && work.itemGeneration != m_itemGeneration;
}

void clsZNTService::Settle(OutputWork& work) {
    if (work.waiters.empty())
        return;
    for (const std::shared_ptr<RunTally>& waiter : work.waiters)
        --waiter->outstanding;
    work.waiters.clear();
    emit m_workSettled.Settled();
}

// An idle line is kept while its output is listed (the next run finds it);
// it goes once its output has left the list and its sender has ended.
void clsZNTService::ForgetLine(const OutputLinePtr& line) {
    const auto found = m_lines.find(line->Output().get());
    if (found != m_lines.end() && found->second == line)
        ForgetLine(line->Output().get());
}

void clsZNTService::ForgetLine(const ZNTOutput* output) {
    const auto found = m_lines.find(output);
    if (found == m_lines.end())
        return;
    const OutputLinePtr& line = found->second;
    if (!line->HasWork() && !line->sending && PositionOf(line->OutputType(), output) == 0)
        m_lines.erase(found);
}

// A deleted output's own work, cut in flight or waiting, goes with it.
void clsZNTService::DropLine(const ZNTOutput* output) {
    const auto found = m_lines.find(output);
    if (found == m_lines.end())
        return;
    const OutputLinePtr line = found->second;
    m_lines.erase(found);
    std::deque<OutputWork> dropped = line->HandOver();
    if (!dropped.empty())
        WriteLog(QStringLiteral("Update - the output is gone: the work for it is dropped"), -1);
    for (OutputWork& work : dropped)
        Settle(work);
}

void clsZNTService::DropStalePreCues() {
    for (const auto& [output, line] : m_lines) {
        Q_UNUSED(output);
        if (line->DropStalePreCues(m_itemGeneration) > 0)
            LogPreCueDropped();
    }
}

// The hand-over. An output stopped for a change (Edit OK, a restart behind a
// deleted output, a reload) leaves what it has yet to be given, the frame
// cut in flight first, to the output that stands at its place once the
// change is made: the same one started again, or the one put there. Ahead
// of that goes what its peer turns out to lack of the work already given
// (the output tells once it has been stopped): a frame counts as given when
// its peer has it, not when it was handed to a buffer.

void clsZNTService::KeepOutputWork(qint32 outputType, qint32 outputNumber) {
    if (const OutputPtr output = Output(outputType, outputNumber))
        KeepWorkOf(outputType, output, outputNumber, false);
}

// With `endRuns` the runs that wait for the work end now (the service
// closes); otherwise they wait for it at its new place.
void clsZNTService::KeepWorkOf(qint32 outputType, const OutputPtr& output, qint32 position,
                               bool endRuns) {
    KeptWork kept{outputType, position, {}, output, {}};
    const auto found = m_lines.find(output.get());
    if (found != m_lines.end()) {
        kept.work = found->second->HandOver();
        kept.given = found->second->Given();
    }
    if (endRuns) {
        for (OutputWork& piece : kept.work)
            Settle(piece);
    }
    m_keptWork.push_back(std::move(kept));
    // Kept for a change made now: what no change takes is dropped.
    if (!std::exchange(m_keptWorkDropAsked, true))
        QTimer::singleShot(0, this, [this] {
            m_keptWorkDropAsked = false;
            DropKeptWork();
        });
}

// What the peer of the stopped output `kept.from` lacks, as work to give
// again: a text of the items (the newest, when its turn comes), a pre-cue
// of the item it was asked for (dropped as stale once another is current),
// a travel change with the text and items it was asked with.
std::deque<OutputWork> clsZNTService::OwedWorkOf(KeptWork& kept) {
    std::deque<OutputWork> owed;
    if (!kept.from)
        return owed;
    for (const OwedWork what : kept.from->TakeOwedWork()) {
        OutputWork work;
        switch (what) {
        case OwedWork::Run:
            work.what = OutputWork::What::Run;
            break;
        case OwedWork::PreCue:
            if (!kept.given.preCueItem)
                continue;
            work.what = OutputWork::What::PreCue;
            work.itemGeneration = *kept.given.preCueItem;
            break;
        case OwedWork::TravelRaised:
        case OwedWork::TravelLowered: {
            const bool raised = what == OwedWork::TravelRaised;
            const std::optional<OutputWork>& given =
                raised ? kept.given.raised : kept.given.lowered;
            if (given) {
                work = *given;
            } else {
                work.what = OutputWork::What::Travel;
                work.activated = raised;
                work.items = ItemsSnapshot();
            }
            break;
        }
        }
        owed.push_back(std::move(work));
    }
    kept.from.reset();
    if (!owed.empty())
        WriteLog(QStringLiteral("Update - ") + OutputTypeLogWord(kept.outputType) +
                     QLatin1Char(' ') + QString::number(kept.position) +
                     QStringLiteral(" stopped before its peer had all it was given: that is "
                                    "given again"),
                 -1);
    return owed;
}

// An output whose work was kept has been stopped: what its peer lacks is
// taken now, so that the kept work no longer holds the output.
void clsZNTService::TakeOwedWorkOf(const ZNTOutput* output) {
    for (KeptWork& kept : m_keptWork) {
        if (kept.from.get() != output)
            continue;
        std::deque<OutputWork> work = OwedWorkOf(kept);
        std::move(kept.work.begin(), kept.work.end(), std::back_inserter(work));
        kept.work = std::move(work);
    }
}

// Each output at a place work was kept for takes it at the head of its
// line; its sender starts from the event loop, once the output has been
// started (or goes on with it after the frame that was cut).
void clsZNTService::HandOverKeptWork() {
    std::vector<KeptWork> unplaced;
    for (KeptWork& kept : std::exchange(m_keptWork, {})) {
        std::deque<OutputWork> work = OwedWorkOf(kept);
        std::move(kept.work.begin(), kept.work.end(), std::back_inserter(work));
        kept.work = std::move(work);
        if (kept.work.empty())
            continue;
        const OutputPtr output = Output(kept.outputType, kept.position);
        if (!output) {
            unplaced.push_back(std::move(kept));
            continue;
        }
        const OutputLinePtr line = LineFor(kept.outputType, output);
        line->PutFirst(std::move(kept.work));
        StartSenderSoon(line);
    }
    m_keptWork = std::move(unplaced);
    DropKeptWork();
}

void clsZNTService::DropKeptWork() {
    std::vector<KeptWork> dropped = std::exchange(m_keptWork, {});
    const bool any = std::any_of(dropped.begin(), dropped.end(),
                                 [](const KeptWork& kept) { return !kept.work.empty(); });
    if (!any)
        return;
    WriteLog(QStringLiteral("Update - no output stands in its place: the work for it is dropped"),
             -1);
    for (KeptWork& kept : dropped) {
        for (OutputWork& work : kept.work)
            Settle(work);
    }
}

// A reload (the service settings' OK) closes the service and replaces
// every output: the runs in progress end, and the work of each output is
// kept for the output loaded at its place. Idle lines go with their
// outputs; a line whose frame was cut ends with its sender.
void clsZNTService::KeepAllWork() {
    for (qint32 kind = 1; kind <= NumberOfOutputTypes; ++kind) {
        const OutputList& list = m_outputs[kind];
        for (qsizetype i = 0; i < qsizetype(list.size()); ++i)
            KeepWorkOf(kind, list[i], qint32(i + 1), true);
    }
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        if (line->second->sending)
            ++line;
        else
            line = m_lines.erase(line);
    }
}

// One output's step with its events: OutputUpdateStarting before the
// preparation, OutputUpdateUpdating and OutputUpdateUpdated around the
// middle step, OutputUpdateFinished after the finish.
QCoro::Task<bool> clsZNTService::CallStep(OutputLinePtr line, PassCall call) {
    const QPointer<clsZNTService> self(this);
    const qint32 outputType = line->OutputType();
    const OutputPtr output = line->Output();
    const auto numberNow = [&] { return PositionOf(outputType, output.get()); };
    const auto label = [&](qint32 number) {
        return OutputTypeLogWord(outputType) + QLatin1Char(' ') + QString::number(number);
    };
    const bool middle = call.call != OutputCall::Prepare && call.call != OutputCall::Finish;
    if (call.call == OutputCall::Prepare)
        emit OutputUpdateStarting(outputType, qint16(numberNow()));
    else if (middle)
        emit OutputUpdateUpdating(outputType, qint16(numberNow()));
    if (!self)
        co_return false;
    qint32 number = numberNow();
    if (number == 0 || WaitsCancelled() || line->FrameCut())
        co_return true;
    const bool alive = co_await CallOutput(label(number), output, call);
    if (!alive)
        co_return false;
    // A frame cut meanwhile reports nowhere: it goes out again in full.
    if (line->FrameCut() || call.call == OutputCall::Prepare || (number = numberNow()) == 0)
        co_return true;
    if (middle)
        emit OutputUpdateUpdated(outputType, qint16(number));
    else
        emit OutputUpdateFinished(outputType, qint16(number));
    co_return !self.isNull();
}

// An output that throws is logged and left behind; the run goes on, so every
// run still ends with Updating False and UpdateFinished.
QCoro::Task<bool> clsZNTService::CallOutput(QString what, OutputPtr output, PassCall call) {
    const QPointer<clsZNTService> self(this);
    try {
        co_await Invoke(*output, call);
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("Output failed: ") + what + QStringLiteral(": ") +
                     QString::fromLocal8Bit(error.what()),
                 -1);
    } catch (...) {
        WriteLog(QStringLiteral("Output failed: ") + what, -1);
    }
    co_return !self.isNull();
}

QCoro::Task<> clsZNTService::Invoke(ZNTOutput& output, PassCall call) {
    switch (call.call) {
    case OutputCall::Prepare:
        co_await output.PrepareOutput(*this);
        break;
    case OutputCall::Update:
        // A run ahead of a travel change sends the items as they stood then.
        co_await output.UpdateOutput(call.items ? *call.items : *this);
        break;
    case OutputCall::Finish:
        co_await output.FinishOutput(*this);
        break;
    case OutputCall::PreCueEncoder:
        co_await output.SendScriptCommand(QStringLiteral("CMD"), kSendAudioEvent);
        break;
    case OutputCall::PreCueSerial:
        co_await output.SendString(*this, kSendAudioEvent);
        break;
    case OutputCall::Travel:
        co_await output.SendTravelFlagText(*this, call.travelText, call.activated);
        break;
    }
}

void clsZNTService::MarkSilentPeer(qint32 outputType, const QString& peer, const QString& cause) {
    if (outputType >= 1 && outputType <= NumberOfOutputTypes)
        m_silentPeers[outputType].insert(peer, cause);
}

QString clsZNTService::SilentPeerCause(qint32 outputType, const QString& peer) const {
    if (outputType < 1 || outputType > NumberOfOutputTypes)
        return QString();
    return m_silentPeers[outputType].value(peer);
}
