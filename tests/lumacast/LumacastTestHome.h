#pragma once

#include "platform/SettingsStore.h"
#include "platform/TolvaneHome.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A private installation root for one test: TOLVANE_HOME points at a
// temporary folder whose settings store is the program-wide one.
class LumacastTestHome {
public:
    LumacastTestHome() {
        m_previous = qgetenv("TOLVANE_HOME");
        qputenv("TOLVANE_HOME", m_dir.path().toLocal8Bit());
        TolvaneHome::ensure();
        m_store = std::make_unique<SettingsStore>(TolvaneHome::settingsPath());
        SettingsStore::setInstance(m_store.get());
    }
    ~LumacastTestHome() {
        SettingsStore::setInstance(nullptr);
        m_store.reset();
        qputenv("TOLVANE_HOME", m_previous);
    }
    LumacastTestHome(const LumacastTestHome&) = delete;
    LumacastTestHome& operator=(const LumacastTestHome&) = delete;

    QString path() const { return m_dir.path(); }
    SettingsStore& store() { return *m_store; }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    std::unique_ptr<SettingsStore> m_store;
};
