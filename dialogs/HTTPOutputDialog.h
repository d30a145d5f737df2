#pragma once

#include "dialogs/OutputDialogParts.h"
#include "dialogs/PropertiesDialog.h"
#include "outputs/HTTPOutput.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The fields of the HTTP output dialog as plain values.
struct HTTPOutputFields {
    QString serverName;
    QString serverPort = QStringLiteral("80");
    qint32 requestType = clsZNTHTTPOutput::RequestGET; // -1: no entry selected
    QString url;
    bool authentication = false;
    QString userName;
    QString password;
    QString simpleText;

    // What the dialog shows for `output`; nullptr gives its designed state.
    static HTTPOutputFields FromOutput(const clsZNTHTTPOutput* output);
};

// The first failing check of OK, or nullopt when the fields pass.
std::optional<QString> CheckHTTPOutputFields(const HTTPOutputFields& fields);
// A new output holding the fields.
std::shared_ptr<clsZNTHTTPOutput> BuildHTTPOutput(const HTTPOutputFields& fields);

// The HTTP output properties dialog. The caller hands the output in through
// the constructor (and, as its result, in clsOutput); after exec() clsOutput
// holds the new output after OK, nullptr after Cancel or the close box.
class frmHTTPOutputProperties : public OutputPropertiesDialog<clsZNTHTTPOutput, HTTPOutputFields>,
                                public FormatControls {
    Q_OBJECT
public:
    explicit frmHTTPOutputProperties(const clsZNTHTTPOutput* output, QWidget* parent = nullptr);

    using OutputPropertiesDialog::clsOutput;

    HTTPOutputFields Fields() const override;

    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QComboBox* comboRequestType = nullptr;
    QLineEdit* txtURL = nullptr;
    QCheckBox* chkAuthentication = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;

private:
    void BuildWidgets();
    void ShowFields(const HTTPOutputFields& fields);
    void chkAuthentication_Click();
};

// Runs the dialog once, modally, on `existing` (an HTTP output, or nullptr): the new output after
// OK, nullptr after Cancel, `existing` after the close box.
OutputPtr RunHTTPOutputDialog(QWidget* parent, const OutputPtr& existing);
