#include "service/ServiceWindowCore.h"

#include "core/TimeStamp.h"
#include "platform/Clock.h"

#include <cmath>

// When the outputs are pushed: at once, or by the push timer once the
// information has been quiet for 1.5 seconds; the travel flag's clear; the
// outputs grid's periodic refresh.

// The push goes out from the event loop; ServiceInfo_RunsHandedOut finishes it
// once every output due has been handed its part (an output whose peer still
// holds an earlier part reads the newest items when its turn comes), whatever
// send still waits on a peer.
void ServiceWindowCore::UpdateOutputs(bool ForceUpdate) {
    if (m_editingProperties)
        return;
    tmrUpdateOutputs.stop();
    ClearTravelFlagWhenDue();

    const bool full = ForceUpdate || m_information.Pending();
    if (full) {
        m_pushTaken = m_information.Snapshot();
        StatusBar1.SetText(QStringLiteral("information"),
                           QStringLiteral("Information Update recieved, updating.."));
    }
    m_pushAsked = true;
    m_service->UpdateOutputs(full);
}

// A refused push started no run, so no end of one restarts the push timer:
// it starts here, and pushes what is due as its ticks do.
void ServiceWindowCore::AcceptNewSends() {
    m_service->AcceptNewSends();
    if (m_enabled && !m_editingProperties && !bUnloaded)
        tmrUpdateOutputs.start();
}

void ServiceWindowCore::ClearTravelFlagWhenDue() {
    if (m_service->TravelFlagActivated <= 0 || !m_service->TravelFlagDeactivatePending)
        return;
    double raisedSeconds = 0;
    if (m_travelRaisedMs) {
        raisedSeconds = double(Clock::current().monotonicMs() - *m_travelRaisedMs) / 1000.0;
    } else {
        // Raised by someone else: only its wall-clock time is known.
        raisedSeconds =
            (DateTimeValue(Clock::current().now()) - m_service->TravelFlagActivated) * 86400.0;
    }
    if (std::floor(raisedSeconds) > m_service->TravelFlagDeactivateTimeout) {
        m_travelRaisedMs.reset();
        m_service->SetTravelFlagCleared();
    }
}

void ServiceWindowCore::tmrUpdateOutputs_Timer() {
    if (tmrUpdateOutputs.interval() != kPushTimerMs)
        tmrUpdateOutputs.setInterval(kPushTimerMs);
    if (float(m_information.SecondsSinceLast()) >= float(kQuietSeconds))
        UpdateOutputs(false);
}

void ServiceWindowCore::cmdForceUpdate_Click() {
    m_information.Stamp();
    StatusBar1.SetText(QStringLiteral("information"),
                       QStringLiteral("Forcing Information Update, waiting.."));
}

void ServiceWindowCore::tmrUpdateOutputsDisplay_Timer() {
    if (Minimised())
        return;
    const qint64 now = Clock::current().monotonicMs();
    if (m_lastDisplayRefreshMs &&
        double(now - *m_lastDisplayRefreshMs) / 1000.0 < double(m_service->UpdateDisplayInterval))
        return;
    UpdateOutputList();
    m_lastDisplayRefreshMs = Clock::current().monotonicMs();
}
