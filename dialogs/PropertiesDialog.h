#pragma once

#include "platform/Prompter.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTabWidget;
class QVBoxLayout;

// The frame of the output properties dialogs and of the template-file dialog:
// the caption, the tab control `tbsOptions`, and below it `cmdOK` (the
// default button) and `cmdCancel`. OK runs the dialog's checks in its own
// order: the first failing check's message is shown and the dialog stays
// open; when all pass, the dialog keeps its new result and hides. Cancel and
// the close box empty the result and hide. OK and Cancel also make the next
// showing a first showing again.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    QTabWidget* tbsOptions = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void accept() override;
    void reject() override;

protected:
    // `problemIcon` is the icon of the failing check's message.
    PropertiesDialog(const QString& caption, PromptIcon problemIcon, QWidget* parent);

    // A new last tab, its fields laid out top to bottom.
    QVBoxLayout* AddTab(const QString& caption);
    // Lays out the tabs with OK and Cancel below them. Called once the tabs
    // are built, so that the two buttons come last when tabbing.
    void AddButtons();

    // The first failing check of OK, or nullopt once the new result is kept.
    virtual std::optional<QString> KeepResult() = 0;
    virtual void DropResult() = 0;
    // Runs once per showing, just after the dialog is on screen.
    virtual void FirstShowing() {}

    void showEvent(QShowEvent* event) override;

private:
    PromptIcon m_problemIcon;
    bool m_shown = false;
};

// The last step of OK: the first failing check of `fields` (an empty check
// passes them all), or nullopt once `result` holds the new object built from
// them.
template <class Fields, class Check, class Build, class Result>
std::optional<QString> CheckThenBuild(const Fields& fields, const Check& check, const Build& build,
                                      Result& result) {
    if (check) {
        if (auto problem = check(fields))
            return problem;
    }
    result = build(fields);
    return std::nullopt;
}

// An output properties dialog of the output class Output, whose fields read
// as Values. Its result `clsOutput` starts as the output handed in (or
// nullptr); OK replaces it with the new output built from the fields, Cancel
// and the close box empty it. The HTTP, Serial, Encoder, File and
// Web dialogs make it public; the DAB dialog keeps it to itself and hands it
// out through GetOutput.
template <class Output, class Values> class OutputPropertiesDialog : public PropertiesDialog {
public:
    using Check = std::function<std::optional<QString>(const Values&)>;
    using Build = std::function<std::shared_ptr<Output>(const Values&)>;

    // The fields as the dialog shows them.
    virtual Values Fields() const = 0;

protected:
    // A dialog without checks passes an empty `check`.
    OutputPropertiesDialog(const QString& caption, Check check, Build build, QWidget* parent,
                           PromptIcon problemIcon = PromptIcon::Information)
        : PropertiesDialog(caption, problemIcon, parent), m_check(std::move(check)),
          m_build(std::move(build)) {}

    std::optional<QString> KeepResult() override {
        return CheckThenBuild(Fields(), m_check, m_build, clsOutput);
    }
    void DropResult() override { clsOutput.reset(); }

    std::shared_ptr<Output> clsOutput;

private:
    Check m_check;
    Build m_build;
};
