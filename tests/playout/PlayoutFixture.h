#pragma once

#include "FakePrompter.h"
#include "core/ProgramLog.h"
#include "platform/PathMap.h"
#include "platform/SettingsStore.h"
#include "platform/TolvaneHome.h"
#include "playout/AudioWallSettings.h"
#include "playout/CartStore.h"
#include "playout/CastrelEnvironment.h"
#include "playout/WaveDevices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A copy of the playout fixture in a temporary installation root: drive D:
// maps to its d/ folder, the playout INI lies in its windows/ folder, and
// the settings store, the prompter and the program-wide playout state are
// the test's own.
class PlayoutFixture {
public:
    PlayoutFixture() : m_prompterGuard(prompter) {
        copyTree(QStringLiteral(ZNT_FIXTURES_DIR "/playout"), m_dir.path());
        qputenv("TOLVANE_HOME", m_dir.path().toLocal8Bit());
        TolvaneHome::ensure();
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.db")));
        SettingsStore::setInstance(m_store.get());
        PathMap().setMapping(QStringLiteral("D:"), m_dir.filePath(QStringLiteral("d")));
        ResetCartStore();
        ResetCastrelEnvironment();
        SetWaveDevices({});
        AudioWall = AudioWallSettings();
        LogLevel = 0;
    }
    ~PlayoutFixture() {
        ResetCartStore();
        SettingsStore::setInstance(nullptr);
    }
    PlayoutFixture(const PlayoutFixture&) = delete;
    PlayoutFixture& operator=(const PlayoutFixture&) = delete;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString carts(const QString& name = QString()) const {
        return path(QStringLiteral("d/playout/carts/") + name);
    }
    SettingsStore& store() { return *m_store; }

    // The fixture's audio wall as the settings reader leaves it, without
    // reading the INI files: parts 1 and 2 in D:\Playout\Carts, 1200 carts.
    void useFixtureWall() {
        NoCarts = 1200;
        for (int p = 1; p <= CartPartCount; ++p)
            CartPart[p].Directory = QStringLiteral("D:\\Playout\\Carts");
        AllowAudioFileLinking = true;
        UseIndividualCartListFiles = true;
    }

    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeAll(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    FakePrompter prompter;

private:
    static void copyTree(const QString& from, const QString& to) {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = to + source.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(source, target);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    QTemporaryDir m_dir;
    ScopedPrompter m_prompterGuard;
    std::unique_ptr<SettingsStore> m_store;
};
