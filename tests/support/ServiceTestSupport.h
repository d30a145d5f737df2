#pragma once

#include "FakeOutput.h"
#include "TestInstallation.h"
#include "core/OutputFactory.h"
#include "core/Service.h"

#include <QStringList>

#include <memory>

// What every service test needs: a private installation root with its own
// settings store and program log (every line written), a manual clock, a fake
// prompter, and a factory whose kinds make journalling fake outputs named
// after the kind and a running number ("Web1", "Serial2", ...).
class ServiceTestEnvironment : public TestInstallation {
public:
    explicit ServiceTestEnvironment(const QDateTime& now = QDateTime(QDate(2024, 1, 31),
                                                                     QTime(13, 5, 7)))
        : TestInstallation(now) {
        for (const qint32 kind : {OutputTypeWeb, OutputTypeHTTP, OutputTypeSerial,
                                  OutputTypeEncoder, OutputTypeFile, OutputTypeDAB}) {
            factory.Register(kind, [this, kind, count = 0]() mutable {
                auto output = std::make_unique<FakeOutput>(
                    OutputTypeLogWord(kind) + QString::number(++count), &journal, kind);
                made.append(output.get());
                return output;
            });
        }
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

    OutputFactory factory;
    QStringList journal;
    // Every fake output the factory made, oldest first.
    QList<FakeOutput*> made;
};

inline QString ServiceKeyOf(int serviceNumber) {
    return QStringLiteral("Software\\Tolvane\\ZNT\\Service%1").arg(serviceNumber);
}
