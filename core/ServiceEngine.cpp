#include "core/Service.h"

#include "core/ProgramLog.h"
#include "core/TimeStamp.h"
#include "platform/Clock.h"
#include "platform/Wait.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

// The update engine: update runs over the outputs of a kind, the pre-cue and
// the travel flag. Each is a job, a coroutine on the event loop: while an
// output waits on its peer, timers, messages and the user's actions go on.
// Every update run goes through RunExclusive, so that a run asked for while
// another is going on is remembered and run once the first one has ended. A
// travel flag or pre-cue is a job of its own beside any run. Jobs meet only
// at an output: each takes the output's turn (OutputTurns) before its first
// call there, so one output serves one job at a time, in the order asked.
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
    ++m_jobs;
    PreCueJob();
}

clsZNTService::TravelTexts clsZNTService::FormTravelTexts(bool activated) {
    TravelTexts texts;
    for (const OutputPtr& output : m_outputs[OutputTypeSerial])
        texts.emplace_back(output, output->TravelFlagText(*this, activated));
    return texts;
}

void clsZNTService::SetTravelFlagActivated() {
    SetTravelFlagActivated(FormTravelTexts(true));
}

void clsZNTService::SetTravelFlagActivated(TravelTexts texts) {
    TravelFlagActivated = DateTimeValue(Clock::current().now());
    TravelFlagDeactivatePending = false;
    ++m_jobs;
    TravelJob(true, std::move(texts));
}

void clsZNTService::SetTravelFlagCleared() {
    TravelFlagActivated = 0;
    TravelFlagDeactivatePending = false;
    ++m_jobs;
    TravelJob(false, FormTravelTexts(false));
}

QCoro::Task<> clsZNTService::PreCueJob() {
    const bool encodersDone = co_await RunPasses(OutputTypeEncoder, QStringLiteral("PreCue - "),
                                                 {OutputCall::PreCueEncoder});
    if (!encodersDone)
        co_return;
    const bool serialsDone = co_await RunPasses(OutputTypeSerial, QStringLiteral("PreCue - "),
                                                {OutputCall::PreCueSerial});
    if (serialsDone)
        JobEnded();
}

QCoro::Task<> clsZNTService::TravelJob(bool activated, TravelTexts texts) {
    const bool alive = co_await RunPasses(OutputTypeSerial, QStringLiteral("Update - "),
                                          {OutputCall::Travel, &texts, activated});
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
            co_await RunPasses(outputType, QStringLiteral("Update - "), {OutputCall::Update});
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

// The three passes over the outputs of one kind: every output prepared, then
// every output given the middle step, then every output finished. Each pass
// works on the list as it stands when the pass begins; an output that leaves
// the list (it was deleted or replaced) is not called again, one that joined
// it after the preparation is left to the next job, and the events carry
// each output's number at the moment they are raised. The job waits for
// each output's turn before preparing it and lets go of it once the output
// is finished (or the job ends).
QCoro::Task<bool> clsZNTService::RunPasses(qint32 outputType, QString logPrefix, PassCall middle) {
    const QPointer<clsZNTService> self(this);
    const std::shared_ptr<OutputTurns> turns = m_turns;
    const QString word = OutputTypeLogWord(outputType) + QLatin1Char(' ');
    const auto logStep = [&](const char* stepWord, const OutputPtr& output) {
        const qint32 number = PositionOf(outputType, output.get());
        WriteLog(logPrefix + QLatin1String(stepWord) + word + QString::number(number), -1);
    };

    // The outputs this job prepared, each with its turn.
    std::vector<OutputTurns::Turn> prepared;
    const OutputList outputs = *List(outputType);
    for (const OutputPtr& output : outputs) {
        if (WaitsCancelled())
            co_return true; // the program is closing: no output is called any more
        if (PositionOf(outputType, output.get()) == 0)
            continue;
        OutputTurns::Turn turn = OutputTurns::Ask(turns, output);
        if (!turn.IsUp()) {
            const bool came = co_await OutputTurns::AwaitTurn(turn);
            if (!self)
                co_return false;
            if (!came)
                co_return true;
            if (PositionOf(outputType, output.get()) == 0)
                continue;
        }
        logStep("Preparing ", output);
        const bool alive = co_await CallStep(outputType, output, {OutputCall::Prepare});
        if (!alive)
            co_return false;
        prepared.push_back(std::move(turn));
    }

    const std::array<std::pair<const char*, PassCall>, 2> passes{{
        {"Updating ", middle},
        {"Finishing ", {OutputCall::Finish}},
    }};
    for (const auto& [stepWord, call] : passes) {
        const OutputList now = *List(outputType);
        for (const OutputPtr& output : now) {
            if (WaitsCancelled())
                co_return true;
            const auto held =
                std::find_if(prepared.begin(), prepared.end(), [&](const OutputTurns::Turn& turn) {
                    return turn.Output() == output;
                });
            if (held == prepared.end() || PositionOf(outputType, output.get()) == 0)
                continue;
            logStep(stepWord, output);
            const bool alive = co_await CallStep(outputType, output, call);
            if (!alive)
                co_return false;
            // The job lets go of the output once it is finished there.
            if (call.call == OutputCall::Finish)
                prepared.erase(held);
        }
    }
    co_return true;
}

// One output's step with its events: OutputUpdateStarting before the
// preparation, OutputUpdateUpdating and OutputUpdateUpdated around the
// middle step, OutputUpdateFinished after the finish.
QCoro::Task<bool> clsZNTService::CallStep(qint32 outputType, OutputPtr output, PassCall call) {
    const QPointer<clsZNTService> self(this);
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
    if (number == 0 || WaitsCancelled())
        co_return true;
    const bool alive = co_await CallOutput(label(number), output, call);
    if (!alive)
        co_return false;
    if (call.call == OutputCall::Prepare || (number = numberNow()) == 0)
        co_return true;
    if (middle)
        emit OutputUpdateUpdated(outputType, qint16(number));
    else
        emit OutputUpdateFinished(outputType, qint16(number));
    co_return !self.isNull();
}

// An output that throws is logged and left behind; the run goes on with the
// next one, so every run still ends with Updating False and UpdateFinished.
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
    case OutputCall::Travel: {
        // The text formed when the flag changed; an output that joined the
        // list since then has none and is told nothing.
        const auto formed =
            std::find_if(call.travel->begin(), call.travel->end(),
                         [&](const auto& entry) { return entry.first.get() == &output; });
        if (formed != call.travel->end())
            co_await output.SendTravelFlagText(*this, formed->second, call.activated);
        break;
    }
    }
}

void clsZNTService::MarkSilentPeer(const QString& peer, const QString& cause) {
    m_silentPeers.insert(peer, cause);
}

QString clsZNTService::SilentPeerCause(const QString& peer) const {
    return m_silentPeers.value(peer);
}
