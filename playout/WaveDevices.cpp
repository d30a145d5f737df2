/*
 * Answers which wave devices can handle a sample rate and channel count. A rate and channel count
 * become one format flag, which is tested against the formats each device reports. All searches
 * use one shared device list, which SetWaveDevices must fill first; the device numbers returned
 * are positions in it.
 */
#include "playout/WaveDevices.h"

namespace {

WaveDeviceList& Devices() {
    static WaveDeviceList devices;
    return devices;
}

bool Suits(const WaveDeviceCaps& caps, quint32 flag) {
    // Flag 0 stands for an unsupported rate and needs its own test, since the mask comparison
    // alone would accept it for every device.
    return flag != 0 && (caps.Formats & flag) == flag;
}

qint16 LastSuitable(const QList<WaveDeviceCaps>& list, qint32 sampleRate, qint16 channels) {
    const quint32 flag = WaveFormatFlag(sampleRate, channels);
    for (qsizetype d = list.size() - 1; d >= 0; --d) {
        if (Suits(list.at(d), flag))
            return qint16(d);
    }
    // 0 is also the number of the first device, so the result alone does not tell whether any
    // device suits.
    return 0;
}

} // namespace

const WaveDeviceList& CurrentWaveDevices() {
    return Devices();
}

void SetWaveDevices(const WaveDeviceList& devices) {
    Devices() = devices;
}

quint32 WaveFormatFlag(qint32 sampleRate, qint16 channels) {
    // Any channel count other than 1 is treated as stereo.
    const bool mono = channels == 1;
    switch (sampleRate) {
    case 11025:
        return mono ? WaveFormat::Mono11k : WaveFormat::Stereo11k;
    case 22050:
        return mono ? WaveFormat::Mono22k : WaveFormat::Stereo22k;
    case 44100:
        return mono ? WaveFormat::Mono44k : WaveFormat::Stereo44k;
    default:
        return 0;
    }
}

qint16 FindSuitableWaveOutDevice(qint16 startDevice, qint32 sampleRate, qint16 channels) {
    const quint32 flag = WaveFormatFlag(sampleRate, channels);
    const QList<WaveDeviceCaps>& list = Devices().Outputs;
    // The start device itself is included and a negative start means 0. To go on after a match,
    // pass its number plus one.
    for (qsizetype d = qMax<qsizetype>(startDevice, 0); d < list.size(); ++d) {
        if (Suits(list.at(d), flag))
            return qint16(d);
    }
    return -1;
}

qint16 CountSuitableWaveOutDevices(qint32 sampleRate, qint16 channels) {
    const quint32 flag = WaveFormatFlag(sampleRate, channels);
    qint16 count = 0;
    for (const WaveDeviceCaps& caps : Devices().Outputs) {
        if (Suits(caps, flag))
            ++count;
    }
    return count;
}

qint16 LastSuitableWaveOutDevice(qint32 sampleRate, qint16 channels) {
    return LastSuitable(Devices().Outputs, sampleRate, channels);
}

qint16 LastSuitableWaveInDevice(qint32 sampleRate, qint16 channels) {
    return LastSuitable(Devices().Inputs, sampleRate, channels);
}
