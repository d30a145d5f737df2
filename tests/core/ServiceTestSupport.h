#pragma once

#include "FakeOutput.h"
#include "core/OutputFactory.h"
#include "core/ProgramLog.h"
#include "core/Service.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What every service test needs: a private installation root with its own
// settings store and program log (every line written), a manual clock, and a
// factory whose kinds make journalling fake outputs named after the kind and
// a running number ("Web1", "Serial2", ...).
class ServiceTestEnvironment {
public:
    ServiceTestEnvironment() {
        qputenv("TOLVANE_HOME", m_home.path().toLocal8Bit());
        m_store = std::make_unique<SettingsStore>(m_home.filePath(QStringLiteral("settings.db")));
        SettingsStore::setInstance(m_store.get());
        Clock::setCurrent(&clock);
        LogLevel = -1;
        LogIndentDepth = 0;
        for (const qint32 kind : {OutputTypeWeb, OutputTypeHTTP, OutputTypeSerial,
                                  OutputTypeEncoder, OutputTypeFile, OutputTypeDAB}) {
            factory.Register(kind, [this, kind, count = 0]() mutable {
                return std::make_unique<FakeOutput>(
                    OutputTypeLogWord(kind) + QString::number(++count), &journal, kind);
            });
        }
    }
    ~ServiceTestEnvironment() {
        LogLevel = 0;
        LogIndentDepth = 0;
        Clock::setCurrent(nullptr);
        SettingsStore::setInstance(nullptr);
    }
    ServiceTestEnvironment(const ServiceTestEnvironment&) = delete;
    ServiceTestEnvironment& operator=(const ServiceTestEnvironment&) = delete;

    SettingsStore& store() { return *m_store; }

    // The program log's texts, without time and indent.
    QStringList LogLines() const {
        QFile file(LogFilePath());
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.size() > 9)
                lines << QString::fromLatin1(line.mid(9)).trimmed();
        }
        return lines;
    }
    void ClearLog() {
        QFile::remove(LogFilePath());
        LogIndentDepth = 0;
    }

    // Every service signal as a journal line: "opened", "closed",
    // "run started", "run finished", "starting <kind> <n>", "updating ...",
    // "updated ...", "finished ...".
    void RecordEvents(clsZNTService& service) {
        QObject::connect(&service, &clsZNTService::ServiceOpened, [this] { journal << "opened"; });
        QObject::connect(&service, &clsZNTService::ServiceClosed, [this] { journal << "closed"; });
        QObject::connect(&service, &clsZNTService::UpdateStarted,
                         [this] { journal << "run started"; });
        QObject::connect(&service, &clsZNTService::UpdateFinished,
                         [this] { journal << "run finished"; });
        const auto record = [this](const char* what) {
            return [this, what](qint32 kind, qint16 number) {
                journal
                    << QStringLiteral("%1 %2 %3").arg(QLatin1String(what)).arg(kind).arg(number);
            };
        };
        QObject::connect(&service, &clsZNTService::OutputUpdateStarting, record("starting"));
        QObject::connect(&service, &clsZNTService::OutputUpdateUpdating, record("updating"));
        QObject::connect(&service, &clsZNTService::OutputUpdateUpdated, record("updated"));
        QObject::connect(&service, &clsZNTService::OutputUpdateFinished, record("finished"));
    }

    // A new fake output of a kind, named as given, journalling here.
    FakeOutputPtr MakeOutput(const QString& name, qint32 kind) {
        return std::make_shared<FakeOutput>(name, &journal, kind);
    }

    ManualClock clock{QDateTime(QDate(2024, 1, 31), QTime(13, 5, 7))};
    OutputFactory factory;
    QStringList journal;

private:
    QTemporaryDir m_home;
    std::unique_ptr<SettingsStore> m_store;
};

inline QString ServiceKeyOf(int serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service%1").arg(serviceNumber);
}
