#pragma once

// What the support-file maker's tests share: the playout fixture with the
// settings the maker reads, a window ready for a job, and a support service
// that takes the upload and never answers.
#include "../../playout/PlayoutFixture.h"
#include "app/tools/SupportFile.h"
#include "core/FileHelpers.h"
#include "core/ProgramVersion.h"
#include "playout/CastrelEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTcpServer>

#include <memory>
#include <optional>

// The playout fixture with a data folder, the settings the maker reads, and
// a window whose saves go to out/.
class SupportFixture : public PlayoutFixture {
public:
    SupportFixture() {
        useFixtureWall();
        CastrelDataLocation = QStringLiteral("D:\\Playout\\Data");
        QDir().mkpath(data(QStringLiteral("LOGS")));
        QDir().mkpath(Path(QStringLiteral("out")));
        ProgramVersion::ProductName = QStringLiteral("Tolvane Zentrix");
    }
    QString data(const QString& name) const {
        return Path(QStringLiteral("d/playout/data/") + name);
    }
    void touch(const QString& file, const QByteArray& bytes = {}) {
        QDir().mkpath(QFileInfo(file).path());
        WriteFile(file, bytes);
    }
    // A window ready for a job: reason, identifier and sender given.
    std::unique_ptr<frmSupportFile> window() {
        auto w = std::make_unique<frmSupportFile>();
        w->txtReason->setPlainText(QStringLiteral("Outputs stop\nafter midnight"));
        w->txtSupportID->setText(QStringLiteral("00421"));
        w->SupportFileGenerator1->PersonalDetails().setDetails(QStringLiteral("Ann Presenter"),
                                                               QStringLiteral("ann@radio.example"));
        w->SupportFileGenerator1->SaveLocationChooser = [this](const QString&) {
            ++saveAsked;
            return std::optional<QString>(saveTo);
        };
        return w;
    }
    QString saveTo = Path(QStringLiteral("out/support.zip"));
    int saveAsked = 0;
};

inline const QString kUploadQuestion =
    QStringLiteral("Do you want to automatically upload this Support File to Tolvane?\n\nNote "
                   "that you must be connected to the internet before clicking OK");

// Points the upload at a service on 127.0.0.1 that takes the connection
// and never answers; false when it cannot listen.
inline bool UseSilentService(QTcpServer& silent) {
    if (!silent.listen(QHostAddress::LocalHost))
        return false;
    SetSupportUploadAddress(QStringLiteral("http://127.0.0.1:%1/upload").arg(silent.serverPort()));
    return true;
}
