#pragma once

#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A private installation root with its own settings store, installed as the
// program-wide one for the lifetime of the fixture.
class VidascopeTestHome {
public:
    VidascopeTestHome() {
        qputenv("TOLVANE_HOME", m_dir.path().toUtf8());
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.db")));
        SettingsStore::setInstance(m_store.get());
    }
    ~VidascopeTestHome() { SettingsStore::setInstance(nullptr); }
    VidascopeTestHome(const VidascopeTestHome&) = delete;
    VidascopeTestHome& operator=(const VidascopeTestHome&) = delete;

    SettingsStore& Store() { return *m_store; }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
};
