/*
 * Turns one line of text from the controller into changes of the item slots, the presenter, the
 * show or the outputs. HandleControllerMessage splits off the command word and passes the
 * remaining text to a handler, which reads its values by key or, for the current-items list, by
 * position between commas. Handlers store the new values in the service first and refresh the
 * items list afterwards. The list handler gathers whether anything changed over all its slots, so
 * that one message leads to at most one update of the outputs.
 */
#include "service/ServiceWindowCore.h"

#include "core/ProgramLog.h"
#include "core/TextHelpers.h"
#include "sources/ItemMessage.h"
#include "steerlink/NetworkControlClient.h"

// The controller message set: item commands, slot clears, the current-items
// list, presenter and show, "UPDATE" and the pre-cue. Every message is first
// relayed unchanged to the bounce peer while the bounce link holds control.

namespace {

constexpr int N = clsZNTService::NUMBER_OF_ITEM_SLOTS;

QString KeyValue(const QString& parameters, const char* key) {
    return GetKeyValue(parameters, QString::fromLatin1(key), QStringLiteral("="), true,
                       QStringLiteral(" "));
}

// The first non-empty value of the keys, in order.
QString FirstValue(const QString& parameters, std::initializer_list<const char*> keys) {
    // The order of the keys is the order of preference: a key whose value comes back empty is
    // passed over in favour of the next one.
    for (const char* key : keys) {
        const QString value = KeyValue(parameters, key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// The first `limit` parts of `text` split at `separator`; the text after
// them is not looked at.
QStringList FirstParts(const QString& text, QChar separator, qsizetype limit) {
    QStringList parts;
    qsizetype from = 0;
    // For "a,b,c,d" and a limit of 2 this gives "a" and "b" and stops at the second comma. Empty
    // text still gives one empty part, so with a limit of at least 1 the result is never empty.
    while (parts.size() < limit) {
        const qsizetype at = text.indexOf(separator, from);
        parts.append(text.mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        from = at + 1;
    }
    return parts;
}

} // namespace

void ServiceWindowCore::SetZNTInformation(const QString& strMessage) {
    HandleControllerMessage(strMessage);
}

void ServiceWindowCore::HandleControllerMessage(const QString& message) {
    // Until m_loaded is set a message is dropped whole: it is neither logged, relayed nor acted
    // on.
    if (!m_loaded)
        return;
    WriteLogEx(QStringLiteral("Started MessageFromController (") + QString::number(ServiceNumber) +
                   QStringLiteral(") :") + message,
               5, LogIndentDeeper);
    if (m_steerlinkBounceClient->Status() == steerlink::nccHasControl) {
        WriteLogEx(QStringLiteral("Bouncing to Client ZNT"), 5, LogIndentNone);
        m_steerlinkBounceClient->SendMessageToNetwork(message);
    }
    // Only the command word is upper-cased. "set_show SHOW=Late" gives the command "SET_SHOW" and
    // the parameters " SHOW=Late", with their case and leading blank kept.
    const qsizetype blank = message.indexOf(QLatin1Char(' '));
    const QString command = (blank < 0 ? message : message.left(blank)).toUpper();
    const QString parameters = blank < 0 ? QString() : message.mid(blank);

    // "SET_NEXT_ITEM" and "CLEAR_NEXT_ITEM" both arrive at the handler as "NEXT_ITEM", without the
    // prefix. "CLEAR_NEXT_ITEMS" does not end in "_ITEM", so it falls through to its own branch.
    if (command.startsWith(QStringLiteral("SET_")) && command.endsWith(QStringLiteral("_ITEM")))
        HandleItemCommand(command.mid(4), parameters);
    else if (command.startsWith(QStringLiteral("CLEAR_")) &&
             command.endsWith(QStringLiteral("_ITEM")))
        HandleItemCommand(command.mid(6), parameters);
    else if (command == QStringLiteral("CLEAR_NEXT_ITEMS"))
        ClearSlots(true);
    else if (command == QStringLiteral("CLEAR_PREVIOUS_ITEMS"))
        ClearSlots(false);
    else if (command == QStringLiteral("SET"))
        HandleCurrentItemsList(parameters);
    else if (command == QStringLiteral("SET_PRESENTER") || command == QStringLiteral("SET_LOGIN"))
        HandlePresenter(parameters);
    else if (command == QStringLiteral("SET_SHOW") || command == QStringLiteral("SET_HOUR"))
        HandleShow(parameters);
    else if (command == QStringLiteral("UPDATE"))
        cmdForceUpdate_Click();
    else if (command == QStringLiteral("CURRENTITEM_NEAREND"))
        m_service->CurrentItemNearEnd();
    // Unknown commands come through here too. The call pairs with LogIndentDeeper above, so a
    // return added in between would skip the step back.
    WriteLogEx(QStringLiteral("Finished MessageFromController"), 5, LogIndentBack);
}

// `slot` is the command word between "SET_" or "CLEAR_" and its end, such as
// "NEXT_ITEM".
void ServiceWindowCore::HandleItemCommand(const QString& slot, const QString& parameters) {
    using Setter = bool (ServiceWindowCore::*)(const clsZNTItemInfo*, bool);
    Setter setter = nullptr;
    if (slot == QStringLiteral("CURRENT_ITEM"))
        setter = &ServiceWindowCore::SetCurrentItem;
    else if (slot == QStringLiteral("NEXT_ITEM"))
        setter = &ServiceWindowCore::SetNextItem;
    else if (slot == QStringLiteral("PREVIOUS_ITEM"))
        setter = &ServiceWindowCore::SetPreviousItem;
    else if (slot == QStringLiteral("COMINGSOON_ITEM"))
        setter = &ServiceWindowCore::SetComingSoonItem;
    // An unknown slot name ends here, before its parameters are parsed.
    if (!setter)
        return;
    ItemInfoPtr item = std::make_shared<clsZNTItemInfo>();
    if (ParseItemMessage(*this, parameters, item) == ItemMessageHasInformation && item)
        (this->*setter)(item.get(), true);
}

void ServiceWindowCore::ClearSlots(bool next) {
    // Slots are numbered from 1 to N, and each blank item carries the number of the slot it goes
    // into. The list is refreshed once, after the whole row is blank.
    for (int i = 1; i <= N; ++i) {
        clsZNTItemInfo blank;
        blank.ItemIndexNumber = qint16(i);
        if (next)
            m_service->SetNextItem(i, blank);
        else
            m_service->SetPreviousItem(i, blank);
    }
    UpdateItemsList();
}

void ServiceWindowCore::HandleCurrentItemsList(const QString& parameters) {
    int start = 1;
    int foundAt = 0;
    const QString word = GetNextField(parameters, start, QStringLiteral(" "), foundAt, true, true);
    if (word != QStringLiteral("LOG"))
        return;
    // What follows the first word must begin directly with the list name: the comparison below
    // evens out case but does not trim blanks.
    const QString rest = foundAt > 0 ? parameters.mid(foundAt) : parameters;
    if (rest.isEmpty())
        return;
    // The list name, the current item and one item per next slot are read;
    // the items after them would only be refused by the slots, so they are
    // counted and never read, however long the line.
    QStringList parts = FirstParts(rest, QLatin1Char(','), N + 2);
    // Taking the first part needs no size check, because the text is not empty and FirstParts then
    // gives at least one part.
    if (parts.takeFirst().toUpper() != QStringLiteral("CURRENTITEMS"))
        return;
    // The comma count equals the number of items after the list name: "CURRENTITEMS,a,b,c" has n =
    // 3, one current item and two next ones. It covers the whole line, including items that were
    // not split off.
    const qsizetype n = rest.count(QLatin1Char(','));
    // The test for n comes first because without a comma no part is left to look at. The first
    // item decides for the whole list, and decoding after the split means that decoded text cannot
    // shift the item positions.
    if (n >= 1 && parts.first().contains(QStringLiteral("Reference={22}"), Qt::CaseInsensitive)) {
        for (QString& part : parts)
            part = DecodeSpecialCodes(part);
    }
    WriteLogEx(QStringLiteral("Recieved ") + QString::number(n) + QStringLiteral(" items"), 5,
               LogIndentNone);

    bool changed = false;
    for (int k = 1; k <= int(parts.size()); ++k) {
        ItemInfoPtr item = std::make_shared<clsZNTItemInfo>();
        // An item that gives no information leaves its slot as it was. The items after it keep
        // their positions, since k still advances.
        if (ParseItemMessage(*this, parts[k - 1], item) != ItemMessageHasInformation || !item)
            continue;
        if (k == 1) {
            // The setter stands to the left of the ||, so it runs even when an earlier item has
            // already set changed.
            changed = SetCurrentItem(item.get(), false) || changed;
        } else {
            // The current item is k = 1, so the item at k = 2 goes into next slot 1.
            item->ItemIndexNumber = qint16(k - 1);
            changed = SetNextItem(item.get(), false) || changed;
        }
    }
    // Past the last slot there is nothing to empty.
    const int firstEmpty = int(std::min<qsizetype>(std::max<qsizetype>(n, 1), N + 1));
    changed = EmptyNextSlotsFrom(firstEmpty) || changed;
    // A list that changes no slot ends here, without a new stamp or an update of the outputs.
    if (!changed)
        return;
    UpdateItemsList();
    m_information.Stamp();
    StatusBar1.SetText(QStringLiteral("information"),
                       QStringLiteral("Information Update recieved, Updating.."));
    UpdateOutputs(true);
}

void ServiceWindowCore::HandlePresenter(const QString& parameters) {
    // The presenter is stored even when ProcessPresenterUpdates is off; the switch only holds back
    // the stamp, the status text and the list refresh.
    m_service->PresenterReference = FirstValue(parameters, {"PRESENTER", "REFERENCE", "LOGIN"});
    m_service->PresenterFullName = KeyValue(parameters, "FULLNAME");
    if (!m_service->ProcessPresenterUpdates)
        return;
    m_information.Stamp();
    StatusBar1.SetText(QStringLiteral("information"),
                       QStringLiteral("Information Update recieved, waiting.."));
    UpdateItemsList();
}

void ServiceWindowCore::HandleShow(const QString& parameters) {
    // When none of the keys gives a value, empty text replaces the stored show. As with the
    // presenter, the values are stored before the switch is looked at, and UpdateOutputs is not
    // called from here.
    m_service->ShowReference = FirstValue(parameters, {"SHOW", "HOUR", "REFERENCE"});
    m_service->ShowTitle = FirstValue(parameters, {"TITLE", "DESCRIPTION"});
    if (!m_service->ProcessShowUpdates)
        return;
    m_information.Stamp();
    StatusBar1.SetText(QStringLiteral("information"),
                       QStringLiteral("Information Update recieved, waiting.."));
    UpdateItemsList();
}
