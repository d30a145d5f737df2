#pragma once

#include "core/ItemInfo.h"
#include "core/OutputFactory.h"
#include "core/OutputLine.h"
#include "core/OutputTypes.h"
#include "core/PassGate.h"
#include "core/ZNTOutput.h"
#include "platform/SettingsKeyCopy.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// One service: one station's feed of now-playing information. It holds the
// station's settings, its item slots (current, coming soon, 50 next and 50
// previous), one output list per output kind with an update interval per kind,
// and pushes its items to its outputs kind by kind.
//
// Its settings live under "Software\Tolvane\ZNT\Service<n>"; setting
// ServiceNumber loads them (and creates the outputs through the factory),
// StoreServiceInformation rewrites the whole key in one settings batch.
//
// Everything runs on the one program thread. Signals are meant for direct
// connections: a handler runs to its end before the service goes on. A send
// is a coroutine: while an output waits on its peer the event loop runs.
//
// No output waits for another output's peer. Each output has a line of its
// own (OutputLine): its part of an update run (prepare, update, finish), a
// pre-cue and a travel-flag change are work in that line, given to the
// output one frame at a time in the order asked, while the outputs beside it
// go on. Kinds and outputs start in their order, and as long as nothing
// waits the outputs of a kind take each step pass by pass (PassGate). The
// line holds only what the peer has not yet been given: runs join, stale
// pre-cues are dropped, travel changes that cancel out go.
//
// Changes to the outputs take effect at once, also during a send: a frame
// calls no output that has left the list and raises no event for it. An
// output stopped for a change (Edit OK, a restart behind a deleted output,
// a settings OK's reload) hands what it had yet to be given, the frame cut
// in flight first, to the output now in its place; a deleted output's own
// work is dropped, logged. Once the program's close has begun, no output
// is called.
class clsZNTService : public QObject {
    Q_OBJECT

public:
    static constexpr int NUMBER_OF_ITEM_SLOTS = 50;

    // Settings and run-time state; the service window, the item parsers and
    // the outputs read and write them by name. Integer fields are 16-bit,
    // Long fields 32-bit; date values are day numbers from 30 December 1899
    // with the time of day as the fraction.
    QString ServiceName;
    QString NoPictureFileName;
    QString LoggingPath; // folder of the serial and DAB outputs' send logs
    QString TravelFlagActivateString;
    qint16 TravelFlagDeactivateTimeout = 0; // seconds
    double TravelFlagActivated = 0;         // when the flag was raised; 0: lowered
    bool TravelFlagDeactivatePending = false;
    qint16 CartItemNameLine = 0;
    qint16 CartArtist1Line = 0;
    qint16 CartArtist2Line = 0;
    qint32 CastrelTCPControlPort = 0;
    bool UseBounce = false;
    QString Bounce_Server;
    qint16 Bounce_Port = 0;
    qint32 InfoSourceType = 0; // 0 network control, 11/12 Dallet files, 51 generic text file
    QString InfoSourceFileName;
    QString PresenterReference;
    QString PresenterFullName;
    QString ShowReference;
    QString ShowTitle;
    bool Updating = false; // an update run of one kind is in progress
    bool InstantUpdate = false;
    qint32 UpdateDisplayInterval = 0;
    qint16 NumberUpdatesOnServer = 0;
    qint16 LastUpdateOnServerIndex = 0; // advanced by every full update
    qint16 UpdateOnTimingChange = 0;
    bool ProcessPresenterUpdates = false;
    bool ProcessShowUpdates = false;

    // Outputs of the loaded service are made by `factory`, which must outlive
    // the service.
    explicit clsZNTService(const OutputFactory& factory = OutputFactory::instance(),
                           QObject* parent = nullptr);
    ~clsZNTService() override;

    // The open service's number, 0 when closed. Setting it closes the service
    // (stopping and dropping every output) and, above 0, loads that service.
    qint16 ServiceNumber() const { return m_serviceNumber; }
    void SetServiceNumber(qint16 vNewValue);

    // Rewrites the service's whole settings key, outputs included, in one
    // settings batch. False (and the previous settings left whole) when the
    // service is closed, when a write failed or an output's store threw.
    bool StoreServiceInformation();

