#pragma once

#include "outputs/SerialOutput.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class FormatBox;
class OutputTextGroup;
class QPushButton;
class QTabWidget;

// The fields of the serial output dialog as plain values.
struct SerialOutputFields {
    QString comPort = QStringLiteral("1");
    QString settings;
    qint32 handShaking = -1; // -1: no entry selected
    QString travelActivate;
    QString travelDeactivate;
    bool useSlowSend = false;
    bool maxLengthOn = false;
    QString maxLength = QStringLiteral("64");
    QString simpleText;
    QString appendChars;
    QStringList alternateStrings;
    bool alternatesWhenEmpty = false;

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
class frmSerialOutputProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmSerialOutputProperties(const clsZNTSerialOutput* output, QWidget* parent = nullptr);

    std::shared_ptr<clsZNTSerialOutput> clsOutput;

    SerialOutputFields Fields() const;

    QTabWidget* tbsOptions = nullptr;
    QLineEdit* txtComPort = nullptr;
    QLineEdit* txtSettings = nullptr;
    QComboBox* comboHandshaking = nullptr;
    QLineEdit* txtTravelFlagActivate = nullptr;
    QLineEdit* txtTravelFlagDeactivate = nullptr;
    QCheckBox* chkUseSlowSend = nullptr;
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
    void ShowFields(const SerialOutputFields& fields);

    OutputTextGroup* m_text = nullptr;
};

// Runs the dialog once, modally, on `existing` (a serial output, or nullptr): the new output after
// OK, nullptr after Cancel, `existing` after the close box.
OutputPtr RunSerialOutputDialog(QWidget* parent, const OutputPtr& existing);
