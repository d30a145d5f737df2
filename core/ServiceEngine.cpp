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
// pre-cue is a job of its own beside any run, and so is the sender of each
// serial output's travel-flag changes. Jobs meet only at an output: each
// takes the output's turn (OutputTurns) before its first call there, so one
// output serves one job at a time, in the order asked.
//
// What waits for a dead peer stays bounded: runs merge, a pre-cue that has
// gone stale is dropped, travel-flag changes that cancel out before either
// went out are dropped. An exception that escapes a job outside an output's
// call ends that job, logged, with its count restored.
//
// Whenever a coroutine here resumes, the service may have been destroyed
// meanwhile: each checks its QPointer first and then touches nothing more.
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

} // namespace

bool clsZNTService::RefusedWhileClosing(const QString& what) const {
    if (!m_refuseNewSends)
        return false;
    WriteLogAlways(what + QStringLiteral(" not started: the program closes once the updates in "
                                         "progress have finished"));
    return true;
}

void clsZNTService::UpdateOutputs(bool ForceFullUpdate) {
    if (RefusedWhileClosing(QStringLiteral("Update")))
        return;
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
    if (RefusedWhileClosing(QStringLiteral("Update")))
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
    if (RefusedWhileClosing(QStringLiteral("PreCue")))
        return;
    const auto waiting = m_waitingPreCues.find(m_itemGeneration);
    if (waiting != m_waitingPreCues.end() && waiting->second > 0) {
        WriteLog(QStringLiteral("PreCue - asked again while one for this item waits: sent once"),
                 -1);
        return;
    }
    ++m_jobs;
    PreCueJob(m_itemGeneration);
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

void clsZNTService::WakeWaitingJobs() {
    m_turns->Wake();
}

// The pre-cue belongs to the item current when it was asked for: once a
// newer item is stored it calls no further output, and leaves a line it
// waits in at once.
QCoro::Task<> clsZNTService::PreCueJob(quint64 itemGeneration) {
    const bool alive = co_await GuardJob(QStringLiteral("PreCue"), PreCuePasses(itemGeneration));
    if (alive)
        JobEnded();
}

QCoro::Task<bool> clsZNTService::GuardJob(QString job, QCoro::Task<bool> body) {
    const QPointer<clsZNTService> self(this);
    try {
        co_return co_await body;
    } catch (...) {
        if (self)
            LogJobFailure(job, std::current_exception());
    }
    co_return !self.isNull();
}

QCoro::Task<bool> clsZNTService::PreCuePasses(quint64 itemGeneration) {
    const QPointer<clsZNTService> self(this);
    JobRules rules;
    rules.followReplacements = true;
    rules.preCueOf = itemGeneration;
    rules.stale = [self, itemGeneration] {
        return self && self->m_itemGeneration != itemGeneration;
    };
    const auto dropped = [&] {
        if (!rules.IsStale())
            return false;
        WriteLog(QStringLiteral("PreCue - dropped: a newer item was stored before it went out"),
                 -1);
        return true;
    };
    for (const auto& [kind, call] : {std::pair{OutputTypeEncoder, OutputCall::PreCueEncoder},
                                     std::pair{OutputTypeSerial, OutputCall::PreCueSerial}}) {
        const bool alive =
            co_await RunPasses(kind, QStringLiteral("PreCue - "), {call, {}, false}, rules);
        if (!alive)
            co_return false;
        if (dropped())
            co_return true;
    }
    co_return true;
}

void clsZNTService::RunExclusive(EngineRun run) {
    m_engineBusy = true;
    ++m_jobs;
    RunJobs(run);
}

QCoro::Task<> clsZNTService::RunJobs(EngineRun first) {
    const QPointer<clsZNTService> self(this);
    const bool alive = co_await GuardJob(QStringLiteral("Update run"), RunRounds(first));
    if (!alive)
        co_return;
    Updating = false; // left raised by a run that an error ended
    m_engineBusy = false;
    emit RunsEnded();
    if (self)
        JobEnded();
}

QCoro::Task<bool> clsZNTService::RunRounds(EngineRun first) {
    m_silentPeers.clear();
    bool alive = co_await DoRun(first);
    // What was asked for meanwhile, once each; what those runs are asked for
    // in turn follows in the next round.
    while (alive && m_pending.Any()) {
        const PendingRuns pending = std::exchange(m_pending, PendingRuns{});
        m_silentPeers.clear();
        alive = co_await RunPending(pending);
    }
    co_return alive;
}

void clsZNTService::JobEnded() {
    if (--m_jobs == 0)
        emit SendsEnded();
}

// Travel-flag changes, kept per serial output in the order they were made.
// A change takes its place in the output's line when it is made; of the
// changes the output has not yet been given, one that repeats the state
// before it replaces it, and one that undoes the change before it cancels
// that change out (raised, lowered, raised: raised), so each output holds
// at most a raise and a lower, whatever the controller sends.
void clsZNTService::QueueTravelChange(bool activated, TravelTexts texts) {
    const QPointer<clsZNTService> self(this);
    if (!texts.items)
        texts.items = ItemsSnapshot();
    // A sender starts at once and may change the list (or end the service)
    // before it first waits: the loop works on a copy and looks again.
    const OutputList serials = m_outputs[OutputTypeSerial];
    for (const OutputPtr& output : serials) {
        const qint32 position = PositionOf(OutputTypeSerial, output.get());
        if (position == 0)
            continue;
        if (m_travelLines.size() < size_t(position))
            m_travelLines.resize(size_t(position));
        TravelLinePtr& place = m_travelLines[size_t(position - 1)];
        if (!place)
            place = std::make_shared<TravelLine>();
        const TravelLinePtr line = place;
        const auto formed = std::find_if(texts.texts.begin(), texts.texts.end(),
                                         [&](const auto& entry) { return entry.first == output; });
        TravelChange change;
        change.activated = activated;
        change.text = formed != texts.texts.end() ? formed->second
                                                  : output->TravelFlagText(*texts.items, activated);
        change.formedFor = output;
        change.items = texts.items;
        change.turn = OutputTurns::Ask(m_turns, output);
        AddTravelChange(*line, std::move(change));
        if (!line->sending) {
            line->sending = true;
            ++m_jobs;
            TravelSender(line);
            if (!self)
                return;
        }
    }
}

void clsZNTService::AddTravelChange(TravelLine& line, TravelChange change) {
    std::deque<TravelChange>& changes = line.changes;
    const auto keepPlace = [&](TravelChange& kept) {
        // The earlier place in the line, the newer text.
        change.turn = std::move(kept.turn);
        kept = std::move(change);
    };
    if (!changes.empty() && changes.back().activated == change.activated) {
        keepPlace(changes.back());
        return;
    }
    if (changes.size() >= 2 && changes[changes.size() - 2].activated == change.activated) {
        WriteLog(QStringLiteral("Travel flag changed back before the change went out: the "
                                "change is dropped"),
                 -1);
        changes.pop_back();
        keepPlace(changes.back());
        return;
    }
    changes.push_back(std::move(change));
}

qint32 clsZNTService::TravelPosition(const TravelLine* line) const {
    for (size_t index = 0; index < m_travelLines.size(); ++index) {
        if (m_travelLines[index].get() == line)
            return qint32(index + 1);
    }
    return 0;
}

// Gives one serial output its waiting travel-flag changes, each in its turn.
QCoro::Task<> clsZNTService::TravelSender(TravelLinePtr line) {
    const bool alive =
        co_await GuardJob(QStringLiteral("Travel flag send"), SendTravelChanges(line));
    line->sending = false;
    if (!alive)
        co_return;
    // Changes that came while it ended wait for the next change's sender.
    line->changes.clear();
    JobEnded();
}

QCoro::Task<bool> clsZNTService::SendTravelChanges(TravelLinePtr line) {
    const QPointer<clsZNTService> self(this);
    while (!line->changes.empty()) {
        if (WaitsCancelled())
            co_return true;
        // The output now in the line's place: a replacement takes over the
        // changes its predecessor was not yet given.
        const qint32 position = TravelPosition(line.get());
        const OutputPtr output = position > 0 ? Output(OutputTypeSerial, position) : nullptr;
        if (!output) {
            WriteLog(QStringLiteral("Travel flag - the output is gone: its changes are dropped"),
                     -1);
            co_return true;
        }
        if (line->changes.front().turn.Output() != output) {
            for (TravelChange& change : line->changes)
                change.turn = OutputTurns::Ask(m_turns, output);
        }
        if (!line->changes.front().turn.IsUp()) {
            // Wakes when a turn ends or an output is replaced.
            const bool came =
                co_await OutputTurns::AwaitTurn(line->changes.front().turn, [self, output, line] {
                    return self && self->Output(OutputTypeSerial,
                                                self->TravelPosition(line.get())) != output;
                });
            if (!self)
                co_return false;
            if (m_turns->IsClosed())
                co_return true;
            Q_UNUSED(came);
            continue; // looks again: the turn, or the output in the place
        }
        TravelChange change = std::move(line->changes.front());
        line->changes.pop_front();
        const QString text = change.formedFor.lock() == output
                                 ? change.text
                                 : output->TravelFlagText(*change.items, change.activated);
        const bool alive = co_await SendToOne(OutputTypeSerial, output, QStringLiteral("Update - "),
                                              {OutputCall::Travel, text, change.activated});
        if (!alive)
            co_return false;
    }
    co_return true;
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
            co_await RunPasses(outputType, QStringLiteral("Update - "), {OutputCall::Update}, {});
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
// it after the preparation is left to the next job (a job that follows
// replacements serves the output that took the place of one it had not yet
// prepared), and the events carry each output's number at the moment they
// are raised. The job waits for each output's turn before preparing it and
// lets go of it once the output is finished (or the job ends). A job gone
// stale prepares no further output and gives the middle step to none, but
// finishes those it prepared.
QCoro::Task<bool> clsZNTService::RunPasses(qint32 outputType, QString logPrefix, PassCall middle,
                                           JobRules rules) {
    const QPointer<clsZNTService> self(this);
    const std::shared_ptr<OutputTurns> turns = m_turns;
    const QString word = OutputTypeLogWord(outputType) + QLatin1Char(' ');
    const auto logStep = [&](const char* stepWord, const OutputPtr& output) {
        const qint32 number = PositionOf(outputType, output.get());
        WriteLog(logPrefix + QLatin1String(stepWord) + word + QString::number(number), -1);
    };
    const OutputList outputs = *List(outputType);
    // The output to serve for entry `index` of the list the job began with:
    // that output while it is in the list, else (when the job follows
    // replacements) a new output now in its place.
    const auto outputFor = [&](size_t index) -> OutputPtr {
        const OutputPtr& listed = outputs[index];
        if (PositionOf(outputType, listed.get()) != 0)
            return listed;
        if (!rules.followReplacements)
            return nullptr;
        OutputPtr now = Output(outputType, qint32(index + 1));
        if (now && std::find(outputs.begin(), outputs.end(), now) == outputs.end())
            return now;
        return nullptr;
    };

    // The outputs this job prepared, each with its turn.
    std::vector<OutputTurns::Turn> prepared;
    for (size_t index = 0; index < outputs.size() && !rules.IsStale(); ++index) {
        OutputTurns::Turn turn;
        while (true) {
            if (WaitsCancelled())
                co_return true; // the program is closing: no output is called any more
            const OutputPtr output = rules.IsStale() ? nullptr : outputFor(index);
            if (!output)
                break;
            if (turn.Output() != output)
                turn = OutputTurns::Ask(turns, output);
            if (turn.IsUp()) {
                logStep("Preparing ", output);
                const bool alive = co_await CallStep(outputType, output, {OutputCall::Prepare});
                if (!alive)
                    co_return false;
                prepared.push_back(std::move(turn));
                break;
            }
            if (rules.preCueOf)
                ++m_waitingPreCues[*rules.preCueOf];
            // Wakes when a turn ends, the job goes stale or (when it follows
            // replacements) the output leaves the list, and looks again.
            const bool came =
                co_await OutputTurns::AwaitTurn(turn, [&rules, self, output, outputType] {
                    return self &&
                           (rules.IsStale() || (rules.followReplacements &&
                                                self->PositionOf(outputType, output.get()) == 0));
                });
            if (!self)
                co_return false;
            if (rules.preCueOf && --m_waitingPreCues[*rules.preCueOf] <= 0)
                m_waitingPreCues.erase(*rules.preCueOf);
            if (turns->IsClosed())
                co_return true;
            Q_UNUSED(came);
        }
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
            if (call.call == middle.call && rules.IsStale())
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

// One output's preparation, middle step and finish, with its turn taken
// beforehand (a travel-flag change to one serial output).
QCoro::Task<bool> clsZNTService::SendToOne(qint32 outputType, OutputPtr output, QString logPrefix,
                                           PassCall middle) {
    const QString word = OutputTypeLogWord(outputType) + QLatin1Char(' ');
    for (const auto& [stepWord, call] :
         std::array<std::pair<const char*, PassCall>, 3>{{{"Preparing ", {OutputCall::Prepare}},
                                                          {"Updating ", middle},
                                                          {"Finishing ", {OutputCall::Finish}}}}) {
        if (WaitsCancelled())
            co_return true;
        const qint32 number = PositionOf(outputType, output.get());
        if (number == 0)
            co_return true;
        WriteLog(logPrefix + QLatin1String(stepWord) + word + QString::number(number), -1);
        const bool alive = co_await CallStep(outputType, output, call);
        if (!alive)
            co_return false;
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
    case OutputCall::Travel:
        co_await output.SendTravelFlagText(*this, call.travelText, call.activated);
        break;
    }
}

void clsZNTService::MarkSilentPeer(const QString& peer, const QString& cause) {
    m_silentPeers.insert(peer, cause);
}

QString clsZNTService::SilentPeerCause(const QString& peer) const {
    return m_silentPeers.value(peer);
}