    // Runs every kind that is due, in ascending kind code: with
    // ForceFullUpdate every kind that has outputs (and the rotating counter
    // advances), else the kinds whose interval has passed since their last run
    // (and whose last run has ended). Each output due is handed its part at
    // once; RunsHandedOut follows.
    void UpdateOutputs(bool ForceFullUpdate);
    // One update run over the outputs of one kind (1 to 15; others: nothing).
    // Asked for while a run of the kind is in progress, it joins that run.
    void UpdateOutputType(qint32 outputType);
    // The pre-cue: encoder outputs, then serial outputs, are sent "SAE".
    void CurrentItemNearEnd();
    // The travel-flag texts of the serial outputs, formed from the items as
    // they stand now (TravelFlagText of each), with those items kept for the
    // text of an output that replaces one of these before its turn.
    struct TravelTexts {
        std::vector<std::pair<OutputPtr, QString>> texts;
        std::shared_ptr<clsZNTService> items;
    };
    TravelTexts FormTravelTexts(bool activated);
    // Raise or lower the travel flag and tell every serial output: the texts
    // given (formed earlier), or formed now.
    void SetTravelFlagActivated();
    void SetTravelFlagActivated(TravelTexts texts);
    void SetTravelFlagCleared();

    // Changes of the outputs while they send. KeepOutputWork takes what
    // output `outputNumber` of a kind has yet to be given (the frame cut in
    // flight, then what waits) before the output is stopped;
    // HandOverKeptWork gives it to the output at that place once the change
    // is made (the same output started again, or the one put there), at the
    // head of its line. Work no output stands at is dropped, logged; so is
    // work kept and not handed over before the event loop runs again.
    // Replacing an output (the kind setters) and a reload do both themselves.
    void KeepOutputWork(qint32 outputType, qint32 outputNumber);
    void HandOverKeptWork();

    // True while any send of the service is in progress or waits in an
    // output's line: an update run, a pre-cue, a travel-flag send (Updating
    // covers update runs only).
    bool Sending() const { return m_jobs > 0; }

    // From now on no new send starts (each request is logged and left): for
    // a program that closes once the sends in progress or waiting have ended.
    void RefuseNewSends() { m_refuseNewSends = true; }
    // New sends start again: the close that refused them was withdrawn.
    void AcceptNewSends() { m_refuseNewSends = false; }

    static constexpr qint32 NumberOutputTypes() { return NumberOfOutputTypes; }

    // Item slots. The getters hand out the stored record itself; the setters
    // store a copy. Next and previous items: index 1 to 50, nullptr (get) or
    // nothing (set) outside. Setting the current item moves a typed old
    // current item into previous item 1, the others one further down.
    ItemInfoPtr CurrentItem() const { return m_currentItem; }
    void SetCurrentItem(const clsZNTItemInfo& NewItem);
    ItemInfoPtr ComingSoonItem() const { return m_comingSoonItem; }
    void SetComingSoonItem(const clsZNTItemInfo& NewItem);
    ItemInfoPtr NextItem(int Index) const;
    void SetNextItem(int Index, const clsZNTItemInfo& NewItem);
    ItemInfoPtr PreviousItem(int Index) const;
    void SetPreviousItem(int Index, const clsZNTItemInfo& NewItem);

