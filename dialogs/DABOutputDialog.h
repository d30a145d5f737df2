#pragma once

#include "outputs/DABOutput.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class FormatBox;
class OutputTextGroup;
class QPushButton;
class QTabWidget;

// The fields of the DAB output dialog as plain values.
struct DABOutputFields {
    QString serverName;
    QString serverPort = QStringLiteral("4000");
    QString serviceName;
    QString servicePassword;
    QString pollSeconds = QStringLiteral("20");
    bool maxLengthOn = false;
    QString maxLength = QStringLiteral("128");
    QString simpleText;
    QString appendChars;
    QStringList alternateStrings;
    bool alternatesWhenEmpty = false;

    // What the dialog shows for `output`; nullptr gives its designed state.
    static DABOutputFields FromOutput(const clsZNTDABOutput* output);
};

// The first failing check of OK, or nullopt when the fields pass.
std::optional<QString> CheckDABOutputFields(const DABOutputFields& fields);
// A new output holding the fields.
std::shared_ptr<clsZNTDABOutput> BuildDABOutput(const DABOutputFields& fields);

// The DAB output properties dialog, a fresh one for every use: DisplayOutput
// hands the output in and keeps it, exec() shows it, GetOutput() gives the
// new output after OK, nullptr after Cancel and the kept one after the close
// box.
class frmDABOutputProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmDABOutputProperties(QWidget* parent = nullptr);

    void DisplayOutput(const std::shared_ptr<clsZNTDABOutput>& output);
    std::shared_ptr<clsZNTDABOutput> GetOutput() const { return m_output; }

    DABOutputFields Fields() const;

    QTabWidget* tbsOptions = nullptr;
    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QLineEdit* txtServiceName = nullptr;
    QLineEdit* txtServicePassword = nullptr;
    QLineEdit* txtPollSeconds = nullptr;
    QCheckBox* chkMaxLength = nullptr;
    QLineEdit* txtMaxLength = nullptr;
    FormatBox* txtSimpleText = nullptr;
    QPushButton* cmdUseFormatCreator = nullptr;
    QLineEdit* txtAppendChars = nullptr;
    QListWidget* listAlternateStrings = nullptr;
    QPushButton* cmdEditAlternateStrings = nullptr;
    QCheckBox* chkAltStringsWhenNoScriptCommand = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void accept() override;
    void reject() override;
    void cmdUseFormatCreator_Click();
    void cmdEditAlternateStrings_Click();

private:
    void BuildWidgets();
    void ShowFields(const DABOutputFields& fields);

    OutputTextGroup* m_text = nullptr;

    std::shared_ptr<clsZNTDABOutput> m_output;
};

// Runs a fresh dialog once, modally, on `existing` (a DAB output, or nullptr): the new output
// after OK, nullptr after Cancel, `existing` after the close box.
OutputPtr RunDABOutputDialog(QWidget* parent, const OutputPtr& existing);
