#pragma once

#include "ScopedPlayoutState.h"
#include "TestInstallation.h"
#include "app/ZntIdentity.h"
#include "app/mainwindow/ServiceChildWindow.h"
#include "app/mainwindow/frmMain.h"
#include "core/AppInfo.h"
#include "core/PreviousInstance.h"
#include "core/ProgramValues.h"
#include "core/Registry.h"
#include "core/Service.h"
#include "playout/PlayoutDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <memory>

// A service window stand-in: a plain widget and a closed service whose
// Updating flag the test sets. Every Unload is recorded in the shared list,
// as "unload <n>".
class StandInServiceWindow final : public ServiceChildWindow {
public:
    StandInServiceWindow(MainWindowLink& mainWindow, qint16 number, QStringList& events)
        : m_mainWindow(mainWindow), m_number(number), m_events(events), m_widget(new QWidget) {
        m_widget->setWindowTitle(QStringLiteral("Service %1").arg(number));
        m_events.append(QStringLiteral("load %1").arg(number));
    }
    ~StandInServiceWindow() override {
        if (m_widget && !m_widget->parent())
            delete m_widget.data();
    }

    QWidget* Window() override { return m_widget; }
    clsZNTService& ServiceInfo() override { return m_service; }
    void Unload() override { m_events.append(QStringLiteral("unload %1").arg(m_number)); }
    void AcceptNewSends() override { m_service.AcceptNewSends(); }
    void EditProperties() override {}
    void EditOutput() override {}
    void DeleteOutput() override {}

    // One update run as the service window runs it: the flag is up during
    // the run, and the main window hears of its end from inside the run.
    // Returns whether this window still existed when the run returned.
    static bool RunUpdate(StandInServiceWindow& window, const std::function<void()>& during = {}) {
        QPointer<QWidget> alive(window.m_widget);
        window.m_service.Updating = true;
        if (during)
            during();
        window.m_service.Updating = false;
        window.m_mainWindow.ServiceFinished();
        return !alive.isNull();
    }

    qint16 number() const { return m_number; }

private:
    MainWindowLink& m_mainWindow;
    qint16 m_number;
    QStringList& m_events;
    QPointer<QWidget> m_widget;
    clsZNTService m_service;
};

// The playout dialogs of a test: the chooser answers with a fixed file name
// (empty: cancelled).
class ScriptedPlayoutDialogs final : public PlayoutDialogs {
public:
    explicit ScriptedPlayoutDialogs(QString answer, int& shown)
        : m_answer(std::move(answer)), m_shown(shown) {}
    QString chooseConfigurationSet(const QString&, const QString&, bool) override {
        ++m_shown;
        return m_answer;
    }

private:
    QString m_answer;
    int& m_shown;
};

// ZNT's start-up in a temporary installation root: its own settings store,
// prompter, clock, log file and previous-copy name; the playout fixture
// copied in on request (drive D: mapped to its d/ folder).
class AppFixture : public TestInstallation {
public:
    AppFixture() : TestInstallation(TestInstallationOptions().LogOff()) {
        SetZntIdentity();
        // A name of our own, so that no running ZNT of this user answers.
        AppInfo::FileName = QStringLiteral("znt-test-%1").arg(QCoreApplication::applicationPid());
        PreserveTempFiles = false;
    }
    ~AppFixture() {
        main.reset();
        PreviousInstance::instance().release();
    }

    // Copies the playout fixture in, with a list file of its own for part 2
    // of the wall.
    void usePlayoutFixture() {
        CopyPlayoutFixture();
        QFile::copy(Path(QStringLiteral("d/playout/carts/CARTS1.LST")),
                    Path(QStringLiteral("d/playout/carts/Carts2.lst")));
    }

    void setNumberServices(qint32 count) {
        SaveRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tolvane\\ZNT"),
                         QStringLiteral("NumberServices"), count, -12345);
    }

    // A main window wired to stand-ins; playout chooser answering `choice`.
    frmMain& makeMain(const QString& choice = QString()) {
        main = std::make_unique<frmMain>();
        main->ProgramFolder = Path();
        main->SystemTrayAvailable = [this] { return trayAvailable; };
        main->CreateServiceWindow = [this](MainWindowLink& link, qint16 number) {
            auto window = std::make_unique<StandInServiceWindow>(link, number, events);
            windows.append(window.get());
            return window;
        };
        main->CreatePlayoutDialogs = [this, choice](QWidget*) {
            return std::make_unique<ScriptedPlayoutDialogs>(choice, chooserShown);
        };
        main->ShowFileLocations = [this](QWidget*) {
            events.append(QStringLiteral("file locations"));
            if (onFileLocations)
                onFileLocations();
        };
        QObject::connect(main.get(), &frmMain::startUpStep,
                         [this](const QString& text) { splashTexts.append(text); });
        QObject::connect(main.get(), &frmMain::unloaded,
                         [this] { events.append(QStringLiteral("unloaded")); });
        return *main;
    }

    std::unique_ptr<frmMain> main;
    QStringList events;
    QStringList splashTexts;
    QList<StandInServiceWindow*> windows;
    int chooserShown = 0;
    bool trayAvailable = false;
    std::function<void()> onFileLocations;

private:
    ScopedPlayoutState m_playoutState;
};
