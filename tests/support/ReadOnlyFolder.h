#pragma once

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/mount.h>
#include <sys/statvfs.h>

// A folder that this process really cannot write, for root as well: file
// modes do not stop root, a read-only bind mount does. The mount is made in
// a private mount namespace, so a test function runs itself again in a child
// process of the test executable started by unshare (user and mount
// namespaces); inside, ReadOnlyFolder binds the folder onto itself read-only
// and drops the mount again when it goes.
//
//     void Test::somethingReadOnly() {
//         if (!ReadOnlyFolder::inChild())
//             return ReadOnlyFolder::runCurrentTestInChild();
//         ... fixture ...
//         ReadOnlyFolder readOnly(folder);
//         QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));
//         ...
//     }
//
// Files named in writableFiles stay writable in the read-only folder (each is
// bound onto itself first, and the folder's bind takes those along).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder, const QStringList& writableFiles = {})
        : m_folder(folder.toLocal8Bit()) {
        const char* path = m_folder.constData();
        struct statvfs fs = {};
        if (::statvfs(path, &fs) != 0) {
            fail("statvfs");
            return;
        }
        for (const QString& file : writableFiles) {
            const QByteArray filePath = file.toLocal8Bit();
            if (::mount(filePath.constData(), filePath.constData(), nullptr, MS_BIND, nullptr) !=
                0) {
                fail("bind mount of a file");
                return;
            }
            m_files.append(filePath);
        }
        if (::mount(path, path, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            fail("bind mount");
            return;
        }
        m_mounted = true;
        // A remount inside a user namespace must keep the flags the outer
        // mount locked (nosuid, nodev, noexec, atime).
        unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
        const std::pair<unsigned long, unsigned long> kept[] = {
            {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
            {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
        for (const auto& [st, ms] : kept) {
            if (fs.f_flag & st)
                flags |= ms;
        }
        if (::mount(nullptr, path, nullptr, flags, nullptr) != 0) {
            fail("read-only remount");
            return;
        }
        m_readOnly = true;
    }
    ~ReadOnlyFolder() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        for (const QByteArray& file : m_files)
            ::umount2(file.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool isReadOnly() const { return m_readOnly; }
    QString error() const { return m_error; }

    // True in the child process that runCurrentTestInChild started.
    static bool inChild() { return qEnvironmentVariableIsSet(ChildVariable); }

    // Runs the current test function in a child process in its own user and
    // mount namespaces and fails the test when the child fails.
    static void runCurrentTestInChild() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // A data-driven test runs only its current row in the child.
        QString test = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            test += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                     QStringLiteral("--"), QCoreApplication::applicationFilePath(), test});
        constexpr int childLimitMs = 120000;
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        if (!child.waitForFinished(childLimitMs))
            child.kill();
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("in a private mount namespace:\n") + output));
    }

private:
    static constexpr const char* ChildVariable = "ZNT_TEST_IN_MOUNT_NAMESPACE";

    void fail(const char* what) {
        m_error = QStringLiteral("%1 of %2: %3")
                      .arg(QLatin1String(what), QString::fromLocal8Bit(m_folder),
                           QString::fromLocal8Bit(std::strerror(errno)));
    }

    QByteArray m_folder;
    QList<QByteArray> m_files;
    bool m_mounted = false;
    bool m_readOnly = false;
    QString m_error;
};
