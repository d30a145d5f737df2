#include "core/Service.h"

#include "core/ProgramLog.h"
#include "core/TimeStamp.h"
#include "platform/Clock.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

// The update engine: update runs over the outputs of a kind, the pre-cue and
// the travel flag. Every run goes through RunExclusive, so that a run asked
// for while another is going on (an output's wait lets timers and messages
// in) is remembered and run once the first one has ended. A travel flag or
// pre-cue asked for meanwhile goes out at once, inside the other run's wait,
// unless an output it goes to is in the middle of a call itself (or a run of
// its own kind is going on): then it is held until that call ends.

namespace {

const QString kSendAudioEvent = QStringLiteral("SAE\r\n");

} // namespace

void clsZNTService::UpdateOutputs(bool ForceFullUpdate) {
    if (m_engineBusy) {
        WriteLog(QStringLiteral("Update asked for during a run: held until it ends"), 5);
        m_pending.push = m_pending.push.value_or(false) || ForceFullUpdate;
        return;
    }
    RunExclusive([this, ForceFullUpdate] { return DoUpdateOutputs(ForceFullUpdate); });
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
    RunExclusive([this, outputType] { return RunKind(outputType); });
}

void clsZNTService::CurrentItemNearEnd() {
    if (!m_engineBusy) {
        RunExclusive([this] { return DoPreCue(); });
        return;
    }
    // Pre-cues that wait behind the same call would reach the encoder back
    // to back with nothing between them: they go out as one.
    m_held.preCue = true;
    if (PreCueHeld()) {
        WriteLog(QStringLiteral("PreCue held until the output's call in progress ends"), 5);
        return;
    }
    SendHeld();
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
        RunExclusive([this, activated] { return DoTravelFlag(activated); });
        return;
    }
    // Only the latest state of the flag matters to the encoder.
    m_held.travel = activated;
    if (TravelHeld()) {
        WriteLog(QStringLiteral("Travel flag held until the serial output's call in progress ends"),
                 5);
        return;
    }
    SendHeld();
}

bool clsZNTService::TravelHeld() const {
    return m_callsInProgress[OutputTypeSerial] > 0 || m_travelRuns > 0;
}

bool clsZNTService::PreCueHeld() const {
    return m_callsInProgress[OutputTypeEncoder] > 0 || m_callsInProgress[OutputTypeSerial] > 0 ||
           m_preCueRuns > 0;
}

// Sends the held travel flag and pre-cue whose outputs are free now. False
// when the service was destroyed meanwhile.
bool clsZNTService::SendHeld() {
    if (m_held.travel && !TravelHeld()) {
        const bool activated = *std::exchange(m_held.travel, std::nullopt);
        if (!DoTravelFlag(activated))
            return false;
    }
    if (m_held.preCue && !PreCueHeld()) {
        m_held.preCue = false;
        if (!DoPreCue())
            return false;
    }
    return true;
}

void clsZNTService::RunExclusive(const std::function<bool()>& run) {
    const QPointer<clsZNTService> self(this);
    m_engineBusy = true;
    m_silentPeers.clear();
    bool alive = run();
    // What was asked for meanwhile, once each; what those runs are asked for
    // in turn follows in the next round.
    while (alive && m_pending.Any()) {
        const PendingRuns pending = std::exchange(m_pending, PendingRuns{});
        m_silentPeers.clear();
        alive = RunPending(pending);
    }
    if (!self)
        return;
    m_engineBusy = false;
    if (!m_afterSends.empty())
        QMetaObject::invokeMethod(
            this, [this] { RunAfterSends(); }, Qt::QueuedConnection);
    emit SendsEnded();
}

bool clsZNTService::RunPending(const PendingRuns& pending) {
    if (pending.push && !DoUpdateOutputs(*pending.push))
        return false;
    for (const qint32 kind : pending.kinds) {
        if (!RunKind(kind))
            return false;
    }
    return true;
}

