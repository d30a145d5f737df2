#pragma once

#include "dialogs/PropertiesDialog.h"
#include "outputs/FileOutput.h"

#include <QGroupBox>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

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

protected:
    void changeEvent(QEvent* event) override;

private:
    // The column widths in the grid's font.
    void SizeColumns();
    void SizeNumberColumn();
    void RefreshRemoveButton();

    bool m_webMode;
    FileParametersList m_files;
};

// The template files of a file or web output, and its two options for
// additional files, as plain values; ReadFrom and WriteTo copy them from and
// to such an output.
struct TemplateFilesFields {
    FileParametersList files;
    bool copyAdditionalFiles = false;
    bool alwaysCopyFiles = false;

    template <class Output> void ReadFrom(const Output& output) {
        for (qint32 n = 1; n <= output.UpdateFileCount(); ++n)
            files.push_back(output.UpdateFile(n));
        copyAdditionalFiles = output.CopyAdditionalFiles != 0;
        alwaysCopyFiles = output.AlwaysCopyFiles != 0;
    }
    template <class Output> void WriteTo(Output& output) const {
        for (const FileParametersPtr& file : files)
            output.AddUpdateFile(file);
        output.CopyAdditionalFiles = copyAdditionalFiles ? 1 : 0;
        output.AlwaysCopyFiles = alwaysCopyFiles ? 1 : 0;
    }
};

// The "File Options" tab's list of template files and its "Miscellaneous"
// frame, which the file and web output dialogs share, by the names they give
// them.
struct TemplateFilesControls {
    TemplateFileListFrame* fraFiles = nullptr;
    QCheckBox* chkCopyAdditionalFiles = nullptr;
    QCheckBox* chkAlwaysCopyFiles = nullptr;

    // Builds the list, whose files are edited in web mode when `webMode`,
    // and the frame into `tab`.
    void BuildTemplateFiles(QVBoxLayout* tab, bool webMode);
    void ShowTemplateFiles(const TemplateFilesFields& fields);
    void ReadTemplateFiles(TemplateFilesFields& fields) const;
    // The first showing of a dialog with no template file goes straight into
    // Add File.
    void AddFileWhenEmpty();
};

// The fields of the file output dialog as plain values.
struct FileOutputFields : TemplateFilesFields {
    static FileOutputFields FromOutput(const clsZNTFileOutput* output);
};

// The check of OK that the web output dialog makes first too.
std::optional<QString> CheckFileOutputFields(const TemplateFilesFields& fields);
std::shared_ptr<clsZNTFileOutput> BuildFileOutput(const FileOutputFields& fields);

// The file output properties dialog; clsOutput holds the result after
// exec(). Its first showing with no template file goes straight into Add File.
class frmFileOutputProperties : public OutputPropertiesDialog<clsZNTFileOutput, FileOutputFields>,
                                public TemplateFilesControls {
    Q_OBJECT
public:
    explicit frmFileOutputProperties(const clsZNTFileOutput* output, QWidget* parent = nullptr);

    using OutputPropertiesDialog::clsOutput;

    FileOutputFields Fields() const override;

protected:
    void FirstShowing() override;
};

// Runs the dialog once, modally, on `existing` (a file output, or nullptr): the new output after
// OK, nullptr after Cancel or the close box.
OutputPtr RunFileOutputDialog(QWidget* parent, const OutputPtr& existing);