    // Output lists, one family per kind. Add appends and gives the new count
    // (the output's number); Remove takes an entry out without stopping it;
    // the getter gives the entry or nullptr; the setter replaces in place (or
    // appends past the end). The File and DAB setters first stop the output
    // they replace when its Status is not 0.
    qint32 AddWebOutput(OutputPtr NewOutput) { return AddOutput(OutputTypeWeb, NewOutput); }
    void RemoveWebOutput(qint16 WebOutputNumber) { RemoveOutput(OutputTypeWeb, WebOutputNumber); }
    OutputPtr WebOutput(qint16 WebOutputNumber) const {
        return Output(OutputTypeWeb, WebOutputNumber);
    }
    void SetWebOutput(qint16 WebOutputNumber, OutputPtr WebOutputInfo) {
        ReplaceOutput(OutputTypeWeb, WebOutputNumber, WebOutputInfo);
    }
    qint32 AddEncoderOutput(OutputPtr NewOutput) { return AddOutput(OutputTypeEncoder, NewOutput); }
    void RemoveEncoderOutput(qint16 EncoderOutputNumber) {
        RemoveOutput(OutputTypeEncoder, EncoderOutputNumber);
    }
    OutputPtr EncoderOutput(qint16 EncoderOutputNumber) const {
        return Output(OutputTypeEncoder, EncoderOutputNumber);
    }
    void SetEncoderOutput(qint16 EncoderOutputNumber, OutputPtr EncoderOutputInfo) {
        ReplaceOutput(OutputTypeEncoder, EncoderOutputNumber, EncoderOutputInfo);
    }
    qint32 AddHTTPOutput(OutputPtr NewOutput) { return AddOutput(OutputTypeHTTP, NewOutput); }
    void RemoveHTTPOutput(qint16 HTTPOutputNumber) {
        RemoveOutput(OutputTypeHTTP, HTTPOutputNumber);
    }
    OutputPtr HTTPOutput(qint16 HTTPOutputNumber) const {
        return Output(OutputTypeHTTP, HTTPOutputNumber);
    }
    void SetHTTPOutput(qint16 HTTPOutputNumber, OutputPtr HTTPOutputInfo) {
        ReplaceOutput(OutputTypeHTTP, HTTPOutputNumber, HTTPOutputInfo);
    }
    qint32 AddSerialOutput(OutputPtr NewOutput) { return AddOutput(OutputTypeSerial, NewOutput); }
    void RemoveSerialOutput(qint16 SerialOutputNumber) {
        RemoveOutput(OutputTypeSerial, SerialOutputNumber);
    }
    OutputPtr SerialOutput(qint16 SerialOutputNumber) const {
        return Output(OutputTypeSerial, SerialOutputNumber);
    }
    void SetSerialOutput(qint16 SerialOutputNumber, OutputPtr SerialOutputInfo) {
        ReplaceOutput(OutputTypeSerial, SerialOutputNumber, SerialOutputInfo);
    }
    qint32 AddFileOutput(OutputPtr NewOutput) { return AddOutput(OutputTypeFile, NewOutput); }
    void RemoveFileOutput(qint16 FileOutputNumber) {
        RemoveOutput(OutputTypeFile, FileOutputNumber);
    }
    OutputPtr FileOutput(qint16 FileOutputNumber) const {
        return Output(OutputTypeFile, FileOutputNumber);
    }
    void SetFileOutput(qint16 FileOutputNumber, OutputPtr FileOutputInfo) {
        ReplaceOutput(OutputTypeFile, FileOutputNumber, FileOutputInfo);
    }
    qint32 AddDABOutput(OutputPtr NewOutput) { return AddOutput(OutputTypeDAB, NewOutput); }
    void RemoveDABOutput(qint16 DABOutputNumber) { RemoveOutput(OutputTypeDAB, DABOutputNumber); }
    OutputPtr DABOutput(qint16 DABOutputNumber) const {
        return Output(OutputTypeDAB, DABOutputNumber);
    }
    void SetDABOutput(qint16 DABOutputNumber, OutputPtr DABOutputInfo) {
        ReplaceOutput(OutputTypeDAB, DABOutputNumber, DABOutputInfo);
    }

    // Output `outputNumber` (from 1) of any kind; nullptr when there is none.
    OutputPtr Output(qint32 outputType, qint32 outputNumber) const;
    // The number of `output` in its kind's list now; 0 when it is not there.
    qint32 PositionOf(qint32 outputType, const ZNTOutput* output) const;

    // Seconds between periodic runs of a kind (1 to 15; 0: none).
    qint32 OutputUpdateInterval(qint32 outputType) const;
    void SetOutputUpdateInterval(qint32 outputType, qint32 vNewValue);
    // Outputs in a kind's list; 0 for codes without a list.
    qint32 OutputCount(qint32 outputType) const;
    qint32 TotalNumberOutputs() const;

