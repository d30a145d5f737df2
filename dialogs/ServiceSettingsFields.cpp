/*
 * Moves one service's settings between the registry and ServiceSettingsFields, and decides whether
 * an edited set may be stored. Reading turns raw values into what the dialog can show: list
 * numbers outside a list become 0, and several check states are derived from a text or an
 * interval. CheckServiceSettingsFields stops at the first field it refuses, and OwnPortOfBounce
 * finds a bounce port that is among this program's own control ports. The write makes no such
 * checks, so callers run these two first. Value names and their meaning have to agree between the
 * read and the write.
 */
#include "dialogs/ServiceSettingsFields.h"

#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/OwnControlPorts.h"
#include "core/Registry.h"
#include "dialogs/OutputDialogParts.h"
#include "platform/SettingsStore.h"

#include <cmath>

namespace {

const qint32 kRoot = HKEY_LOCAL_MACHINE;

QString ServiceKey(qint16 serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber);
}

QString SubKey(qint16 serviceNumber, PeriodicKind kind) {
    return ServiceKey(serviceNumber) + QLatin1Char('\\') + PeriodicSubkey(kind);
}

// A stored port or line number as a list selection of entries 1..count; a
// number the list cannot show selects nothing.
int Selection(double number, int count) {
    // With 20 entries, 7 stays 7 while 25 and -1 give 0; ShowFields then subtracts one, and index
    // -1 clears the list.
    const qint32 value = RoundToLong(number);
    return value >= 1 && value <= count ? value : 0;
}

// Gives up to 15 significant digits and no trailing zeros, so 5 becomes "5" and 2.50 becomes
// "2.5".
QString NumberText(double number) {
    return QString::number(number, 'g', 15);
}

} // namespace

// These names are part of where the intervals are stored: changing one would leave values saved
// under the old name unread. A value outside the enumeration gives an empty string.
QString PeriodicSubkey(PeriodicKind kind) {
    switch (kind) {
    case PeriodicKind::DAB:
        return QStringLiteral("DAB");
    case PeriodicKind::Web:
        return QStringLiteral("WEB");
    case PeriodicKind::Encoder:
        return QStringLiteral("Encoder");
    case PeriodicKind::HTTP:
        return QStringLiteral("HTTPRequest");
    case PeriodicKind::Serial:
        return QStringLiteral("Serial");
    }
    return QString();
}

// The three file sources have a path each, but the registry holds a single InfoSourceFileName;
// this picks the one that gets stored.
QString ServiceSettingsFields::SourceFile() const {
    switch (sourceCode) {
    case kSourceDallet50:
        return dallet50File;
    case kSourceDallet51:
        return dallet51File;
    case kSourceGenericText:
        return genericTextFile;
    default:
        return QString();
    }
}

QString DefaultServiceName(qint16 serviceNumber) {
    const QString base = QStringLiteral("ZNT Service");
    return serviceNumber >= 2 ? base + QLatin1Char(' ') + QString::number(serviceNumber) : base;
}

