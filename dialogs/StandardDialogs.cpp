/*
 * Backs the service windows' dialog requests with real windows. A process-wide table maps output
 * kind codes to the runners that edit them; RunOutputProperties looks one up and runs it, or tells
 * the user that the kind cannot be edited. Service settings are wrapped in StandardSettingsDialog,
 * which owns the form, passes its change reports to the main window link and remembers whether the
 * user has answered yet. SetMainWindow has to come before LoadServiceSettings, since link and
 * window are handed over when the wrapper is made.
 */
#include "dialogs/StandardDialogs.h"

#include "dialogs/OutputKindChooser.h"
#include "dialogs/ServiceSettingsDialog.h"
#include "platform/Prompter.h"
#include "service/MainWindowLink.h"

#include <QHash>
#include <QPointer>

namespace {

// Created on the first call, so a registration that runs during static initialisation finds a live
// table whatever the order of the source files.
QHash<qint32, OutputPropertiesRunner>& Runners() {
    static QHash<qint32, OutputPropertiesRunner> runners;
    return runners;
}

class StandardSettingsDialog final : public ServiceSettingsDialog {
public:
    StandardSettingsDialog(qint16 serviceNumber, MainWindowLink* link, QWidget* owner)
        : mOwner(owner) {
        mDialog = new frmServiceSettings;
        // The wrapper deletes the form itself, so closing must leave it alive to be shown or asked
        // again.
        mDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        mDialog->onPropertiesChanged = [this, link](bool changed) {
            mChanged = changed;
            if (link)
                link->SetServicePropertiesChanged(changed);
        };
        // The edit ends on the user's answer (OK, Cancel, the close box),
        // never on a hide: a window manager hides a window it minimises.
        QObject::connect(mDialog, &QDialog::finished, mDialog, [this] {
            mOpen = false;
            // Called through a copy, because the callback may replace or clear mFinished while it
            // runs.
            const std::function<void()> finished = mFinished;
            if (finished)
                finished();
        });
        mDialog->SetServiceNumber(serviceNumber);
    }
    ~StandardSettingsDialog() override {
        // Its end as it goes is no user's answer.
        mFinished = nullptr;
        delete mDialog.data();
    }

    void ShowModeless(std::function<void()> finished) override {
        if (!mDialog)
            return;
        mFinished = std::move(finished);
        mOpen = true;
        mDialog->show();
    }
    void ShowModal() override {
        if (!mDialog)
            return;
        // The window flags are passed along because setParent() without them would turn the form
        // into a child embedded in the owner.
        if (mOwner)
            mDialog->setParent(mOwner, mDialog->windowFlags() | Qt::Dialog);
        mOpen = true;
        mDialog->exec();
    }
    bool IsVisible() const override { return mDialog && mDialog->isVisible(); }
    void Raise() override {
        if (!mDialog)
            return;
        // Restored as it was before a minimise, with what was typed in it.
        mDialog->setWindowState(mDialog->windowState() & ~Qt::WindowMinimized);
        mDialog->show();
        mDialog->raise();
        mDialog->activateWindow();
    }
    void Cancel() override {
        // Whatever state its window is in: shown, minimised or hidden.
        if (mDialog && mOpen)
            mDialog->reject();
    }
    bool PropertiesChanged() const override { return mChanged; }

private:
    bool mChanged = false;
    // Shown and not yet answered.
    bool mOpen = false;
    std::function<void()> mFinished;
    // Becomes null if the owner, made the form's parent by ShowModal, is destroyed first; hence
    // the null checks.
    QPointer<frmServiceSettings> mDialog;
    QPointer<QWidget> mOwner;
};

} // namespace

void RegisterOutputPropertiesDialog(qint32 outputType, OutputPropertiesRunner runner) {
    Runners().insert(outputType, std::move(runner));
}

// The pointer leads into the table, so use it before another registration can move the entry.
const OutputPropertiesRunner* FindOutputPropertiesDialog(qint32 outputType) {
    const auto it = Runners().constFind(outputType);
    return it == Runners().constEnd() ? nullptr : &it.value();
}

void StandardServiceDialogs::SetMainWindow(MainWindowLink* link, QWidget* window) {
    mLink = link;
    mWindow = window;
}

QString StandardServiceDialogs::ChooseOutputType() {
    frmAddOutputType chooser;
    chooser.exec();
    return chooser.Tag();
}

OutputPtr StandardServiceDialogs::RunOutputProperties(qint32 outputType, const OutputPtr& output) {
    const OutputPropertiesRunner* runner = FindOutputPropertiesDialog(outputType);
    // An empty runner counts as none, since calling it would throw.
    if (!runner || !*runner) {
        Prompter::current().message(
            QStringLiteral(
                "The properties of this kind of output cannot be edited in this version."),
            PromptIcon::Information);
        return nullptr;
    }
    return (*runner)(output);
}

std::unique_ptr<ServiceSettingsDialog>
StandardServiceDialogs::LoadServiceSettings(qint16 serviceNumber) {
    return std::make_unique<StandardSettingsDialog>(serviceNumber, mLink, mWindow);
}
