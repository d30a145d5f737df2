#pragma once

#include "dialogs/ServiceSettingsFields.h"

#include <QStringList>

// The service settings that save round `round` writes: every value differs
// from one round to the next, so a database holding values of two rounds at
// once shows itself.
inline ServiceSettingsFields SettingsOfRound(int round) {
    ServiceSettingsFields f;
    const QString n = QString::number(round);
    f.serviceName = QStringLiteral("Round ") + n;
    f.noPictureFileName = QStringLiteral("picture-") + n + QStringLiteral(".jpg");
    f.logging = true;
    f.loggingPath = QStringLiteral("/logs/") + n;
    f.travelFlag = true;
    f.travelFlagText = QStringLiteral("Travel ") + n;
    f.travelFlagTimeout = QString::number(round % 900 + 1);
    f.controlPort = round % 20 + 1;
    for (int kind = 0; kind < kPeriodicKinds; ++kind)
        f.periodic[size_t(kind)] = {true, QString::number((round + kind) % 3000 + 1)};
    f.numberUpdates = QString::number(round % 999);
    f.updateDisplay = QString::number(round % 3600);
    f.bounce = round % 2 == 1;
    f.bounceServer = QStringLiteral("host-") + n;
    f.bouncePort = (round + 7) % 20 + 1;
    return f;
}

// The settings that round `round` leaves, as the dialog reads them back.
inline QStringList SettingsText(const ServiceSettingsFields& f) {
    QStringList text{f.serviceName,
                     f.noPictureFileName,
                     f.loggingPath,
                     f.travelFlagText,
                     f.travelFlagTimeout,
                     QString::number(f.controlPort),
                     f.numberUpdates,
                     f.updateDisplay,
                     QString::number(f.bounce),
                     f.bounceServer,
                     QString::number(f.bouncePort)};
    for (const auto& periodic : f.periodic)
        text << periodic.text;
    return text;
}
