/*
 * Opens and closes a service, and keeps its item slots and its outputs, one list per output kind.
 * SetServiceNumber closes whatever was open, then reads the settings, loads the outputs and hands
 * them the work kept from the outputs before. Item setters put a fresh copy into a slot, which
 * lets ItemsSnapshot share the records instead of copying them. Callers count slots and outputs
 * from 1, while the arrays and lists behind them start at 0.
 */
#include "core/Service.h"

#include "core/DatePattern.h"
#include "core/ProgramLog.h"
#include "core/TimeStamp.h"
#include "platform/Clock.h"

#include <QPointer>

// The service object: construction, close, item slots, output lists and the
// service-level elements. Settings are in ServiceSettings.cpp, the update
// engine in ServiceEngine.cpp.

clsZNTService::clsZNTService(const OutputFactory& factory, QObject* parent)
    : QObject(parent), m_factory(factory), m_currentItem(std::make_shared<clsZNTItemInfo>()),
      m_comingSoonItem(std::make_shared<clsZNTItemInfo>()) {
    // Each slot gets an empty record, so NextItem and PreviousItem give null only for a wrong
    // index until a slot is set.
    for (int i = 0; i < NUMBER_OF_ITEM_SLOTS; ++i) {
        m_nextItems[i] = std::make_shared<clsZNTItemInfo>();
        m_nextItems[i]->ItemIndexNumber = qint16(i + 1);
        m_previousItems[i] = std::make_shared<clsZNTItemInfo>();
        m_previousItems[i]->ItemIndexNumber = qint16(i + 1);
    }
}

clsZNTService::~clsZNTService() {
    // Closed as the close does, with its log lines also when already closed;
    // a copy of the items was never a service to close.
    if (!m_itemsOnly)
        ClearService();
    // ClearService keeps unfinished work for a reload; none follows here, so the work is dropped,
    // and only after that call.
    DropKeptWork();
}

void clsZNTService::SetServiceNumber(qint16 vNewValue) {
    WriteLogEx(QStringLiteral("Started ZNTService.ServiceNumber=") + QString::number(vNewValue), 5,
               LogIndentDeeper);
    // ClearService stops outputs and emits ServiceClosed, and code reached from there may delete
    // this object. The guard is tested before any member is touched again.
    QPointer<clsZNTService> self(this);
    ClearService();
    if (!self)
        return;
    // Zero or a negative number just closes the service: ClearService has already left
    // m_serviceNumber at 0.
    if (vNewValue <= 0) {
        WriteLogEx(QStringLiteral("Exit as no ServiceNumber"), 5, LogIndentBack);
        return;
    }
    // Set after ClearService, which zeroes it. The number is not compared with the one before, so
    // setting the same number again reloads the settings and outputs.
    m_serviceNumber = vNewValue;
    ReadServiceSettings();
    for (const qint32 kind : {OutputTypeWeb, OutputTypeHTTP, OutputTypeSerial, OutputTypeEncoder,
                              OutputTypeFile, OutputTypeDAB, OutputTypeRDS})
        LoadOutputs(kind);
    // What the outputs before the reload had yet to be given goes to the
    // output now in each place (its sender starts once the outputs have
    // started).
    HandOverKeptWork();
    emit ServiceOpened();
    WriteLogEx(QStringLiteral("Finished ZNTService.ServiceNumber"), 5, LogIndentBack);
}

void clsZNTService::ClearService() {
    // Both exits below log with LogIndentBack to undo this step; a new exit must do the same, or
    // later log lines stay indented.
    WriteLogEx(QStringLiteral("Started ZNTService.ClearService"), 5, LogIndentDeeper);
    if (m_serviceNumber == 0) {
        WriteLogEx(QStringLiteral("Exit as no Service Number"), 5, LogIndentBack);
        return;
    }
    // Has to run before the loop empties the lists, while the outputs still stand in their places.
    KeepAllWork();
    for (const qint32 kind : {OutputTypeWeb, OutputTypeEncoder, OutputTypeHTTP, OutputTypeSerial,
                              OutputTypeFile, OutputTypeDAB, OutputTypeRDS}) {
        OutputList& list = *List(kind);
        const qsizetype count = qsizetype(list.size());
        // The count is taken once, so outputs added during a stop cannot prolong the loop, and the
        // test for an empty list covers outputs removed meanwhile.
        for (qsizetype pass = 1; pass <= count && !list.empty(); ++pass) {
            WriteLog(QStringLiteral("Clearing ") + OutputTypeLogWord(kind) +
                         QStringLiteral(" Output ") + QString::number(pass),
                     5);
            // Out of the list first, so that nothing reached from StopOutput
            // finds a half-removed output.
            const OutputPtr output = list.front();
            // The shared pointer taken above keeps the output alive through its stop once the list
            // has let go of it.
            list.erase(list.begin());
            output->StopOutput();
            TakeOwedWorkOf(output.get());
        }
    }
    m_keptKinds = {};
    // Zeroed before the signal, so a handler that calls ClearService again takes the early exit.
    m_serviceNumber = 0;
    emit ServiceClosed();
    WriteLogEx(QStringLiteral("Finished ZNTService.ClearService"), 5, LogIndentBack);
}