void clsZNTService::AfterSends(QObject* context, std::function<void()> action) {
    if (!m_engineBusy && m_afterSends.empty()) {
        action();
        return;
    }
    WriteLog(QStringLiteral("Change of outputs held until the service's sends end"), 5);
    m_afterSends.push_back({context, std::move(action)});
    if (!m_engineBusy)
        QMetaObject::invokeMethod(
            this, [this] { RunAfterSends(); }, Qt::QueuedConnection);
}

void clsZNTService::RunAfterSends() {
    const QPointer<clsZNTService> self(this);
    while (self && !m_engineBusy && !m_afterSends.empty()) {
        AfterSend next = std::move(m_afterSends.front());
        m_afterSends.pop_front();
        if (next.context)
            next.action();
    }
}

void clsZNTService::RunAfterSendsOf(const QObject* context) {
    if (m_engineBusy)
        return;
    std::vector<std::function<void()>> own;
    for (auto it = m_afterSends.begin(); it != m_afterSends.end();) {
        if (it->context == context) {
            own.push_back(std::move(it->action));
            it = m_afterSends.erase(it);
        } else {
            ++it;
        }
    }
    const QPointer<clsZNTService> self(this);
    for (const std::function<void()>& action : own) {
        if (!self)
            return;
        action();
    }
}

