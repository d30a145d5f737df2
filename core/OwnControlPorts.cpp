#include "core/OwnControlPorts.h"

#include "core/Registry.h"
#include "core/ServiceCount.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>

namespace {

// The control number a service listens on, read as the service reads it;
// 0 when its information source is not the playout system.
int StoredControlNumber(qint16 serviceNumber) {
    const QString key =
        QStringLiteral("Software\\Tolvane\\ZNT\\Service") + QString::number(serviceNumber);
    if (GetRegistryLong(HKEY_LOCAL_MACHINE, key, QStringLiteral("InfoSourceType"), 0) != 0)
        return 0;
    const qint32 number = GetRegistryLong(HKEY_LOCAL_MACHINE, key,
                                          QStringLiteral("CastrelTCPControlPort"), serviceNumber);
    return qBound(1, number, 20);
}

// An address without its scope, IPv4 addresses in their own form.
QHostAddress Plain(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4);
    QHostAddress plain(address);
    plain.setScopeId(QString());
    return plain;
}

} // namespace

QSet<int> ServiceControlPorts(qint16 except) {
    QSet<int> ports;
    const qint32 services = NumberServicesRun();
    for (qint32 n = 1; n <= services; ++n) {
        if (n == except)
            continue;
        if (const int number = StoredControlNumber(qint16(n)))
            ports.insert(kControlPortBase + number);
    }
    return ports;
}

bool IsThisMachine(const QHostAddress& address) {
    const QHostAddress plain = Plain(address);
    if (plain.isNull())
        return false;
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
    QHostInfo::lookupHost(host.trimmed(), context, [done = std::move(done)](const QHostInfo& info) {
        const QList<QHostAddress> addresses = info.addresses();
        done(std::any_of(addresses.begin(), addresses.end(), IsThisMachine));
    });
}
