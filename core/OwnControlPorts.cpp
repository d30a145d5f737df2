/*
 * Works out from the stored settings which ports this program's services listen on, passes on word
 * that they may have changed, and decides whether an address belongs to this machine. The ports
 * are worked out anew for each question, as nothing is cached here. An announcement queues one
 * call on the event loop, which then runs the registered checks. Addresses are brought to one
 * plain form before they are compared.
 */
#include "core/OwnControlPorts.h"

#include "core/Registry.h"
#include "core/ServiceCount.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The port a service listens on, its settings read as the service reads
// them; 0 when it listens on none. A service without a name is not set up:
// its window opens nothing, so nothing listens on its port.
int StoredControllerPort(qint16 serviceNumber) {
    const QString key =
        QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber);
    if (GetRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ServiceName"), QString())
            .isEmpty())
        return 0;
    const qint32 source =
        GetRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("InfoSourceType"), 0);
    // The service's own number is the default: service 3 with no stored number gets 3 and so port
    // 6903. A stored 25 is held to 20, which gives 6920.
    const qint32 number = GetRegistryLong(HKEY_LOCAL_MACHINE, key,
                                          QStringLiteral("CastrelTCPControlPort"), serviceNumber);
    return ControllerPort(source, HeldControlNumber(source, number));
}

// Who checks again when the ports change, and whether a check is on its way.
struct PortWatchers {
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
    bool announced = false;
};

PortWatchers& Watchers() {
    static PortWatchers watchers;
    return watchers;
}

void TellWatchers() {
    PortWatchers& all = Watchers();
    // Cleared before the checks run, so that an announcement made by one of them queues another
    // round instead of being lost.
    all.announced = false;
    std::erase_if(all.watchers, [](const auto& watcher) { return watcher.first.isNull(); });
    // A copy: a check may add or drop watchers.
    const auto watchers = all.watchers;
    for (const auto& [context, checkAgain] : watchers) {
        // A check earlier in this loop may have destroyed this context; the copied QPointer is
        // then null.
        if (context)
            checkAgain();
    }
}

// An address without its scope, IPv4 addresses in their own form.
QHostAddress Plain(const QHostAddress& address) {
    // An IPv4 address mapped into IPv6 converts too, so both forms compare equal. The scope is
    // removed below because an interface's address may carry one where the address asked about
    // does not.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4);
    QHostAddress plain(address);
    plain.setScopeId(QString());
    return plain;
}

} // namespace

qint32 HeldControlNumber(qint32 infoSourceType, qint32 readNumber) {
    return infoSourceType == 0 ? qBound(1, readNumber, 20) : readNumber;
}

int ControllerPort(qint32 infoSourceType, qint32 heldNumber) {
    return infoSourceType == 0 && heldNumber > 0 ? kControlPortBase + heldNumber : 0;
}

QSet<int> ServiceControlPorts(qint16 except) {
    QSet<int> ports;
    const qint32 services = NumberServicesRun();
    for (qint32 n = 1; n <= services; ++n) {
        // Counting starts at 1, so the default `except` of 0 leaves no service out.
        if (n == except)
            continue;
        if (const int port = StoredControllerPort(qint16(n)))
            ports.insert(port);
    }
    return ports;
}

void AnnounceControlPortsChanged() {
    PortWatchers& all = Watchers();
    QCoreApplication* application = QCoreApplication::instance();
    // While a call is queued, further announcements add nothing. Without an application there is
    // nothing to queue on, and the flag stays clear so that a later announcement still goes out.
    if (all.announced || !application)
        return;
    all.announced = true;
    QMetaObject::invokeMethod(application, &TellWatchers, Qt::QueuedConnection);
}

void WhenControlPortsChange(QObject* context, std::function<void()> checkAgain) {
    // The QPointer becomes null when the context is destroyed, which ends the registration.
    // Registering twice means being called twice, as duplicates are not looked for.
    Watchers().watchers.emplace_back(context, std::move(checkAgain));
}

bool IsThisMachine(const QHostAddress& address) {
    const QHostAddress plain = Plain(address);
    if (plain.isNull())
        return false;
    // The unspecified addresses do not belong to an interface, so the list below would not match
    // them.
    if (plain.isLoopback() || plain == QHostAddress(QHostAddress::AnyIPv4) ||
        plain == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(),
                       [&](const QHostAddress& mine) { return Plain(mine) == plain; });
}

std::optional<bool> AddressIsThisMachine(const QString& host) {
    QHostAddress address;
    if (!address.setAddress(host.trimmed()))
        return std::nullopt;
    return IsThisMachine(address);
}

void LookUpThisMachine(const QString& host, QObject* context, std::function<void(bool)> done) {
    // A failed lookup gives an empty address list, for which any_of is false. Passing the context
    // lets Qt drop the callback once that object is gone.
    QHostInfo::lookupHost(host.trimmed(), context, [done = std::move(done)](const QHostInfo& info) {
        const QList<QHostAddress> addresses = info.addresses();
        done(std::any_of(addresses.begin(), addresses.end(), IsThisMachine));
    });
}
