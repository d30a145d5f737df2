#include "service/ServiceWindowCore.h"

#include "core/TimeStamp.h"
#include "platform/Clock.h"

#include <QPointer>

#include <cmath>

// When the outputs are pushed: at once, or by the push timer once the
// information has been quiet for 1.5 seconds; the travel flag's clear; the
// outputs grid's periodic refresh.

void ServiceWindowCore::UpdateOutputs(bool ForceUpdate) {
    if (m_editingProperties)
        return;
    tmrUpdateOutputs.stop();
    ClearTravelFlagWhenDue();

    const bool full = ForceUpdate || m_information.Pending();
    const quint64 taken = m_information.Snapshot();
    const QPointer<ServiceWindowCore> self(this);
    ++m_pushDepth;
    if (full) {
        StatusBar1.SetText(QStringLiteral("information"),
                           QStringLiteral("Information Update recieved, updating.."));
    }
    m_service->UpdateOutputs(full);
    if (!self)
        return;
    --m_pushDepth;
    if (bUnloaded)
        return;
    if (full) {
        m_information.Consume(taken);
        StatusBar1.SetText(QStringLiteral("information"), QString());
        UpdateItemsList();
    }
    if (m_pushDepth == 0)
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
