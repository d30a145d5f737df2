#pragma once

#include "dialogs/OutputDialogParts.h"
#include "dialogs/PropertiesDialog.h"
#include "outputs/EncoderOutput.h"

#include <QComboBox>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The fields of the encoder output dialog as plain values.
struct EncoderOutputFields {
    bool shoutCast = false; // else Windows Media Encoder 7
    QString wme7ComputerName;
    QString wme7StreamIDName;
    QString shoutCastServer;
    QString shoutCastPort = QStringLiteral("8000");
    QString shoutCastPassword;
    bool sendEmptyStrings = false;
    QString simpleText;

    // What the dialog shows for `output`; nullptr gives its designed state.
    static EncoderOutputFields FromOutput(const clsZNTEncoderOutput* output);
};

// The message OK shows for fields that cannot be stored; nullopt when they
// can.
std::optional<QString> CheckEncoderOutputFields(const EncoderOutputFields& fields);
// A new output holding the fields.
std::shared_ptr<clsZNTEncoderOutput> BuildEncoderOutput(const EncoderOutputFields& fields);

// Lists the encoder names of the Windows Media encoder agent on a computer
// ("" means this one) into `names`; false when the agent cannot be reached
// (the names read so far stay).
using EncoderNameLister = std::function<bool(const QString& computer, QStringList& names)>;
// The lister the dialog uses: no encoder agent exists on this platform, so
// it fails at once with no names.
bool ListNoEncoderNames(const QString& computer, QStringList& names);

// The encoder-name combo box: tells before its list opens.
class EncoderNameCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void popupOpening();
};

// The encoder output properties dialog; clsOutput holds the result after exec().
class frmEncoderOutputProperties
    : public OutputPropertiesDialog<clsZNTEncoderOutput, EncoderOutputFields>,
      public FormatControls {
    Q_OBJECT
public:
    explicit frmEncoderOutputProperties(const clsZNTEncoderOutput* output,
                                        QWidget* parent = nullptr);

    using OutputPropertiesDialog::clsOutput;
    EncoderNameLister lister = &ListNoEncoderNames;

    EncoderOutputFields Fields() const override;

    QGroupBox* frameWindowsMedia7 = nullptr;
    QRadioButton* optWindows7 = nullptr;
    QLineEdit* txtEncoder7ComputerName = nullptr;
    EncoderNameCombo* comboEncoder7IDName = nullptr;
    QGroupBox* fraShoutCast = nullptr;
    QRadioButton* optShoutCast = nullptr;
    QLineEdit* txtShoutCastServer = nullptr;
    QLineEdit* txtShoutCastPort = nullptr;
    QLineEdit* txtShoutCastPassword = nullptr;
    QCheckBox* chkSendEmptyStrings = nullptr;

public slots:
    // Fills the encoder-name list from the agent of the named computer.
    void ListEncoderNames();

private:
    void BuildWidgets();
    void ShowFields(const EncoderOutputFields& fields);
    void OptionClick();

    QList<QLabel*> m_windowsMediaLabels;
    QList<QLabel*> m_shoutCastLabels;
};

// Runs the dialog once, modally, on `existing` (an encoder output, or nullptr): the new output
// after OK, nullptr after Cancel or the close box.
OutputPtr RunEncoderOutputDialog(QWidget* parent, const OutputPtr& existing);
