#pragma once

#include "dialogs/FileOutputDialog.h"
#include "outputs/WebOutput.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The fields of the web output dialog as plain values.
struct WebOutputFields {
    FileParametersList files;
    bool copyAdditionalFiles = false;
    bool alwaysCopyFiles = false;
    QString serverName;
    QString serverPort = QStringLiteral("21");
    QString userName;
    QString password;
    bool useProxy = false;
    QString proxyName;
    QString proxyPort = QStringLiteral("21");

    static WebOutputFields FromOutput(const clsZNTWebOutput* output);
};

std::optional<QString> CheckWebOutputFields(const WebOutputFields& fields);
std::shared_ptr<clsZNTWebOutput> BuildWebOutput(const WebOutputFields& fields);

// The web output properties dialog: the file output dialog with the FTP
// server details; its template files are edited in web mode. clsOutput
// holds the result after exec().
class frmWebOutputProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmWebOutputProperties(const clsZNTWebOutput* output, QWidget* parent = nullptr);

    std::shared_ptr<clsZNTWebOutput> clsOutput;

    WebOutputFields Fields() const;

    QTabWidget* tbsOptions = nullptr;
    TemplateFileListFrame* fraFiles = nullptr;
    QCheckBox* chkCopyAdditionalFiles = nullptr;
    QCheckBox* chkAlwaysCopyFiles = nullptr;
    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* chkWEBUseProxy = nullptr;
    QLabel* lblWebProxyName = nullptr;
    QLineEdit* txtWebProxyName = nullptr;
    QLabel* lblWebProxyPort = nullptr;
    QLineEdit* txtWebProxyPort = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWidgets();
    void ShowFields(const WebOutputFields& fields);
    void chkWEBUseProxy_Click();

    bool m_activated = false;
};

// Runs the dialog once, modally, on `existing` (a web output, or nullptr): the new output after
// OK, nullptr after Cancel, `existing` after the close box.
OutputPtr RunWebOutputDialog(QWidget* parent, const OutputPtr& existing);
