/*
 * Each call reads the machine-wide setting again; no count is cached here.
 */
#include "core/ServiceCount.h"

#include "core/Registry.h"

qint32 StoredNumberServices() {
    return GetRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT"),
                           QStringLiteral("NumberServices"), 1);
}

bool NumberServicesUsable(qint32 stored) {
    return stored <= kMaxServices;
}

qint32 NumberServicesRun() {
    const qint32 stored = StoredNumberServices();
    // A stored 0 or -5 is raised to 1; 100 gives 1, not 99.
    return NumberServicesUsable(stored) ? qMax(1, stored) : 1;
}
