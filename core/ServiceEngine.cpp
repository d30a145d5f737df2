#include "core/Service.h"

#include "core/ProgramLog.h"
#include "core/TimeStamp.h"
#include "platform/Clock.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

// The update engine: update runs over the outputs of a kind, the pre-cue and
// the travel flag. A run is a coroutine on the event loop: while an output
// waits on its peer, timers, messages and the user's actions go on. Every
// run goes through RunExclusive, so that a run asked for while another is
// going on is remembered and run once the first one has ended. A travel flag
// or pre-cue asked for meanwhile goes out at once beside the run, unless an
// output it goes to is in the middle of a call itself (or a send of its own
// kind is going on): then it is held until that call ends.
//
// Whenever a coroutine here resumes, the service may have been destroyed
// meanwhile: each checks its QPointer first and then touches nothing more.
//
// A co_await stands in a statement of its own, never in the condition of an
// if or a loop: the compiler (GCC 12) leaks the awaited coroutine's frame
// there.

namespace {

const QString kSendAudioEvent = QStringLiteral("SAE\r\n");

} // namespace

void clsZNTService::UpdateOutputs(bool ForceFullUpdate) {
    if (m_engineBusy) {
        WriteLog(QStringLiteral("Update asked for during a run: held until it ends"), 5);
        m_pending.push = m_pending.push.value_or(false) || ForceFullUpdate;
        return;
    }
    RunExclusive({EngineRun::What::Push, ForceFullUpdate, 0});
}

void clsZNTService::UpdateOutputType(qint32 outputType) {
    if (outputType < 1 || outputType > NumberOfOutputTypes)
        return;
    if (m_engineBusy) {
        WriteLog(QStringLiteral("Update asked for during a run: held until it ends"), 5);
        if (std::find(m_pending.kinds.begin(), m_pending.kinds.end(), outputType) ==
            m_pending.kinds.end())
            m_pending.kinds.push_back(outputType);
        return;
    }
    RunExclusive({EngineRun::What::Kind, false, outputType});
}

void clsZNTService::CurrentItemNearEnd() {
    if (!m_engineBusy) {
        RunExclusive({EngineRun::What::PreCue, false, 0});
        return;
    }
    // Pre-cues that wait behind the same call would reach the encoder back
    // to back with nothing between them: they go out as one.
    m_held.preCue = true;
    if (PreCueHeld()) {
        WriteLog(QStringLiteral("PreCue held until the output's call in progress ends"), 5);
        return;
    }
    ++m_jobs;
    RunBeside();
}

void clsZNTService::SetTravelFlagActivated() {
    TravelFlagActivated = DateTimeValue(Clock::current().now());
    TravelFlagDeactivatePending = false;
    AskTravelFlag(true);
}

void clsZNTService::SetTravelFlagCleared() {
    TravelFlagActivated = 0;
    TravelFlagDeactivatePending = false;
    AskTravelFlag(false);
}

void clsZNTService::AskTravelFlag(bool activated) {
    if (!m_engineBusy) {
        RunExclusive({EngineRun::What::Travel, activated, 0});
        return;
    }
    // Only the latest state of the flag matters to the encoder.
    m_held.travel = activated;
    if (TravelHeld()) {
        WriteLog(QStringLiteral("Travel flag held until the serial output's call in progress ends"),
                 5);
        return;
    }
    ++m_jobs;
    RunBeside();
}

bool clsZNTService::TravelHeld() const {
    return m_callsInProgress[OutputTypeSerial] > 0 || m_travelRuns > 0;
}

bool clsZNTService::PreCueHeld() const {
    return m_callsInProgress[OutputTypeEncoder] > 0 || m_callsInProgress[OutputTypeSerial] > 0 ||
           m_preCueRuns > 0;
}

// Sends the held travel flag and pre-cue whose outputs are free now.
QCoro::Task<bool> clsZNTService::SendHeld() {
    if (m_held.travel && !TravelHeld()) {
        const bool activated = *std::exchange(m_held.travel, std::nullopt);
        const bool alive = co_await DoTravelFlag(activated);
        if (!alive)
            co_return false;
    }
    if (m_held.preCue && !PreCueHeld()) {
        m_held.preCue = false;
        const bool alive = co_await DoPreCue();
        if (!alive)
            co_return false;
    }
    co_return true;
}

QCoro::Task<> clsZNTService::RunBeside() {
    const bool alive = co_await SendHeld();
    if (alive)
        JobEnded();
}

void clsZNTService::RunExclusive(EngineRun run) {
    m_engineBusy = true;
    ++m_jobs;
    RunJobs(run);
}

