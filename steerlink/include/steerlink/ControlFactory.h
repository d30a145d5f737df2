#pragma once

#include "steerlink/Export.h"

#include <QObject>
#include <QString>

#include <memory>

namespace steerlink {

inline constexpr char kServerClassName[] = "NetworkControl.NetworkControlServer";
inline constexpr char kClientClassName[] = "NetworkControl.NetworkControlClient";

// Creates a control from its class name (compared without regard to letter
// case): a NetworkControlServer or a NetworkControlClient. Null for any other
// name.
STEERLINK_EXPORT std::unique_ptr<QObject> createControl(const QString& className);

} // namespace steerlink
