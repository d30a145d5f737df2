#pragma once

#include "dialogs/OutputDialogParts.h"
#include "dialogs/PropertiesDialog.h"
#include "outputs/DABOutput.h"

#include <memory>
#include <optional>

class QLineEdit;

// The fields of the DAB output dialog as plain values.
struct DABOutputFields : OutputTextFields {
    QString serverName;
    QString serverPort = QStringLiteral("4000");
    QString serviceName;
    QString servicePassword;
    QString pollSeconds = QStringLiteral("20");
    bool maxLengthOn = false;
    QString maxLength = QStringLiteral("128");

    // What the dialog shows for `output`; nullptr gives its designed state.
    static DABOutputFields FromOutput(const clsZNTDABOutput* output);
};

// The first failing check of OK, or nullopt when the fields pass.
std::optional<QString> CheckDABOutputFields(const DABOutputFields& fields);
// A new output holding the fields.
std::shared_ptr<clsZNTDABOutput> BuildDABOutput(const DABOutputFields& fields);

// The DAB output properties dialog, a fresh one for every use: DisplayOutput
// hands the output in and keeps it, exec() shows it, GetOutput() gives the
// new output after OK, nullptr after Cancel or the close box.
class frmDABOutputProperties : public OutputPropertiesDialog<clsZNTDABOutput, DABOutputFields>,
                               public MaxLengthControls,
                               public OutputTextControls {
    Q_OBJECT
public:
    explicit frmDABOutputProperties(QWidget* parent = nullptr);

    void DisplayOutput(const std::shared_ptr<clsZNTDABOutput>& output);
    std::shared_ptr<clsZNTDABOutput> GetOutput() const { return clsOutput; }

    DABOutputFields Fields() const override;

    QLineEdit* txtServerName = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QLineEdit* txtServiceName = nullptr;
    QLineEdit* txtServicePassword = nullptr;
    QLineEdit* txtPollSeconds = nullptr;

private:
    void BuildWidgets();
    void ShowFields(const DABOutputFields& fields);

    OutputTextGroup* m_text = nullptr;
};

// Runs a fresh dialog once, modally, on `existing` (a DAB output, or nullptr): the new output
// after OK, nullptr after Cancel or the close box.
OutputPtr RunDABOutputDialog(QWidget* parent, const OutputPtr& existing);
