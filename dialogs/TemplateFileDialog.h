#pragma once

#include "dialogs/OutputDialogParts.h"
#include "dialogs/PropertiesDialog.h"
#include "outputs/FileParameters.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The fields of the template-file dialog as plain values.
struct TemplateFileFields {
    bool webMode = false; // the destination is a server path written with "/"
    QString source;
    QString destination;
    bool addRefreshTag = false;
    QString refreshSeconds = QStringLiteral("30");
    bool addNoCache = false;
    bool multipleUpdates = false;
    bool useUpdateRules = false;
    qint32 rulesItem = clsFileParameters::RulesItemCurrent;
    bool whenAnyTrue = true; // else: only when there is no item
    qint32 typeBits = 0;     // clsFileParameters::UpdateRuleBit set
    QString simpleText;

    // What the dialog shows for `parms`; nullptr gives its designed state.
    static TemplateFileFields FromParameters(const clsFileParameters* parms, bool webMode);
};

// "File" or "Page", the word the mode's captions and messages use.
QString TemplateFileModeWord(bool webMode);

// The first failing check of OK, or nullopt when the fields pass.
std::optional<QString> CheckTemplateFileFields(const TemplateFileFields& fields);
// A new template file holding the fields.
FileParametersPtr BuildTemplateFile(const TemplateFileFields& fields);

// What a Browse button asks of the file dialog.
struct FileBrowseRequest {
    bool save = false; // save-file dialog, else open-file dialog
    QString title;
    QString folder;
    QString initialName;
    QString filters; // Qt name filters, ";;"-separated
};
// Shows a file dialog; the chosen path, or nullopt when cancelled.
using FileBrowser = std::function<std::optional<QString>(QWidget* owner, const FileBrowseRequest&)>;
std::optional<QString> BrowseWithFileDialog(QWidget* owner, const FileBrowseRequest& request);

// The template-file parameters dialog. After exec() clsFileParms holds the
// new template file after OK, nullptr after Cancel or the close box. The
// first showing with empty source and destination goes straight into the
// browse steps.
class frmGetFileParameters : public PropertiesDialog, public FormatControls {
    Q_OBJECT
public:
    frmGetFileParameters(const clsFileParameters* parms, bool webMode, QWidget* parent = nullptr);

    FileParametersPtr clsFileParms;
    FileBrowser browser = &BrowseWithFileDialog;

    TemplateFileFields Fields() const;
    bool WebMode() const { return m_webMode; }

    QLabel* lblSource = nullptr;
    QLineEdit* txtSourceFile = nullptr;
    QPushButton* cmdBrowseSource = nullptr;
    QLabel* lblDestination = nullptr;
    QLineEdit* txtDestination = nullptr;
    QPushButton* cmdBrowseDest = nullptr;
    QCheckBox* chkAddRefreshTag = nullptr;
    QLineEdit* txtRefreshSeconds = nullptr;
    QCheckBox* chkAddNoCache = nullptr;
    QCheckBox* chkMultipleUpdates = nullptr;
    QCheckBox* chkUseUpdateRules = nullptr;
    QGroupBox* fraRules = nullptr;
    QLabel* lblRulesItem = nullptr;
    QComboBox* comboUpdateRulesItem = nullptr;
    QRadioButton* optUseWhenNoItem = nullptr;
    QRadioButton* optUseWhenTrue = nullptr;
    QGroupBox* fraItemTypes = nullptr;
    QList<QCheckBox*> typeBoxes; // in bit order: Advert, Cart, Jingle, Song, Voice Link, Unknown

public slots:
    void cmdBrowseSource_Click();
    void cmdBrowseDest_Click();

protected:
    std::optional<QString> KeepResult() override;
    void DropResult() override;
    // Goes straight into the browse steps when source and destination are
    // empty.
    void FirstShowing() override;

private:
    void BuildWidgets();
    void SetWebMode(bool webMode);
    void ShowFields(const TemplateFileFields& fields);
    void RefreshTagClick();
    void UseRulesClick();
    void WhenTrueClick();

    bool m_webMode = false;
};

// Runs the dialog once, modally, on `parms` in file or web mode: the new
// template file after OK, nullptr otherwise.
FileParametersPtr RunTemplateFileDialog(QWidget* parent, const clsFileParameters* parms,
                                        bool webMode);