bool clsZNTService::DoUpdateOutputs(bool forceFullUpdate) {
    if (forceFullUpdate) {
        WriteLog(QStringLiteral("Doing FULL Update"), -1);
        const qint32 next = qint32(LastUpdateOnServerIndex) + 1;
        LastUpdateOnServerIndex = next > NumberUpdatesOnServer ? 1 : qint16(next);
    }
    for (qint32 kind = 1; kind <= NumberOfOutputTypes; ++kind) {
        if (IsDue(kind, forceFullUpdate) && !RunKind(kind))
            return false;
    }
    return true;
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

bool clsZNTService::RunKind(qint32 outputType) {
    if (outputType < 1 || outputType > NumberOfOutputTypes)
        return true;
    const QPointer<clsZNTService> self(this);
    const ItemInfoPtr current = CurrentItem();
    WriteLogEx(QStringLiteral("Started ZNTService.UpdateOutputType(") +
                   QString::number(outputType) + QStringLiteral("): '") + current->ItemName +
                   QStringLiteral("' by '") + current->Artists + QLatin1Char('\''),
               5, LogIndentDeeper);
    Updating = true;
    emit UpdateStarted();
    if (!self)
        return false;
    if (IsOutputKind(outputType)) {
        const bool alive = RunPasses(outputType, QStringLiteral("Update - "),
                                     [this](ZNTOutput& output) { output.UpdateOutput(*this); });
        if (!alive)
            return false;
    }
    m_lastOutputUpdateMs[outputType] = Clock::current().monotonicMs();
    Updating = false;
    emit UpdateFinished();
    if (!self)
        return false;
    WriteLogEx(QStringLiteral("Finished ZNTService.UpdateOutputType"), 5, LogIndentBack);
    return true;
}

bool clsZNTService::DoPreCue() {
    const QPointer<clsZNTService> self(this);
    ++m_preCueRuns;
    const bool alive =
        RunPasses(OutputTypeEncoder, QStringLiteral("PreCue - "),
                  [](ZNTOutput& output) {
                      output.SendScriptCommand(QStringLiteral("CMD"), kSendAudioEvent);
                  }) &&
        RunPasses(OutputTypeSerial, QStringLiteral("PreCue - "),
                  [this](ZNTOutput& output) { output.SendString(*this, kSendAudioEvent); });
    if (!alive || !self)
        return false;
    --m_preCueRuns;
    return SendHeld();
}

bool clsZNTService::DoTravelFlag(bool activated) {
    const QPointer<clsZNTService> self(this);
    ++m_travelRuns;
    const bool alive = RunPasses(OutputTypeSerial, QStringLiteral("Update - "),
                                 [this, activated](ZNTOutput& output) {
                                     if (activated)
                                         output.SetTravelFlagActivated(*this);
                                     else
                                         output.SetTravelFlagCleared(*this);
                                 });
    if (!alive || !self)
        return false;
    --m_travelRuns;
    return SendHeld();
}

// The three passes over the outputs of one kind: every output prepared, then
// every output given the middle step, then every output finished. Each pass
// works on the list as it stands when the pass begins; an output that leaves
// the list during the pass (a handler removed it) is not called again, and the
// events carry each output's number at the moment they are raised.
bool clsZNTService::RunPasses(qint32 outputType, const QString& logPrefix,
                              const MiddleStep& middle) {
    const QPointer<clsZNTService> self(this);
    const QString word = OutputTypeLogWord(outputType);
    const auto label = [&](qint32 number) {
        return word + QLatin1Char(' ') + QString::number(number);
    };
    // The output's number now; 0 once it has left the list.
    const auto numberOf = [&](const ZNTOutput& output) { return PositionOf(outputType, &output); };
    // One pass: every output still in the list when its turn comes gets the
    // pass's log line, then `step`. False as soon as a step finds the service
    // gone.
    const auto pass = [&](const char* stepWord, const auto& step) {
        for (const OutputPtr& output : OutputList(*List(outputType))) {
            const qint32 number = numberOf(*output);
            if (number == 0)
                continue;
            WriteLog(logPrefix + QLatin1String(stepWord) + label(number), -1);
            if (!step(*output, number))
                return false;
        }
        return true;
    };

    const auto prepare = [&](ZNTOutput& output, qint32 number) {
        emit OutputUpdateStarting(outputType, qint16(number));
        if (!self)
            return false;
        if ((number = numberOf(output)) != 0)
            CallOutput(outputType, label(number), [&] { output.PrepareOutput(*this); });
        return !self.isNull();
    };
    const auto update = [&](ZNTOutput& output, qint32 number) {
        emit OutputUpdateUpdating(outputType, qint16(number));
        if (!self)
            return false;
        if ((number = numberOf(output)) == 0)
            return true;
        CallOutput(outputType, label(number), [&] { middle(output); });
        if (!self)
            return false;
        if ((number = numberOf(output)) != 0)
            emit OutputUpdateUpdated(outputType, qint16(number));
        return !self.isNull();
    };
    const auto finish = [&](ZNTOutput& output, qint32 number) {
        CallOutput(outputType, label(number), [&] { output.FinishOutput(*this); });
        if (!self)
            return false;
        if ((number = numberOf(output)) != 0)
            emit OutputUpdateFinished(outputType, qint16(number));
        return !self.isNull();
    };
    return pass("Preparing ", prepare) && pass("Updating ", update) && pass("Finishing ", finish);
}

// An output that throws is logged and left behind; the run goes on with the
// next one, so every run still ends with Updating False and UpdateFinished.
// While the call runs, the output counts as busy: a travel flag or pre-cue
// for it waits until the call has ended, then goes out. False when the
// service was destroyed meanwhile.
bool clsZNTService::CallOutput(qint32 outputType, const QString& what,
                               const std::function<void()>& call) {
    const QPointer<clsZNTService> self(this);
    ++m_callsInProgress[outputType];
    try {
        call();
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("Output failed: ") + what + QStringLiteral(": ") +
                     QString::fromLocal8Bit(error.what()),
                 -1);
    } catch (...) {
        WriteLog(QStringLiteral("Output failed: ") + what, -1);
    }
    if (!self)
        return false;
    --m_callsInProgress[outputType];
    return SendHeld();
}

void clsZNTService::MarkSilentPeer(const QString& peer, const QString& cause) {
    m_silentPeers.insert(peer, cause);
}

QString clsZNTService::SilentPeerCause(const QString& peer) const {
    return m_silentPeers.value(peer);
}