QCoro::Task<> clsZNTService::RunJobs(EngineRun first) {
    m_silentPeers.clear();
    bool alive = co_await DoRun(first);
    // What was asked for meanwhile, once each; what those runs are asked for
    // in turn follows in the next round.
    while (alive && m_pending.Any()) {
        const PendingRuns pending = std::exchange(m_pending, PendingRuns{});
        m_silentPeers.clear();
        alive = co_await RunPending(pending);
    }
    if (!alive)
        co_return;
    m_engineBusy = false;
    JobEnded();
}

void clsZNTService::JobEnded() {
    if (--m_jobs == 0)
        emit SendsEnded();
}

QCoro::Task<bool> clsZNTService::DoRun(EngineRun run) {
    switch (run.what) {
    case EngineRun::What::Push:
        co_return co_await DoUpdateOutputs(run.flag);
    case EngineRun::What::Kind:
        co_return co_await RunKind(run.outputType);
    case EngineRun::What::PreCue:
        co_return co_await DoPreCue();
    case EngineRun::What::Travel:
        co_return co_await DoTravelFlag(run.flag);
    }
    co_return true;
}

QCoro::Task<bool> clsZNTService::RunPending(PendingRuns pending) {
    if (pending.push) {
        const bool alive = co_await DoUpdateOutputs(*pending.push);
        if (!alive)
            co_return false;
    }
    for (const qint32 kind : pending.kinds) {
        const bool alive = co_await RunKind(kind);
        if (!alive)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> clsZNTService::DoUpdateOutputs(bool forceFullUpdate) {
    if (forceFullUpdate) {
        WriteLog(QStringLiteral("Doing FULL Update"), -1);
        const qint32 next = qint32(LastUpdateOnServerIndex) + 1;
        LastUpdateOnServerIndex = next > NumberUpdatesOnServer ? 1 : qint16(next);
    }
    for (qint32 kind = 1; kind <= NumberOfOutputTypes; ++kind) {
        if (!IsDue(kind, forceFullUpdate))
            continue;
        const bool alive = co_await RunKind(kind);
        if (!alive)
            co_return false;
    }
    co_return true;
}

bool clsZNTService::IsDue(qint32 outputType, bool forceFullUpdate) const {
    if (OutputCount(outputType) <= 0)
        return false;
    if (forceFullUpdate)
        return true;
    const qint32 interval = OutputUpdateInterval(outputType);
    if (interval <= 0)
        return false;
    const std::optional<qint64>& last = m_lastOutputUpdateMs[outputType];
    if (!last)
        return true;
    const double seconds = double(Clock::current().monotonicMs() - *last) / 1000.0;
    return seconds > double(interval);
}

QCoro::Task<bool> clsZNTService::RunKind(qint32 outputType) {
    if (outputType < 1 || outputType > NumberOfOutputTypes)
        co_return true;
    const QPointer<clsZNTService> self(this);
    const ItemInfoPtr current = CurrentItem();
    WriteLogEx(QStringLiteral("Started ZNTService.UpdateOutputType(") +
                   QString::number(outputType) + QStringLiteral("): '") + current->ItemName +
                   QStringLiteral("' by '") + current->Artists + QLatin1Char('\''),
               5, LogIndentDeeper);
    Updating = true;
    emit UpdateStarted();
    if (!self)
        co_return false;
    if (IsOutputKind(outputType)) {
        const bool alive =
            co_await RunPasses(outputType, QStringLiteral("Update - "), OutputCall::Update);
        if (!alive)
            co_return false;
    }
    m_lastOutputUpdateMs[outputType] = Clock::current().monotonicMs();
    Updating = false;
    emit UpdateFinished();
    if (!self)
        co_return false;
    WriteLogEx(QStringLiteral("Finished ZNTService.UpdateOutputType"), 5, LogIndentBack);
    co_return true;
}

QCoro::Task<bool> clsZNTService::DoPreCue() {
    ++m_preCueRuns;
    const bool encodersDone = co_await RunPasses(OutputTypeEncoder, QStringLiteral("PreCue - "),
                                                 OutputCall::PreCueEncoder);
    if (!encodersDone)
        co_return false;
    const bool serialsDone =
        co_await RunPasses(OutputTypeSerial, QStringLiteral("PreCue - "), OutputCall::PreCueSerial);
    if (!serialsDone)
        co_return false;
    --m_preCueRuns;
    co_return co_await SendHeld();
}

QCoro::Task<bool> clsZNTService::DoTravelFlag(bool activated) {
    ++m_travelRuns;
    const bool alive = co_await RunPasses(OutputTypeSerial, QStringLiteral("Update - "),
                                          activated ? OutputCall::TravelOn : OutputCall::TravelOff);
    if (!alive)
        co_return false;
    --m_travelRuns;
    co_return co_await SendHeld();
}

// The three passes over the outputs of one kind: every output prepared, then
// every output given the middle step, then every output finished. Each pass
// works on the list as it stands when the pass begins; an output that leaves
// the list during the pass (it was deleted or replaced) is not called again,
// and the events carry each output's number at the moment they are raised.
QCoro::Task<bool> clsZNTService::RunPasses(qint32 outputType, QString logPrefix,
                                           OutputCall middle) {
    const QString word = OutputTypeLogWord(outputType) + QLatin1Char(' ');
    const std::array<std::pair<const char*, OutputCall>, 3> passes{{
        {"Preparing ", OutputCall::Prepare},
        {"Updating ", middle},
        {"Finishing ", OutputCall::Finish},
    }};
    for (const auto& [stepWord, call] : passes) {
        const OutputList outputs = *List(outputType);
        for (const OutputPtr& output : outputs) {
            const qint32 number = PositionOf(outputType, output.get());
            if (number == 0)
                continue;
            WriteLog(logPrefix + QLatin1String(stepWord) + word + QString::number(number), -1);
            const bool alive = co_await CallStep(outputType, output, call);
            if (!alive)
                co_return false;
        }
    }
    co_return true;
}

// One output's step with its events: OutputUpdateStarting before the
// preparation, OutputUpdateUpdating and OutputUpdateUpdated around the
// middle step, OutputUpdateFinished after the finish.
QCoro::Task<bool> clsZNTService::CallStep(qint32 outputType, OutputPtr output, OutputCall call) {
    const QPointer<clsZNTService> self(this);
    const auto numberNow = [&] { return PositionOf(outputType, output.get()); };
    const auto label = [&](qint32 number) {
        return OutputTypeLogWord(outputType) + QLatin1Char(' ') + QString::number(number);
    };
    const bool middle = call != OutputCall::Prepare && call != OutputCall::Finish;
    if (call == OutputCall::Prepare)
        emit OutputUpdateStarting(outputType, qint16(numberNow()));
    else if (middle)
        emit OutputUpdateUpdating(outputType, qint16(numberNow()));
    if (!self)
        co_return false;
    qint32 number = numberNow();
    if (number == 0)
        co_return true;
    const bool alive = co_await CallOutput(outputType, label(number), output, call);
    if (!alive)
        co_return false;
    if (call == OutputCall::Prepare || (number = numberNow()) == 0)
        co_return true;
    if (middle)
        emit OutputUpdateUpdated(outputType, qint16(number));
    else
        emit OutputUpdateFinished(outputType, qint16(number));
    co_return !self.isNull();
}

// An output that throws is logged and left behind; the run goes on with the
// next one, so every run still ends with Updating False and UpdateFinished.
// While the call runs, the output counts as busy: a travel flag or pre-cue
// for it waits until the call has ended, then goes out.
QCoro::Task<bool> clsZNTService::CallOutput(qint32 outputType, QString what, OutputPtr output,
                                            OutputCall call) {
    const QPointer<clsZNTService> self(this);
    ++m_callsInProgress[outputType];
    try {
        co_await Invoke(*output, call);
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("Output failed: ") + what + QStringLiteral(": ") +
                     QString::fromLocal8Bit(error.what()),
                 -1);
    } catch (...) {
        WriteLog(QStringLiteral("Output failed: ") + what, -1);
    }
    if (!self)
        co_return false;
    --m_callsInProgress[outputType];
    co_return co_await SendHeld();
}

QCoro::Task<> clsZNTService::Invoke(ZNTOutput& output, OutputCall call) {
    switch (call) {
    case OutputCall::Prepare:
        co_await output.PrepareOutput(*this);
        break;
    case OutputCall::Update:
        co_await output.UpdateOutput(*this);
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
    case OutputCall::TravelOn:
        co_await output.SetTravelFlagActivated(*this);
        break;
    case OutputCall::TravelOff:
        co_await output.SetTravelFlagCleared(*this);
        break;
    }
}

void clsZNTService::MarkSilentPeer(const QString& peer, const QString& cause) {
    m_silentPeers.insert(peer, cause);
}

QString clsZNTService::SilentPeerCause(const QString& peer) const {
    return m_silentPeers.value(peer);
}
