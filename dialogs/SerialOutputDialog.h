#pragma once

#include "dialogs/OutputDialogParts.h"
#include "dialogs/PropertiesDialog.h"
#include "outputs/SerialOutput.h"

#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The fields of the serial output dialog as plain values.
struct SerialOutputFields : OutputTextFields {
    QString comPort = QStringLiteral("1");
    QString settings;
    qint32 handShaking = -1; // -1: no entry selected
    QString travelActivate;
    QString travelDeactivate;
    bool useSlowSend = false;
    bool maxLengthOn = false;
    QString maxLength = QStringLiteral("64");

    // What the dialog shows for `output`; nullptr gives its designed state.
    static SerialOutputFields FromOutput(const clsZNTSerialOutput* output);
};

// The handshaking entries in list order; an entry's code is its index.
QStringList SerialHandshakingNames();

// The first failing check of OK, or nullopt when the fields pass.
std::optional<QString> CheckSerialOutputFields(const SerialOutputFields& fields);
// A new output holding the fields.
std::shared_ptr<clsZNTSerialOutput> BuildSerialOutput(const SerialOutputFields& fields);

// The serial output properties dialog; clsOutput holds the result after exec().
class frmSerialOutputProperties
    : public OutputPropertiesDialog<clsZNTSerialOutput, SerialOutputFields>,
      public MaxLengthControls,
      public OutputTextControls {
    Q_OBJECT
public:
    explicit frmSerialOutputProperties(const clsZNTSerialOutput* output, QWidget* parent = nullptr);

    using OutputPropertiesDialog::clsOutput;

    SerialOutputFields Fields() const override;

    QLineEdit* txtComPort = nullptr;
    QLineEdit* txtSettings = nullptr;
    QComboBox* comboHandshaking = nullptr;
    QLineEdit* txtTravelFlagActivate = nullptr;
    QLineEdit* txtTravelFlagDeactivate = nullptr;
    QCheckBox* chkUseSlowSend = nullptr;

private:
    void BuildWidgets();
    void ShowFields(const SerialOutputFields& fields);

    OutputTextGroup* m_text = nullptr;
};

// Runs the dialog once, modally, on `existing` (a serial output, or nullptr): the new output after
// OK, nullptr after Cancel or the close box.
OutputPtr RunSerialOutputDialog(QWidget* parent, const OutputPtr& existing);
