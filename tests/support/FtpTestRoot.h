#pragma once

#include "FtpTestServer.h"
#include "TestInstallation.h"
#include "platform/ftp/FtpSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// A test installation (the system's clock, the program log off), a real FTP
// server serving its "root" folder, and helpers that look at that folder
// directly.
struct FtpTestRoot : TestInstallation {
    FtpTestRoot() : TestInstallation(TestInstallationOptions().SystemClock().LogOff()) {}

    FtpTestServer server{Path("root"), Path("server.log")};

    // A session on the server as its user; each step may take limitSeconds,
    // so that the failure cases end quickly.
    FtpSessionSettings sessionSettings(int limitSeconds, bool passive = true) const {
        FtpSessionSettings s;
        s.server = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.userName = server.user();
        s.password = server.password();
        s.passive = passive;
        s.agentName = QStringLiteral("ZNT");
        s.limits.connectSeconds = limitSeconds;
        s.limits.responseSeconds = limitSeconds;
        s.limits.stallSeconds = limitSeconds;
        return s;
    }

    QString remotePath(const QString& name) const { return server.root() + '/' + name; }
    bool remoteExists(const QString& name) const { return QFile::exists(remotePath(name)); }
    QByteArray remoteBytes(const QString& name) const {
        QFile file(remotePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void putRemote(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(remotePath(name)).path());
        QFile file(remotePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};