ServiceSettingsFields ReadServiceSettingsFields(qint16 n) {
    ServiceSettingsFields f;
    if (n == 0)
        return f;
    const QString key = ServiceKey(n);
    auto text = [&](const QString& name, const QString& def) {
        return GetRegistryStringOrDefault(kRoot, key, name, def);
    };
    f.serviceName = text(QStringLiteral("ServiceName"), DefaultServiceName(n));
    f.noPictureFileName =
        text(QStringLiteral("NoPictureFileName"), QStringLiteral("nopicture.jpg"));
    f.loggingPath = text(QStringLiteral("LoggingPath"), QString());
    // No separate flag is stored for logging: a path that isn't blank means it is on. The write
    // keeps to this by saving an empty path when the box is clear, so a path typed behind a clear
    // box isn't kept.
    f.logging = !f.loggingPath.trimmed().isEmpty();
    f.travelFlagText =
        GetRegistryString(kRoot, key, QStringLiteral("TravelFlagActivateString"), {});
    // The same scheme for the travel flag: its text being there is the tick. The timeout is read
    // only then; otherwise the box shows 60.
    f.travelFlag = !f.travelFlagText.isEmpty();
    f.travelFlagTimeout = f.travelFlag
                              ? QString::number(GetRegistryLong(
                                    kRoot, key, QStringLiteral("TravelFlagDeactivateTimeout"), 60))
                              : QStringLiteral("60");
    f.updateDisplay = text(QStringLiteral("UpdateDisplayInterval"), QStringLiteral("10"));
    f.updateOnTimingChange =
        LeadingNumber(text(QStringLiteral("UpdateOnTimingChange"), QStringLiteral("0"))) != 0;
    f.processPresenterUpdates =
        GetRegistryLong(kRoot, key, QStringLiteral("ProcessPresenterUpdates"), 1) != 0;
    f.processShowUpdates =
        GetRegistryLong(kRoot, key, QStringLiteral("ProcessShowUpdates"), 1) != 0;

    const qint32 code = GetRegistryLong(kRoot, key, QStringLiteral("InfoSourceType"), 0);
    const QString file = GetRegistryString(kRoot, key, QStringLiteral("InfoSourceFileName"), {});
    // The one stored path goes to the member that belongs to the stored type; the conditional
    // expression yields the member itself, so it can be assigned to. With another type the path is
    // dropped and sourceCode keeps its initial value.
    if (code == kSourceDallet50 || code == kSourceDallet51 || code == kSourceGenericText) {
        f.sourceCode = code;
        (code == kSourceDallet50   ? f.dallet50File
         : code == kSourceDallet51 ? f.dallet51File
                                   : f.genericTextFile) = file;
    }
    // A stored port below 1 shows (and OK then stores) port 1.
    const qint32 port = GetRegistryLong(kRoot, key, QStringLiteral("CastrelTCPControlPort"), 1);
    f.controlPort = port < 1 ? 1 : Selection(port, 20);
    const QString lineNames[3] = {QStringLiteral("CartItemNameLine"),
                                  QStringLiteral("CartArtist1Line"),
                                  QStringLiteral("CartArtist2Line")};
    for (int i = 0; i < 3; ++i)
        f.cartLines[i] = Selection(LeadingNumber(text(lineNames[i], QString::number(i + 1))), 3);

    for (int i = 0; i < kPeriodicKinds; ++i) {
        const auto kind = PeriodicKind(i);
        const QString def =
            kind == PeriodicKind::Encoder ? QStringLiteral("5") : QStringLiteral("0");
        const QString stored = GetRegistryStringOrDefault(kRoot, SubKey(n, kind),
                                                          QStringLiteral("UpdateInterval"), def);
        auto& p = f.PeriodicOf(kind);
        // An interval above 0 is the tick. A stored "0" gives a clear check and an empty box,
        // while an Encoder with nothing stored starts ticked with 5.
        p.ticked = LeadingNumber(stored) > 0;
        p.text = p.ticked ? stored.trimmed() : QString();
    }
    f.numberUpdates = text(QStringLiteral("NumberUpdatesOnServer"), QStringLiteral("25"));

    // Any value but 0 counts as on, -1 as well as 1. Widening to 64 bits keeps abs defined for the
    // lowest 32-bit number.
    f.bounce = std::abs(qint64(GetRegistryLong(kRoot, key, QStringLiteral("UseBounce"), 0))) != 0;
    f.bounceServer = GetRegistryString(kRoot, key, QStringLiteral("BounceServer"), {});
    // Unlike the control port, a number below 1 isn't raised to 1: it gives 0, just as 21 does.
    f.bouncePort = Selection(GetRegistryLong(kRoot, key, QStringLiteral("BouncePort"), 1), 20);
    return f;
}

namespace {

struct Refusal {
    QString message;
    PromptIcon icon;
    bool generalTab;
};

ServiceSettingsCheck Refuse(Prompter& prompter, const Refusal& refusal,
                            const std::function<void()>& showGeneralTab) {
    if (refusal.generalTab && showGeneralTab)
        showGeneralTab();
    prompter.message(refusal.message, refusal.icon);
    return {false, refusal.generalTab};
}

// The numbers are checked as the service reads them, rounded: ".4" counts
// as the 0 it becomes.
bool OutOf(const QString& text, double low, double high) {
    const double n = LeadingWholeNumber(text);
    return n < low || n > high;
}

} // namespace