// Item slots.

void clsZNTService::SetCurrentItem(const clsZNTItemInfo& NewItem) {
    // A current item without a type is not moved into the previous items, so blanks never push
    // real ones out.
    if (m_currentItem->ItemType > 0) {
        // Runs from the oldest slot down, so each record is read before it is overwritten: with A,
        // B, C in the slots and X current, the result starts X, A, B. Counting upwards would
        // spread A over all the later slots.
        for (int i = NUMBER_OF_ITEM_SLOTS - 1; i >= 1; --i)
            m_previousItems[i] = m_previousItems[i - 1]->Copy();
        m_previousItems[0] = m_currentItem->Copy();
    }
    m_currentItem = NewItem.Copy();
    // Pre-cues of the item before are stale now.
    ++m_itemGeneration;
    DropStalePreCues();
}

void clsZNTService::SetComingSoonItem(const clsZNTItemInfo& NewItem) {
    m_comingSoonItem = NewItem.Copy();
}

namespace {

bool IsSlotIndex(int index) {
    return index >= 1 && index <= clsZNTService::NUMBER_OF_ITEM_SLOTS;
}

} // namespace

// The caller gets the stored record itself, not a copy. A later SetNextItem puts a new record into
// the slot and leaves the caller's as it was.
ItemInfoPtr clsZNTService::NextItem(int Index) const {
    return IsSlotIndex(Index) ? m_nextItems[Index - 1] : nullptr;
}

void clsZNTService::SetNextItem(int Index, const clsZNTItemInfo& NewItem) {
    if (IsSlotIndex(Index))
        m_nextItems[Index - 1] = NewItem.Copy();
}

ItemInfoPtr clsZNTService::PreviousItem(int Index) const {
    return IsSlotIndex(Index) ? m_previousItems[Index - 1] : nullptr;
}

void clsZNTService::SetPreviousItem(int Index, const clsZNTItemInfo& NewItem) {
    if (IsSlotIndex(Index))
        m_previousItems[Index - 1] = NewItem.Copy();
}

// Output lists.

clsZNTService::OutputList* clsZNTService::List(qint32 outputType) {
    // The kind is checked before it is used as an index; null tells the caller that there is no
    // such list.
    return IsOutputKind(outputType) ? &m_outputs[outputType] : nullptr;
}

const clsZNTService::OutputList* clsZNTService::List(qint32 outputType) const {
    return IsOutputKind(outputType) ? &m_outputs[outputType] : nullptr;
}

// Gives the new output's number, counted from 1, or 0 when nothing was added. RDS outputs are
// refused here.
qint32 clsZNTService::AddOutput(qint32 outputType, const OutputPtr& output) {
    OutputList* list = List(outputType);
    if (!list || !output || outputType == OutputTypeRDS)
        return 0;
    list->push_back(output);
    return qint32(list->size());
}

void clsZNTService::RemoveOutput(qint32 outputType, qint32 outputNumber) {
    OutputList* list = List(outputType);
    if (!list || outputNumber < 1 || outputNumber > qint32(list->size()))
        return;
    // Holds the output until DropLine has run. The outputs behind it move up: after number 2 of 3
    // is removed, the former 3 is number 2.
    const OutputPtr removed = (*list)[outputNumber - 1];
    list->erase(list->begin() + (outputNumber - 1));
    // The work waiting for a removed output goes with it.
    DropLine(removed.get());
}

void clsZNTService::ReplaceOutput(qint32 outputType, qint32 outputNumber, const OutputPtr& output) {
    OutputList* list = List(outputType);
    if (!list || !output || outputType == OutputTypeRDS)
        return;
    if (outputType == OutputTypeFile || outputType == OutputTypeDAB) {
        // Null for a number outside the list, in which case there is nothing to stop.
        const OutputPtr old = Output(outputType, outputNumber);
        if (old && old->Status() != OutputStatusOff)
            old->StopOutput();
    }
    if (outputNumber >= 1 && outputNumber <= qint32(list->size())) {
        // What the replaced output had yet to be given goes to its
        // replacement.
        KeepOutputWork(outputType, outputNumber);
        // The order matters: the work is kept while the old output holds the place, and handed
        // over once the new one does. The old pointer stays valid for ForgetLine.
        const OutputPtr old = std::exchange((*list)[outputNumber - 1], output);
        ForgetLine(old.get());
        HandOverKeptWork();
    } else {
        // Any number outside the list appends: with two outputs, 0, 3 and 9 all make the new one
        // number 3.
        list->push_back(output);
    }
}