    // Kinds whose stored outputs could not be created (no output class for
    // the kind): their settings are kept as loaded and written back
    // unchanged by every store. KeptOutputCount gives the stored count.
    std::vector<qint32> KeptOutputKinds() const;
    qint32 KeptOutputCount(qint32 outputType) const;

    // A service-level template element by name (any letter case); an unknown
    // name gives "Unknown tag " and the name as written. ResolveCodesIntoHuman
    // has no effect here.
    QString GetSpecialElementByName(const QString& elementname,
                                    bool ResolveCodesIntoHuman = false) const;

    // Peers ("host:port") that let a time limit run out in the current run
    // of a kind, with the cause: later outputs of that run skip them, so
    // that one silent peer holds the run once. Forgotten when the kind's
    // next run begins, whatever runs of other kinds are in progress.
    void MarkSilentPeer(qint32 outputType, const QString& peer, const QString& cause);
    // The cause a peer was marked with in the kind's run; "" when it was not.
    QString SilentPeerCause(qint32 outputType, const QString& peer) const;

signals:
    void ServiceOpened();
    void ServiceClosed();
    void OutputUpdateStarting(qint32 outputType, qint16 outputNumber);
    void OutputUpdateUpdating(qint32 outputType, qint16 outputNumber);
    void OutputUpdateUpdated(qint32 outputType, qint16 outputNumber);
    void OutputUpdateFinished(qint32 outputType, qint16 outputNumber);
    void UpdateStarted();
    void UpdateFinished();
    // The runs asked for have been handed to every output due: each has
    // gone out, goes out now, or waits in its output's line to read the
    // newest items when its turn comes. A push is done then.
    void RunsHandedOut();
    // The last send in progress has ended (Sending() is false again).
    void SendsEnded();

private:
    using OutputList = std::vector<OutputPtr>;
    // The member of an output that the engine calls.
    enum class OutputCall { Prepare, Update, Finish, PreCueEncoder, PreCueSerial, Travel };
    struct PassCall {
        OutputCall call = OutputCall::Update;
        QString travelText{};   // Travel
        bool activated = false; // Travel
        // Update: the items to send, when not the newest (OutputWork::items).
        std::shared_ptr<clsZNTService> items{};
    };
    // A run of one kind in progress: the outputs' parts it waits for, and
    // the passes of the outputs it started itself.
    struct KindRun {
        std::shared_ptr<RunTally> tally = std::make_shared<RunTally>();
        std::shared_ptr<PassGate> passes = std::make_shared<PassGate>();
    };
    // What an output stopped for a change had yet to be given, for the
    // output at its place; `from` is asked, once stopped, what its peer
    // lacks of the work it was given (`given`: as the line remembered it).
    struct KeptWork {
        qint32 outputType = 0;
        qint32 position = 0;
        std::deque<OutputWork> work;
        OutputPtr from;
        OutputLine::LastGiven given;
    };

    void ClearService();
    void ReadServiceSettings();
    void LoadOutputs(qint32 outputType);
    void WriteServiceSettings() const;
    void StoreOutputs(qint32 outputType) const;

    qint32 AddOutput(qint32 outputType, const OutputPtr& output);
    void RemoveOutput(qint32 outputType, qint32 outputNumber);
    void ReplaceOutput(qint32 outputType, qint32 outputNumber, const OutputPtr& output);
    OutputList* List(qint32 outputType);
    const OutputList* List(qint32 outputType) const;