// The first field that fails ends the check, so one OK brings up at most one refusal. Settings
// behind a clear check box are not looked at, which lets leftover text in them pass.
ServiceSettingsCheck CheckServiceSettingsFields(const ServiceSettingsFields& f, Prompter& prompter,
                                                const std::function<void()>& showGeneralTab) {
    const auto refuse = [&](const Refusal& refusal) {
        return Refuse(prompter, refusal, showGeneralTab);
    };
    const auto info = PromptIcon::Information;
    const auto excl = PromptIcon::Exclamation;
    if (f.serviceName.trimmed().isEmpty())
        return refuse(
            {QStringLiteral("You must specify a name for this ZNT Service"), info, false});
    if (f.logging) {
        if (f.loggingPath.trimmed().isEmpty())
            return refuse(
                {QStringLiteral("You must enter a Path to store the Log files in"), excl, true});
        // The folder is made during the check, so it stays even when a later field is refused. A
        // No or a failed creation ends the check as not passed, with no refusal message from here.
        if (!FolderExists(f.loggingPath)) {
            const PromptAnswer answer =
                prompter.message(QStringLiteral("Would you like the folder '") + f.loggingPath +
                                     QStringLiteral("' created for you?"),
                                 PromptIcon::Question, PromptButtons::YesNo);
            if (answer != PromptAnswer::Yes || !CreateDirectoryPath(f.loggingPath, false))
                return {false, false};
        }
    }
    if (f.travelFlag) {
        if (f.travelFlagText.trimmed().isEmpty())
            return refuse({QStringLiteral("To use the Travel Flag feature, you must enter the "
                                          "text to examine the Current Item's Title."),
                           excl, true});
        if (LeadingWholeNumber(f.travelFlagTimeout) == 0)
            return refuse({QStringLiteral("To use the Travel Flag feature, you must enter the "
                                          "number of seconds to turn off the flag after."),
                           excl, true});
        // The service holds the timeout in 16 bits. The box shows a stored
        // timeout whole, though longer than typing allows; edited, it may
        // leave that range.
        if (const auto refusal =
                CheckIntegerBox(f.travelFlagTimeout, QStringLiteral("Travel Flag timeout")))
            return refuse({*refusal, excl, true});
    }
    // The box for this number is made without the digits validator, so a text like "-5" can be
    // typed and the lower limit matters.
    if (OutOf(f.numberUpdates, 0, 999))
        return refuse(
            {QStringLiteral("You can only have up to 999 updates on a server"), info, false});
    if (OutOf(f.updateDisplay, 0, 3600))
        return refuse({QStringLiteral("You can only specify an ZNT Display Update Interval "
                                      "from 0 to 3600 seconds (1 hour)"),
                       info, false});
    // Indexed by the number of the PeriodicKind, so the order must follow the enumeration. An
    // unticked kind is skipped whatever its text says, since the write stores 0 for it.
    static const char* const names[kPeriodicKinds] = {"a DAB", "a WEB", "an Encoder", "an HTTP",
                                                      "an Serial"};
    for (int i = 0; i < kPeriodicKinds; ++i) {
        const auto& p = f.periodic[size_t(i)];
        if (!p.ticked)
            continue;
        if (OutOf(p.text, 1, 3600))
            return refuse({QStringLiteral("You must specify %1 Update Interval from 0 to "
                                          "3600 seconds (1 hour)")
                               .arg(QLatin1String(names[i])),
                           info, false});
    }
    if (f.bounce && f.bounceServer.trimmed().isEmpty())
        return refuse({QStringLiteral("You must enter a Computer Name"), excl, false});
    return {};
}

// Returns the full port number, base included, when the bounce would go to one of this program's
// control ports, else 0. It compares numbers alone; whether the server is this machine is settled
// afterwards by accept.
int OwnPortOfBounce(qint16 serviceNumber, const ServiceSettingsFields& f) {
    // A list with no entry selected stores nothing: the service then takes
    // its own number as control number, and port 1 for the bounce link.
    const int bounce = kControlPortBase + (f.bouncePort >= 1 ? f.bouncePort : 1);
    QSet<int> own = ServiceControlPorts(serviceNumber);
    const qint32 readNumber = f.controlPort >= 1 ? f.controlPort : serviceNumber;
    // The edited fields aren't stored yet, so the port this service would take with them is added
    // here. In service 3 with no control port selected, the number used is 3. A result of 0 adds
    // nothing.
    if (const int port = ControllerPort(f.sourceCode, HeldControlNumber(f.sourceCode, readNumber)))
        own.insert(port);
    return own.contains(bounce) ? bounce : 0;
}

// Takes the full port from OwnPortOfBounce and shows the number used in the list: the base plus 4
// reads as "Port 4".
void RefuseOwnBounce(int port, Prompter& prompter) {
    prompter.message(QStringLiteral("Port %1 of this computer is a control port of this ZNT: a "
                                    "bounce link to it would send every message back to this ZNT "
                                    "for ever. Bounce to another ZNT (another computer or port).")
                         .arg(port - kControlPortBase),
                     PromptIcon::Exclamation);
}

