/*
 * Checks how TolvaneHome derives its root folder from the environment, and that ensure() creates
 * the folders with an owner-only temp folder. Each test first puts TOLVANE_HOME, and where needed
 * XDG_DATA_HOME, in place through a ScopedEnv guard, then calls the static functions, which take
 * their paths from that environment. The guard must therefore outlive the last path query of its
 * test. Tests that touch the disk work inside a QTemporaryDir declared before the guard, so the
 * variable is restored before the folder goes.
 */
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The mask drops the file type bits and keeps permissions, setuid, setgid and sticky. A failed
// stat gives -1, which can't equal an expected mode such as 0700.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets an environment variable for the lifetime of the guard.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        // A null array unsets the variable, while an empty but non-null one would set it to an
        // empty value. The data rows use QByteArray() for "not set".
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestTolvaneHome : public QObject {
    Q_OBJECT
private slots:
    void rootFromEnvironment_data();
    void rootFromEnvironment();
    void foldersLieBelowRoot();
    void ensureCreatesFoldersWithPrivateTemp();
    void ensureMakesExistingTempPrivate();
    void ensureFailsWhenRootCannotBeMade();
};

void TestTolvaneHome::rootFromEnvironment_data() {
    QTest::addColumn<QByteArray>("tolvaneHome");
    QTest::addColumn<QByteArray>("xdgDataHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    // Both variables are set here, and the trailing slash must be gone from the result.
    QTest::newRow("TOLVANE_HOME wins")
        << QByteArray("/srv/tolvane/") << QByteArray("/xdg") << QStringLiteral("/srv/tolvane");
    // "/tolvane" is appended to this variable's folder, whereas TOLVANE_HOME is the root itself.
    QTest::newRow("XDG_DATA_HOME")
        << QByteArray() << QByteArray("/xdg") << QStringLiteral("/xdg/tolvane");
    QTest::newRow("relative XDG_DATA_HOME ignored")
        << QByteArray() << QByteArray("rel") << home + QStringLiteral("/.local/share/tolvane");
    QTest::newRow("neither") << QByteArray() << QByteArray()
                             << home + QStringLiteral("/.local/share/tolvane");
}

void TestTolvaneHome::rootFromEnvironment() {
    QFETCH(QByteArray, tolvaneHome);
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QString, expected);
    ScopedEnv a("TOLVANE_HOME", tolvaneHome);
    ScopedEnv b("XDG_DATA_HOME", xdgDataHome);
    QCOMPARE(TolvaneHome::root(), expected);
}

void TestTolvaneHome::foldersLieBelowRoot() {
    ScopedEnv env("TOLVANE_HOME", "/base");
    QCOMPARE(TolvaneHome::settingsPath(), QStringLiteral("/base/settings.db"));
    QCOMPARE(TolvaneHome::logDir(), QStringLiteral("/base/log"));
    QCOMPARE(TolvaneHome::windowsDir(), QStringLiteral("/base/windows"));
    QCOMPARE(TolvaneHome::tempDir(), QStringLiteral("/base/tmp"));
}

void TestTolvaneHome::ensureCreatesFoldersWithPrivateTemp() {
    QTemporaryDir dir;
    // Neither "new" nor "home" exists yet, so ensure() has to make more than one level.
    ScopedEnv env("TOLVANE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/new/home")));
    QVERIFY(TolvaneHome::ensure());
    for (const QString& folder :
         {TolvaneHome::root(), TolvaneHome::logDir(), TolvaneHome::windowsDir()})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QCOMPARE(modeOf(TolvaneHome::tempDir()), 0700);
}

void TestTolvaneHome::ensureMakesExistingTempPrivate() {
    QTemporaryDir dir;
    ScopedEnv env("TOLVANE_HOME", QFile::encodeName(dir.path()));
    QVERIFY(QDir().mkpath(TolvaneHome::tempDir()));
    // Sets 0755 explicitly, so the starting mode is open to others whatever the umask.
    QVERIFY(QFile::setPermissions(TolvaneHome::tempDir(), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner | QFile::ReadGroup |
                                                              QFile::ExeGroup | QFile::ReadOther |
                                                              QFile::ExeOther));
    QVERIFY(TolvaneHome::ensure());
    QCOMPARE(modeOf(TolvaneHome::tempDir()), 0700);
}

void TestTolvaneHome::ensureFailsWhenRootCannotBeMade() {
    QTemporaryDir dir;
    // A plain file as the parent makes creating a folder below it fail for every user, which
    // removed write permission would not do for root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnv env("TOLVANE_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/home")));
    QVERIFY(!TolvaneHome::ensure());
}

QTEST_GUILESS_MAIN(TestTolvaneHome)
#include "tst_tolvanehome.moc"
