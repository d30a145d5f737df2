#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

struct ZipComponent;

// Packs cart n for transport: its files, its record as a one-record list file
// "CST<n>.LST" and any extra files into the archive zipPath. zip is the
// caller's zip component; when empty one is made for this call and dropped
// again. True when the archive was made; false when the cart cannot be read,
// the list file cannot be written or zipping failed (message then holds the
// reason, also shown unless silent).
bool CreateCartTransportFile(qint32 n, const QString& zipPath, std::unique_ptr<ZipComponent>& zip,
                             const QString& extraFiles, bool silent, QString& message);
