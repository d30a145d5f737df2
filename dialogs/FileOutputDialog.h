#pragma once

#include "outputs/FileOutput.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTabWidget;

// The "Update?" column text of a template file: "Always" without update
// rules, "No item" with rules and no type bit, else the letters of its set
// type bits in the order A C J S V U.
QString UpdateRulesText(const clsFileParameters& parms);

// Edits one template file: handed the file (a new one to add), gives back the
// new file after OK, nullptr otherwise.
using TemplateFileEditor =
    std::function<FileParametersPtr(QWidget* owner, const clsFileParameters& parms, bool webMode)>;
// The template-file dialog, shown without an owner as the output dialogs use it.
FileParametersPtr EditWithTemplateFileDialog(QWidget* owner, const clsFileParameters& parms,
                                             bool webMode);

// The frame "List of files to update:" of the file and web output dialogs:
// the grid of template files with Add File and Remove File. It edits a
// working list that starts with the handed-in output's file objects; every
// edit puts a new object in place, so those objects are never changed.
class TemplateFileListFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit TemplateFileListFrame(bool webMode, QWidget* parent = nullptr);

    TemplateFileEditor editor = &EditWithTemplateFileDialog;

    void SetFiles(const FileParametersList& files);
    const FileParametersList& Files() const { return m_files; }

    // Refills the grid from the working list.
    void UpdateFilesGrid();

    QTableWidget* grdFiles = nullptr;
    QPushButton* cmdAddFile = nullptr;
    QPushButton* cmdRemoveFile = nullptr;

public slots:
    void cmdAddFile_Click();
    void cmdRemoveFile_Click();
    // Edits the file of the grid's current row.
    void EditCurrentFile();

private:
    void RefreshRemoveButton();

    bool m_webMode;
    FileParametersList m_files;
};

// The fields of the file output dialog as plain values.
struct FileOutputFields {
    FileParametersList files;
    bool copyAdditionalFiles = false;
    bool alwaysCopyFiles = false;

    static FileOutputFields FromOutput(const clsZNTFileOutput* output);
};

std::optional<QString> CheckFileOutputFields(const FileOutputFields& fields);
std::shared_ptr<clsZNTFileOutput> BuildFileOutput(const FileOutputFields& fields);

// The file output properties dialog; clsOutput holds the result after
// exec(). Its first showing with no template file goes straight into Add File.
class frmFileOutputProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmFileOutputProperties(const clsZNTFileOutput* output, QWidget* parent = nullptr);

    std::shared_ptr<clsZNTFileOutput> clsOutput;

    FileOutputFields Fields() const;

    QTabWidget* tbsOptions = nullptr;
    TemplateFileListFrame* fraFiles = nullptr;
    QCheckBox* chkCopyAdditionalFiles = nullptr;
    QCheckBox* chkAlwaysCopyFiles = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_activated = false;
};

// The "Miscellaneous" frame shared with the web output dialog.
QGroupBox* MakeAdditionalFilesFrame(QCheckBox*& copyAdditional, QCheckBox*& alwaysCopy);

// Runs the dialog once, modally, on `existing` (a file output, or nullptr): the new output after
// OK, nullptr after Cancel, `existing` after the close box.
OutputPtr RunFileOutputDialog(QWidget* parent, const OutputPtr& existing);
