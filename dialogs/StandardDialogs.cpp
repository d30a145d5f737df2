#include "dialogs/StandardDialogs.h"

#include "dialogs/OutputKindChooser.h"
#include "dialogs/ServiceSettingsDialog.h"
#include "platform/Prompter.h"
#include "service/MainWindowLink.h"

#include <QEvent>
#include <QHash>
#include <QPointer>

namespace {

QHash<qint32, OutputPropertiesRunner>& Runners() {
    static QHash<qint32, OutputPropertiesRunner> runners;
    return runners;
}

// Tells of every hide of the dialog it watches.
class HideWatch final : public QObject {
public:
    std::function<void()> hidden;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && hidden)
            hidden();
        return QObject::eventFilter(watched, event);
    }
};

class StandardSettingsDialog final : public ServiceSettingsDialog {
public:
    StandardSettingsDialog(qint16 serviceNumber, MainWindowLink* link, QWidget* owner)
        : mOwner(owner) {
        mDialog = new frmServiceSettings;
        mDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        mDialog->onPropertiesChanged = [this, link](bool changed) {
            mChanged = changed;
            if (link)
                link->SetServicePropertiesChanged(changed);
        };
        mDialog->SetServiceNumber(serviceNumber);
    }
    ~StandardSettingsDialog() override {
        // Its hide as it goes is no user's answer.
        mWatch.hidden = nullptr;
        delete mDialog.data();
    }

    void ShowModeless(std::function<void()> hidden) override {
        if (!mDialog)
            return;
        mWatch.hidden = std::move(hidden);
        mDialog->installEventFilter(&mWatch);
        mDialog->show();
    }
    void ShowModal() override {
        if (!mDialog)
            return;
        if (mOwner)
            mDialog->setParent(mOwner, mDialog->windowFlags() | Qt::Dialog);
        mDialog->exec();
    }
    bool IsVisible() const override { return mDialog && mDialog->isVisible(); }
    void Raise() override {
        if (!mDialog)
            return;
        mDialog->show();
        mDialog->raise();
        mDialog->activateWindow();
    }
    void Cancel() override {
        if (mDialog && mDialog->isVisible())
            mDialog->reject();
    }
    bool PropertiesChanged() const override { return mChanged; }

private:
    bool mChanged = false;
    HideWatch mWatch;
    QPointer<frmServiceSettings> mDialog;
    QPointer<QWidget> mOwner;
};

} // namespace

void RegisterOutputPropertiesDialog(qint32 outputType, OutputPropertiesRunner runner) {
    Runners().insert(outputType, std::move(runner));
}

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
