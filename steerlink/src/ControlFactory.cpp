/*
 * Turns a class name, matched without regard to case, into a new server or client without a
 * parent, owned by the caller; other names give null.
 */
#include "steerlink/ControlFactory.h"

#include "steerlink/NetworkControlClient.h"
#include "steerlink/NetworkControlServer.h"

namespace steerlink {

std::unique_ptr<QObject> createControl(const QString& className) {
    if (className.compare(QLatin1String(kServerClassName), Qt::CaseInsensitive) == 0)
        return std::make_unique<NetworkControlServer>();
    if (className.compare(QLatin1String(kClientClassName), Qt::CaseInsensitive) == 0)
        return std::make_unique<NetworkControlClient>();
    return nullptr;
}

} // namespace steerlink