bool WriteServiceSettingsFields(qint16 n, const ServiceSettingsFields& f) {
    // One batch: the values land together or, after a failure or a crash, the
    // previous settings stay whole.
    SettingsBatch batch(SettingsStore::instance());
    const QString key = ServiceKey(n);
    auto saveText = [&](const QString& name, const QString& value) {
        SaveRegistryString(kRoot, key, name, value, QString());
    };
    auto saveLong = [&](const QString& name, qint32 value, qint32 def) {
        SaveRegistryLong(kRoot, key, name, value, def);
    };
    saveText(QStringLiteral("ServiceName"), f.serviceName);
    saveText(QStringLiteral("NoPictureFileName"), f.noPictureFileName);
    saveText(QStringLiteral("LoggingPath"), f.logging ? f.loggingPath : QString());
    if (f.travelFlag) {
        saveText(QStringLiteral("TravelFlagActivateString"), f.travelFlagText.trimmed());
        saveLong(QStringLiteral("TravelFlagDeactivateTimeout"),
                 RoundToLong(LeadingNumber(f.travelFlagTimeout)), 60);
    } else {
        DeleteRegistryValue(kRoot, key, QStringLiteral("TravelFlagActivateString"));
        DeleteRegistryValue(kRoot, key, QStringLiteral("TravelFlagDeactivateTimeout"));
    }
    saveLong(QStringLiteral("InfoSourceType"), f.sourceCode, 0);
    // The control port and the file name exclude each other: the one the chosen source doesn't use
    // is deleted. After a switch from a file source to playout, the old path is gone once saved.
    if (f.sourceCode == kSourcePlayout) {
        saveLong(QStringLiteral("CastrelTCPControlPort"), f.controlPort, 0);
        DeleteRegistryValue(kRoot, key, QStringLiteral("InfoSourceFileName"));
    } else {
        DeleteRegistryValue(kRoot, key, QStringLiteral("CastrelTCPControlPort"));
        saveText(QStringLiteral("InfoSourceFileName"), f.SourceFile());
    }
    saveText(QStringLiteral("CartItemNameLine"), QString::number(f.cartLines[0]));
    saveText(QStringLiteral("CartArtist1Line"), QString::number(f.cartLines[1]));
    saveText(QStringLiteral("CartArtist2Line"), QString::number(f.cartLines[2]));
    for (PeriodicKind kind : {PeriodicKind::Encoder, PeriodicKind::DAB, PeriodicKind::Web,
                              PeriodicKind::HTTP, PeriodicKind::Serial}) {
        const auto& p = f.PeriodicOf(kind);
        // An unticked kind is written as "0" rather than left out, because a missing Encoder
        // interval reads as 5 and would tick it again. The number is stored unrounded: "2.5" stays
        // "2.5", although the check looked at its rounded value.
        SaveRegistryString(kRoot, SubKey(n, kind), QStringLiteral("UpdateInterval"),
                           NumberText(p.ticked ? LeadingNumber(p.text) : 0.0), QString());
    }
    saveText(QStringLiteral("NumberUpdatesOnServer"), NumberText(LeadingNumber(f.numberUpdates)));
    saveText(QStringLiteral("UpdateDisplayInterval"), NumberText(LeadingNumber(f.updateDisplay)));
    saveText(QStringLiteral("UpdateOnTimingChange"),
             f.updateOnTimingChange ? QStringLiteral("1") : QStringLiteral("0"));
    // The default 1 is the same one the read falls back on; changing it on one side only could
    // turn a saved choice around.
    saveLong(QStringLiteral("ProcessPresenterUpdates"), f.processPresenterUpdates ? 1 : 0, 1);
    saveLong(QStringLiteral("ProcessShowUpdates"), f.processShowUpdates ? 1 : 0, 1);
    saveLong(QStringLiteral("UseBounce"), f.bounce ? 1 : 0, 0);
    // Written whether or not the bounce is on, so the name outlives a cleared check box, unlike
    // the logging path.
    saveText(QStringLiteral("BounceServer"), f.bounceServer.trimmed());
    saveLong(QStringLiteral("BouncePort"), f.bouncePort, 0);
    // The single writes are not tested here; this result stands for the whole batch, and false
    // makes Store keep the dialog open.
    return batch.commit();
}
