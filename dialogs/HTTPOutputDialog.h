#pragma once

#include "outputs/HTTPOutput.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class FormatBox;
class FormatField;
class QPushButton;
class QTabWidget;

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
// holds the new output after OK, nullptr after Cancel and stays as it was
// after the close box.
class frmHTTPOutputProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmHTTPOutputProperties(const clsZNTHTTPOutput* output, QWidget* parent = nullptr);

    std::shared_ptr<clsZNTHTTPOutput> clsOutput;

    HTTPOutputFields Fields() const;

    QTabWidget* tbsOptions = nullptr;
    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QComboBox* comboRequestType = nullptr;
    QLineEdit* txtURL = nullptr;
    QCheckBox* chkAuthentication = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    FormatBox* txtSimpleText = nullptr;
    QPushButton* cmdUseFormatCreator = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void accept() override;
    void reject() override;
    void cmdUseFormatCreator_Click();

private:
    void BuildWidgets();
    void ShowFields(const HTTPOutputFields& fields);
    void chkAuthentication_Click();

    FormatField* m_format = nullptr;
};

// Runs the dialog once, modally, on `existing` (an HTTP output, or nullptr): the new output after
// OK, nullptr after Cancel, `existing` after the close box.
OutputPtr RunHTTPOutputDialog(QWidget* parent, const OutputPtr& existing);