    // The engine. Its coroutines give false when the service was destroyed
    // while they waited (the caller must then stop at once, touching nothing
    // of the service).
    bool IsDue(qint32 outputType, bool forceFullUpdate) const;
    void HandOutPush(const std::function<void()>& startRuns);
    // False when the service was destroyed meanwhile.
    bool StartKindRun(qint32 outputType);
    QCoro::Task<> KindRunJob(qint32 outputType);
    void FinishKindRun(qint32 outputType, const std::shared_ptr<KindRun>& run);
    void HandOutRun(qint32 outputType, const KindRun& run);
    void HandOutPreCues(qint32 outputType);
    void QueueTravelChange(bool activated, TravelTexts texts);
    // Puts work in `output`'s line and starts the line's sender when it is
    // idle; `passes` (may be null) paces the first frame with the others
    // of its run. The sender starts at once and may end the service.
    void HandOut(qint32 outputType, const OutputPtr& output, OutputWork work,
                 const std::shared_ptr<PassGate>& passes);
    OutputLinePtr LineFor(qint32 outputType, const OutputPtr& output);
    void StartSender(const OutputLinePtr& line, std::shared_ptr<PassGate> passes);
    void StartSenderSoon(const OutputLinePtr& line);
    QCoro::Task<> LineSender(OutputLinePtr line, std::shared_ptr<PassGate> passes);
    QCoro::Task<bool> SendFrame(OutputLinePtr line, std::shared_ptr<PassGate> passes);
    PassCall MiddleCall(qint32 outputType, const OutputWork& work, const OutputPtr& output) const;
    bool IsStale(const OutputWork& work) const;
    void Settle(OutputWork& work);
    void ForgetLine(const OutputLinePtr& line);
    void ForgetLine(const ZNTOutput* output);
    // The lines' side of the list members: the work of a removed output is
    // dropped, that of a replaced one goes to the replacement.
    void DropLine(const ZNTOutput* output);
    void DropStalePreCues();
    void KeepWorkOf(qint32 outputType, const OutputPtr& output, qint32 position, bool endRuns);
    std::deque<OutputWork> OwedWorkOf(KeptWork& kept);
    void TakeOwedWorkOf(const ZNTOutput* output);
    void KeepAllWork();
    void DropKeptWork();
    QCoro::Task<bool> CallStep(OutputLinePtr line, PassCall call);
    QCoro::Task<bool> CallOutput(QString what, OutputPtr output, PassCall call);
    QCoro::Task<> Invoke(ZNTOutput& output, PassCall call);
    void JobEnded();
    bool RefusedWhileClosing(const QString& what) const;
    std::shared_ptr<clsZNTService> ItemsSnapshot() const;

    const OutputFactory& m_factory;
    qint16 m_serviceNumber = 0;

    ItemInfoPtr m_currentItem;
    ItemInfoPtr m_comingSoonItem;
    std::array<ItemInfoPtr, NUMBER_OF_ITEM_SLOTS> m_nextItems;
    std::array<ItemInfoPtr, NUMBER_OF_ITEM_SLOTS> m_previousItems;

    // Indexed by kind code 1 to 15 (entry 0 unused).
    std::array<OutputList, NumberOfOutputTypes + 1> m_outputs;
    std::array<qint32, NumberOfOutputTypes + 1> m_updateIntervals{};
    // Settings of kinds that had stored outputs but no output class, as
    // loaded, with their stored count.
    struct KeptKind {
        SettingsKeyCopy settings;
        qint32 count = 0;
    };
    std::array<std::optional<KeptKind>, NumberOfOutputTypes + 1> m_keptKinds;
    // End of each kind's last run on the monotonic clock; none before the first.
    std::array<std::optional<qint64>, NumberOfOutputTypes + 1> m_lastOutputUpdateMs;

    // Sends in progress: each kind run, each line's sender, and a request
    // while it hands out its work.
    int m_jobs = 0;
    bool m_refuseNewSends = false;
    // Counts the current items stored: a pre-cue belongs to one of them.
    quint64 m_itemGeneration = 0;
    // Each listed output's line, from its first work on.
    std::unordered_map<const ZNTOutput*, OutputLinePtr> m_lines;
    // The run of each kind in progress (index: kind code).
    std::array<std::shared_ptr<KindRun>, NumberOfOutputTypes + 1> m_kindRuns;
    int m_kindRunsActive = 0;
    WorkSettledSignal m_workSettled;
    std::vector<KeptWork> m_keptWork;
    bool m_keptWorkDropAsked = false;
    // Indexed by kind code: the peers marked silent in the kind's run.
    std::array<QHash<QString, QString>, NumberOfOutputTypes + 1> m_silentPeers;
    // A copy of the items for a later text (ItemsSnapshot): never opened,
    // so its end is no close.
    bool m_itemsOnly = false;
};
