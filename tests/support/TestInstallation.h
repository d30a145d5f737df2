#pragma once

#include "FakePrompter.h"
#include "core/ProgramLog.h"
#include "platform/Clock.h"
#include "platform/PathMap.h"
#include "platform/SettingsStore.h"
#include "platform/TolvaneHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Where one test's installation differs from the plain one, in chained calls:
// TestInstallationOptions().SystemClock().LogOff().
struct TestInstallationOptions {
    // The manual clock starts at this time.
    TestInstallationOptions& StartingAt(const QDateTime& time) {
        now = time;
        return *this;
    }
    // The system's clock runs instead of the manual one.
    TestInstallationOptions& SystemClock() {
        manualClock = false;
        return *this;
    }
    // The program log writes nothing (else every line).
    TestInstallationOptions& LogOff() {
        logLevel = 0;
        return *this;
    }
    // The installation root is this folder of the test's temporary folder;
    // files of the test's own then lie beside it.
    TestInstallationOptions& RootFolder(const QString& name) {
        rootFolder = name;
        return *this;
    }

    QDateTime now = ManualClock().now();
    bool manualClock = true;
    qint32 logLevel = -1;
    QString rootFolder;
};

// One test's private installation: TOLVANE_HOME points at a temporary folder
// with the root's folders and a settings store of its own, the program log
// writes every line unless told otherwise, a fake prompter takes every
// question and, unless told otherwise, a manual clock stands in for the time.
// All of it is put back when it ends, so one installation ends before the
// next starts. TOLVANE_HOME gets its earlier value; where it had none it keeps
// naming the removed folder, so that nothing run afterwards reaches the real
// installation root.
class TestInstallation {
public:
    explicit TestInstallation(const QDateTime& now = ManualClock().now())
        : TestInstallation(TestInstallationOptions().StartingAt(now)) {}
    explicit TestInstallation(const TestInstallationOptions& options)
        : clock(options.now), m_root(Path(options.rootFolder)),
          m_previousHome(qgetenv("TOLVANE_HOME")) {
        qputenv("TOLVANE_HOME", QFile::encodeName(m_root));
        TolvaneHome::ensure();
        m_store = std::make_unique<SettingsStore>(TolvaneHome::settingsPath());
        SettingsStore::setInstance(m_store.get());
        Prompter::setCurrent(&prompter);
        if (options.manualClock)
            Clock::setCurrent(&clock);
        LogLevel = options.logLevel;
        LogIndentDepth = 0;
    }
    ~TestInstallation() {
        LogLevel = 0;
        LogIndentDepth = 0;
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        SettingsStore::setInstance(nullptr);
        if (!m_previousHome.isEmpty())
            qputenv("TOLVANE_HOME", m_previousHome);
    }
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    // A path in the test's temporary folder.
    QString Path(const QString& relative = QString()) const { return m_folder.filePath(relative); }
    // A path in the installation root.
    QString HomePath(const QString& relative = QString()) const {
        return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
    }
    SettingsStore& store() { return *m_store; }

    // Copies the playout fixture into the root (files the owner may write)
    // and maps drive D: to its d/ folder; its castrel.ini becomes the
    // playout INI.
    void CopyPlayoutFixture() {
        const QString from = QStringLiteral(ZNT_FIXTURES_DIR "/playout");
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = m_root + source.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(source, target);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        PathMap().setMapping(QStringLiteral("D:"), HomePath(QStringLiteral("d")));
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The program log as written.
    QByteArray ProgramLog() const {
        QFile file(LogFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The program log's texts, without time and indent.
    QStringList LogLines() const {
        QStringList lines;
        for (const QByteArray& line : ProgramLog().split('\n')) {
            if (line.size() > 9)
                lines << QString::fromLatin1(line.mid(9)).trimmed();
        }
        return lines;
    }
    void ClearLog() {
        QFile::remove(LogFilePath());
        LogIndentDepth = 0;
    }

    ManualClock clock;
    FakePrompter prompter;

private:
    QTemporaryDir m_folder;
    QString m_root;
    QByteArray m_previousHome;
    std::unique_ptr<SettingsStore> m_store;
};