std::shared_ptr<clsZNTService> clsZNTService::ItemsSnapshot() const {
    auto snapshot = std::make_shared<clsZNTService>(m_factory);
    // Without this flag the copy's destructor would run ClearService on the service number set
    // below and log the close of a service that was never opened.
    snapshot->m_itemsOnly = true;
    // For a send log written from the items (a run ahead of a travel change).
    snapshot->m_serviceNumber = m_serviceNumber;
    // Just the fields named here are carried over, and no outputs. A new field that a sender reads
    // from the snapshot has to be added, or it keeps its initial value there.
    snapshot->ServiceName = ServiceName;
    snapshot->NoPictureFileName = NoPictureFileName;
    snapshot->LoggingPath = LoggingPath;
    snapshot->TravelFlagActivateString = TravelFlagActivateString;
    snapshot->TravelFlagDeactivateTimeout = TravelFlagDeactivateTimeout;
    snapshot->TravelFlagActivated = TravelFlagActivated;
    snapshot->TravelFlagDeactivatePending = TravelFlagDeactivatePending;
    snapshot->CartItemNameLine = CartItemNameLine;
    snapshot->CartArtist1Line = CartArtist1Line;
    snapshot->CartArtist2Line = CartArtist2Line;
    snapshot->CastrelTCPControlPort = CastrelTCPControlPort;
    snapshot->InfoSourceType = InfoSourceType;
    snapshot->InfoSourceFileName = InfoSourceFileName;
    snapshot->PresenterReference = PresenterReference;
    snapshot->PresenterFullName = PresenterFullName;
    snapshot->ShowReference = ShowReference;
    snapshot->ShowTitle = ShowTitle;
    snapshot->NumberUpdatesOnServer = NumberUpdatesOnServer;
    snapshot->LastUpdateOnServerIndex = LastUpdateOnServerIndex;
    // Records are replaced, never changed, when a slot is set: sharing them
    // keeps the items as they stand now.
    snapshot->m_currentItem = m_currentItem;
    snapshot->m_comingSoonItem = m_comingSoonItem;
    snapshot->m_nextItems = m_nextItems;
    snapshot->m_previousItems = m_previousItems;
    return snapshot;
}

OutputPtr clsZNTService::Output(qint32 outputType, qint32 outputNumber) const {
    const OutputList* list = List(outputType);
    if (!list || outputNumber < 1 || outputNumber > qint32(list->size()))
        return nullptr;
    return (*list)[outputNumber - 1];
}

qint32 clsZNTService::PositionOf(qint32 outputType, const ZNTOutput* output) const {
    const OutputList* list = List(outputType);
    // Here 0 means not found, for an unknown kind as well as an absent output; Output turns that 0
    // into null.
    if (!list)
        return 0;
    for (qsizetype i = 0; i < qsizetype(list->size()); ++i) {
        if ((*list)[i].get() == output)
            return qint32(i + 1);
    }
    return 0;
}

qint32 clsZNTService::OutputUpdateInterval(qint32 outputType) const {
    // The kind is used directly as the index, so element 0 stays unused and the array needs room
    // for NumberOfOutputTypes itself.
    if (outputType < 1 || outputType > NumberOfOutputTypes)
        return 0;
    return m_updateIntervals[outputType];
}

void clsZNTService::SetOutputUpdateInterval(qint32 outputType, qint32 vNewValue) {
    if (outputType >= 1 && outputType <= NumberOfOutputTypes)
        m_updateIntervals[outputType] = vNewValue;
}

qint32 clsZNTService::OutputCount(qint32 outputType) const {
    const OutputList* list = List(outputType);
    return list ? qint32(list->size()) : 0;
}

qint32 clsZNTService::TotalNumberOutputs() const {
    qint32 total = 0;
    for (qint32 kind = 1; kind <= NumberOfOutputTypes; ++kind)
        total += OutputCount(kind);
    return total;
}

// Service-level elements.

QString clsZNTService::GetSpecialElementByName(const QString& elementname,
                                               bool ResolveCodesIntoHuman) const {
    Q_UNUSED(ResolveCodesIntoHuman);
    // Makes the comparisons ignore case; the pattern after NOW is cut from the original text and
    // keeps its case.
    const QString name = elementname.toUpper();
    if (name == u"PRESENTERFULLNAME")
        return PresenterFullName;
    if (name == u"PRESENTERREFERENCE")
        return PresenterReference;
    if (name == u"SHOWREFERENCE")
        return ShowReference;
    if (name == u"SHOWTITLE")
        return ShowTitle;
    if (name == u"SERVICENAME")
        return ServiceName;
    if (name == u"NOPICTUREFILENAME")
        return NoPictureFileName;
    if (name == u"CURRENTDATETIME")
        return GeneralDateText(Clock::current().now());
    if (name == u"CURRENTDATETIMEXML")
        return FormatIsoTimeStamp(GetTimeStamp(false));
    // The number of the last full update, which the format creator offers.
    if (name == u"LASTUPDATENUMBER")
        return QString::number(LastUpdateOnServerIndex);
    // Skips NOW and one separator: "NOW:yyyy" leaves "yyyy", and a bare "NOW" an empty pattern.
    // Any name starting with NOW ends here, so a new element with such a name must be tested
    // earlier.
    if (name.startsWith(u"NOW"))
        return FormatDatePattern(Clock::current().now(), elementname.mid(4));
    // An unknown name gives a visible text and not an empty one, so a mistyped tag shows up in the
    // output.
    return QStringLiteral("Unknown tag ") + elementname;
}
