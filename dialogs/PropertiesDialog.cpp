/*
 * Runs the cycle shared by the properties dialogs: a derived constructor adds its tabs and then
 * the buttons, the first show event queues FirstShowing(), and OK or Cancel settles the result
 * through the derived class before the dialog hides.
 */
#include "dialogs/PropertiesDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

PropertiesDialog::PropertiesDialog(const QString& caption, PromptIcon problemIcon, QWidget* parent)
    : QDialog(parent), m_problemIcon(problemIcon) {
    setWindowTitle(caption);
    tbsOptions = new QTabWidget(this);
}

QVBoxLayout* PropertiesDialog::AddTab(const QString& caption) {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    tbsOptions->addTab(tab, caption);
    return layout;
}

void PropertiesDialog::AddButtons() {
    auto* buttons = new QDialogButtonBox;
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PropertiesDialog::reject);
}

void PropertiesDialog::accept() {
    // KeepResult() both checks and stores. On a problem the early return skips QDialog::accept(),
    // so exec() keeps running and m_shown stays set.
    if (const auto problem = KeepResult()) {
        Prompter::current().message(*problem, m_problemIcon);
        return;
    }
    m_shown = false;
    QDialog::accept();
}

void PropertiesDialog::reject() {
    DropResult();
    m_shown = false;
    QDialog::reject();
}

void PropertiesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again while the dialog is open, for example when a minimized window is
    // restored; the flag lets only the first one through.
    if (m_shown)
        return;
    m_shown = true;
    // The zero timer waits until control is back in the event loop, and having `this` as context
    // drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { FirstShowing(); });
}
