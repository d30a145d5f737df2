#pragma once

#include "dialogs/FileOutputDialog.h"
#include "outputs/WebOutput.h"

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The fields of the web output dialog as plain values.
struct WebOutputFields : TemplateFilesFields {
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
class frmWebOutputProperties : public OutputPropertiesDialog<clsZNTWebOutput, WebOutputFields>,
                               public TemplateFilesControls {
    Q_OBJECT
public:
    explicit frmWebOutputProperties(const clsZNTWebOutput* output, QWidget* parent = nullptr);

    using OutputPropertiesDialog::clsOutput;

    WebOutputFields Fields() const override;

    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* chkWEBUseProxy = nullptr;
    QLabel* lblWebProxyName = nullptr;
    QLineEdit* txtWebProxyName = nullptr;
    QLabel* lblWebProxyPort = nullptr;
    QLineEdit* txtWebProxyPort = nullptr;

protected:
    void FirstShowing() override;

private:
    void BuildWidgets();
    void ShowFields(const WebOutputFields& fields);
    void chkWEBUseProxy_Click();
};

// Runs the dialog once, modally, on `existing` (a web output, or nullptr): the new output after
// OK, nullptr after Cancel or the close box.
OutputPtr RunWebOutputDialog(QWidget* parent, const OutputPtr& existing);
