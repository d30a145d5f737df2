#pragma once

#include "ScopedPlayoutState.h"
#include "TestInstallation.h"

// A copy of the playout fixture in a temporary installation root: drive D:
// maps to its d/ folder, the playout INI lies in its windows/ folder, and
// the settings store, the prompter and the program-wide playout state are
// the test's own. The time is the system's.
class PlayoutFixture : public TestInstallation {
public:
    PlayoutFixture() : TestInstallation(TestInstallationOptions().SystemClock().LogOff()) {
        CopyPlayoutFixture();
    }

    QString carts(const QString& name = QString()) const {
        return Path(QStringLiteral("d/playout/carts/") + name);
    }

    // The fixture's audio wall as the settings reader leaves it, without
    // reading the INI files: parts 1 and 2 in D:\Playout\Carts, 1200 carts.
    void useFixtureWall() {
        NoCarts = 1200;
        for (int p = 1; p <= CartPartCount; ++p)
            CartPart[p].Directory = QStringLiteral("D:\\Playout\\Carts");
        AllowAudioFileLinking = true;
        UseIndividualCartListFiles = true;
    }

private:
    ScopedPlayoutState m_playoutState;
};
