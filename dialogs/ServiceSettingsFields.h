#pragma once

#include "platform/Prompter.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

// The periodic update kinds of the settings dialog, in the order OK checks
// them; Subkey() gives each one's registry subkey.
enum class PeriodicKind { DAB, Web, Encoder, HTTP, Serial };
inline constexpr int kPeriodicKinds = 5;
QString PeriodicSubkey(PeriodicKind kind);

// Information source codes as "InfoSourceType" stores them.
inline constexpr qint32 kSourcePlayout = 0;
inline constexpr qint32 kSourceDallet50 = 11;
inline constexpr qint32 kSourceDallet51 = 12;
inline constexpr qint32 kSourceGenericText = 51;

// The service settings dialog's fields as the user sees them, without
// widgets. Ports and cart lines are list selections: 0 means no entry.
struct ServiceSettingsFields {
    QString serviceName;
    QString noPictureFileName;
    bool logging = false;
    QString loggingPath;
    bool travelFlag = false;
    QString travelFlagText;
    QString travelFlagTimeout = QStringLiteral("60");

    qint32 sourceCode = kSourcePlayout;
    QString dallet50File;
    QString dallet51File;
    QString genericTextFile;
    int controlPort = 1;
    std::array<int, 3> cartLines{1, 2, 3};

    struct Periodic {
        bool ticked = false;
        QString text;
    };
    std::array<Periodic, kPeriodicKinds> periodic{};
    QString numberUpdates = QStringLiteral("25");
    QString updateDisplay = QStringLiteral("10");
    bool updateOnTimingChange = false;
    bool processPresenterUpdates = true;
    bool processShowUpdates = true;

    bool bounce = false;
    QString bounceServer;
    int bouncePort = 1;

    Periodic& PeriodicOf(PeriodicKind kind) { return periodic[size_t(kind)]; }
    const Periodic& PeriodicOf(PeriodicKind kind) const { return periodic[size_t(kind)]; }
    // The path box of the chosen file source; "" for the playout system.
    QString SourceFile() const;
};

// The name proposed for a service that has none.
QString DefaultServiceName(qint16 serviceNumber);

// Reads service `serviceNumber`'s settings as the dialog shows them.
ServiceSettingsFields ReadServiceSettingsFields(qint16 serviceNumber);

// Checks the fields in the dialog's order; the first failure is shown
// through `prompter` (the missing logging folder is offered for creation).
// A failure of a General-tab field calls `showGeneralTab` first, so that the
// message comes up over the field it is about.
struct ServiceSettingsCheck {
    bool passed = true;
    bool showGeneralTab = false;
};
ServiceSettingsCheck CheckServiceSettingsFields(const ServiceSettingsFields& fields,
                                                Prompter& prompter,
                                                const std::function<void()>& showGeneralTab = {});

// The TCP port of the fields' bounce link when it is a control port of this
// program: of this service (`serviceNumber`, as the fields set it) or of
// another (as stored); 0 when it is none of them. Such a link loops only
// when its computer is this machine, which the caller decides.
int OwnPortOfBounce(qint16 serviceNumber, const ServiceSettingsFields& fields);

// Refuses a bounce link that reaches this program's own control port `port`.
void RefuseOwnBounce(int port, Prompter& prompter);

// Writes the fields to service `serviceNumber`'s key in one settings batch;
// other values of the key are left alone. False when the batch did not land
// (the stored settings are then as they were).
bool WriteServiceSettingsFields(qint16 serviceNumber, const ServiceSettingsFields& fields);
