#pragma once

#include <QList>
#include <QtGlobal>

// The sound devices the cart players may use, as the playout system sees
// them: each with the 16-bit PCM formats it supports and its maker's number.
// There is no wave-device query on this platform; the program starts with
// no devices and a front end (or a test) installs the list it knows.
struct WaveDeviceCaps {
    quint32 Formats = 0;        // WaveFormat flags below
    quint16 ManufacturerId = 0; // 39: the maker whose input pairs with its output
};

struct WaveDeviceList {
    QList<WaveDeviceCaps> Outputs;
    QList<WaveDeviceCaps> Inputs;
};

namespace WaveFormat {
constexpr quint32 Mono11k = 0x0004;
constexpr quint32 Stereo11k = 0x0008;
constexpr quint32 Mono22k = 0x0040;
constexpr quint32 Stereo22k = 0x0080;
constexpr quint32 Mono44k = 0x0400;
constexpr quint32 Stereo44k = 0x0800;
} // namespace WaveFormat

// The devices the queries below look at.
const WaveDeviceList& CurrentWaveDevices();
void SetWaveDevices(const WaveDeviceList& devices);

// The format flag for a sample rate and channel count; 0 for other rates.
quint32 WaveFormatFlag(qint32 sampleRate, qint16 channels);

qint16 FindSuitableWaveOutDevice(qint16 startDevice, qint32 sampleRate, qint16 channels);
qint16 CountSuitableWaveOutDevices(qint32 sampleRate, qint16 channels);
qint16 LastSuitableWaveOutDevice(qint32 sampleRate, qint16 channels);
qint16 LastSuitableWaveInDevice(qint32 sampleRate, qint16 channels);
