#pragma once

#include "core/ProgramLog.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One test's private installation: TOLVANE_HOME points at a temporary folder
// with a settings store of its own, the program log writes every line, and a
// manual clock stands in for the time. All of it is put back when it ends.
class TestInstallation {
public:
    explicit TestInstallation(const QDateTime& now = ManualClock().now()) : clock(now) {
        qputenv("TOLVANE_HOME", QFile::encodeName(m_home.path()));
        m_store = std::make_unique<SettingsStore>(m_home.filePath(QStringLiteral("settings.db")));
        SettingsStore::setInstance(m_store.get());
        Clock::setCurrent(&clock);
        LogLevel = -1;
        LogIndentDepth = 0;
    }
    ~TestInstallation() {
        LogLevel = 0;
        LogIndentDepth = 0;
        Clock::setCurrent(nullptr);
        SettingsStore::setInstance(nullptr);
    }
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    QString Path(const QString& name) const { return m_home.filePath(name); }
    SettingsStore& store() { return *m_store; }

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

private:
    QTemporaryDir m_home;
    std::unique_ptr<SettingsStore> m_store;
};
