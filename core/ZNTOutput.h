#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class clsZNTService;

// Work an output counted as given whose peer does not have it after all:
// an update text, a pre-cue, or a travel-flag raise or lowering.
enum class OwedWork { Run, PreCue, TravelRaised, TravelLowered };

// The member set that every output kind offers. The service and the service
// window hold outputs of any kind through this interface and never need to
// know the kind's class.
//
// An output is held by std::shared_ptr (OutputPtr): the service's kind list
// owns it, and an update run keeps its own reference while it calls it, so an
// output that an event handler removes in the middle of a run stays alive
// until the run lets go of it (and is not called again).
//
// Members that take the service get the service that drives the output; none
// of their results is used by the service. The members that send are
// coroutines: they return to the event loop while they wait on a peer, and
// the service's run goes on with the next output when one ends. Across a
// wait anything may change: an output must not touch the service after a wait
// unless it still exists (hold it by QPointer), and an output that was
// stopped meanwhile ends on what it owns and reports nowhere.
class ZNTOutput {
public:
    virtual ~ZNTOutput() = default;

    // Starts the output with the transport control that the service window
    // lends it: a serial-port control, a socket control, a DAB client control,
    // or the window's RichTextBox for file and web outputs. The control stays
    // the window's; an output that keeps it holds it by QPointer and casts it
    // with qobject_cast to the class it expects. False when the output could
    // not start.
    virtual bool StartOutput(QObject* NewControlObject) = 0;
    // Stops the output and lets go of its control.
    virtual bool StopOutput() = 0;
    // Once the output was stopped for a change: what its peer lacks of the
    // work already counted as given, oldest first, taken out (a serial text
    // still in the port's queue, which the stop dropped; the text a DAB
    // server forgets as the output's connection closes). The engine gives
    // it to the output now in its place. Default: nothing.
    virtual std::vector<OwedWork> TakeOwedWork() { return {}; }

    // The three steps of every update run of the output's kind, in this order
    // for all outputs of the kind (all prepared before the first is updated).
    // PrepareOutput also opens the pre-cue and travel-flag runs.
    virtual QCoro::Task<bool> PrepareOutput(clsZNTService& ParentService) = 0;
    virtual QCoro::Task<bool> UpdateOutput(clsZNTService& ParentService) = 0;
    virtual QCoro::Task<bool> FinishOutput(clsZNTService& ParentService) = 0;

    // The output's status code (OutputStatus). Not const: some kinds derive
    // the code from their control and keep what they read.
    virtual qint32 Status() = 0;
    virtual void SetStatus(qint32 vNewValue) = 0;

    // For the service window's outputs grid: the kind's short word, the
    // status word (StatusColor receives its colour) and a one-line description.
    virtual QString GetShortTypeDescription() = 0;
    virtual QString GetStatusString(qint32& StatusColor) = 0;
    virtual QString GetInformationString() = 0;

    // Writes or reads every setting of this output under the service's key,
    // in the kind's subkey, with the output number in the value names. Report
    // nothing; reads fall back to each setting's default.
    virtual void StoreOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) = 0;
    virtual void GetOutputInformation(qint16 ServiceNumber, qint16 OutputNumber) = 0;

    // Serial outputs: sends a text out of the port (the pre-cue sends "SAE"
    // with CR LF), and sends the travel-flag activate or deactivate text.
    // Other kinds do nothing.
    virtual QCoro::Task<bool> SendString(clsZNTService& ParentService, QString strString) {
        Q_UNUSED(ParentService);
        Q_UNUSED(strString);
        co_return false;
    }
    virtual QCoro::Task<> SetTravelFlagActivated(clsZNTService& ParentService) {
        Q_UNUSED(ParentService);
        co_return;
    }
    virtual QCoro::Task<> SetTravelFlagCleared(clsZNTService& ParentService) {
        Q_UNUSED(ParentService);
        co_return;
    }
    // Serial outputs: the travel-flag activate or deactivate text formed from
    // the service's items as they stand now, and the send of such a text
    // formed earlier (the engine forms it when the flag changes and sends it
    // when the output's turn comes). Other kinds: "" and nothing.
    virtual QString TravelFlagText(clsZNTService& ParentService, bool activated) {
        Q_UNUSED(ParentService);
        Q_UNUSED(activated);
        return QString();
    }
    virtual QCoro::Task<> SendTravelFlagText(clsZNTService& ParentService, QString text,
                                             bool activated) {
        Q_UNUSED(ParentService);
        Q_UNUSED(text);
        Q_UNUSED(activated);
        co_return;
    }

    // Encoder outputs: passes a command to the encoder (the pre-cue sends
    // "CMD" and "SAE" with CR LF). Other kinds do nothing.
    virtual QCoro::Task<> SendScriptCommand(QString ScriptType, QString scriptCommand) {
        Q_UNUSED(ScriptType);
        Q_UNUSED(scriptCommand);
        co_return;
    }
};

using OutputPtr = std::shared_ptr<ZNTOutput>;
