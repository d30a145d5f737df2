#pragma once

#include "playout/AudioWallSettings.h"
#include "playout/CartStore.h"
#include "playout/CastrelEnvironment.h"
#include "playout/WaveDevices.h"

// The program-wide playout state of a new run for the guard's lifetime: no
// list file open, no playout INI chosen, no wave devices and the audio
// wall's start settings. The list files are closed again when it ends.
class ScopedPlayoutState {
public:
    ScopedPlayoutState() {
        ResetCartStore();
        ResetCastrelEnvironment();
        SetWaveDevices({});
        AudioWall = AudioWallSettings();
    }
    ~ScopedPlayoutState() { ResetCartStore(); }
    ScopedPlayoutState(const ScopedPlayoutState&) = delete;
    ScopedPlayoutState& operator=(const ScopedPlayoutState&) = delete;
};
