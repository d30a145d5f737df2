/*
 * Builds a small prompt window, waits until it is hidden and hands the outcome to the caller. OK
 * stores the typed text and clears the cancelled flag; the other ways out empty the result. Both
 * kinds of wait in GoodInputBox end because the window becomes hidden, so the handlers hide it and
 * leave its destruction to GoodInputBox. Events run during the wait, so the owner and the box are
 * held by QPointer and tested again afterwards.
 */
#include "core/windows/GoodInputBox.h"

#include "core/windows/SystemColour.h"
#include "core/windows/WidgetHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

frmGoodInputBox::frmGoodInputBox(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("frmGoodInputBox"));

    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setWordWrap(true);
    lblCaption->setMinimumWidth(320);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    QFont entryFont(QStringLiteral("Arial"));
    entryFont.setPointSizeF(9.75);
    Text1->setFont(entryFont);
    // The window itself watches the entry field; eventFilter depends on this registration.
    Text1->installEventFilter(this);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter in the entry field presses OK.
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addWidget(Text1);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmGoodInputBox::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmGoodInputBox::reject);
}

void frmGoodInputBox::SetMaskCharacter(QChar mask) {
    m_mask = mask;
    if (mask.isNull()) {
        Text1->setEchoMode(QLineEdit::Normal);
        Text1->setStyleSheet(QString());
        return;
    }
    Text1->setEchoMode(QLineEdit::Password);
    // The style sheet takes the mask as a code number: "*" is written as 42.
    Text1->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(mask.unicode()));
}

void frmGoodInputBox::SetMaxLength(int maxLength) {
    m_maxLength = maxLength;
    LimitTyping(Text1, maxLength);
}

void frmGoodInputBox::SetDefaultText(const QString& text) {
    Text1->setText(text);
}

void frmGoodInputBox::cmdOK_Click() {
    // The one place that clears the flag. GoodInputBox reads the flag and the result after the
    // window is hidden, so both are set before hide().
    m_cancelled = false;
    m_result = Text1->text();
    hide();
}

// Escape reaches this as well as the Cancel button. Hiding is enough to make exec() return or to
// end the loop that tests isVisible().
void frmGoodInputBox::reject() {
    m_cancelled = true;
    m_result.clear();
    hide();
}

void frmGoodInputBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        // Override cursors are stacked, so one restore could uncover another; the loop empties the
        // stack, and the user gets a normal pointer whenever this window gains or loses
        // activation.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (isActiveWindow() && Text1->isVisible())
            Text1->setFocus();
    }
    QDialog::changeEvent(event);
}

void frmGoodInputBox::closeEvent(QCloseEvent* event) {
    // The close box only hides the window: the routine sees a cancel.
    event->ignore();
    // The cancelled flag needs no change here: it is true from construction until OK clears it.
    m_result.clear();
    hide();
}

bool frmGoodInputBox::eventFilter(QObject* watched, QEvent* event) {
    // The selection is queued because the mouse press that gives the focus then places the cursor,
    // which would undo a selection made at once.
    if (watched == Text1 && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(Text1, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

bool GoodInputBox(const QString& Prompt, const QString& Title, const QString& Default,
                  int MaxLength, QString& Result, QWidget* OwnerForm, const QString& PasswordChar,
                  bool Modal, quint32 BackColour, const QFont* Font) {
    QPointer<QWidget> owner(OwnerForm);
    QPointer<frmGoodInputBox> box = new frmGoodInputBox(OwnerForm);
    if (Font)
        box->setFont(*Font);
    else if (OwnerForm)
        box->setFont(OwnerForm->font());
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, ColourFromValue(BackColour));
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    box->setWindowTitle(Title.trimmed());
    box->lblCaption->setText(Prompt.trimmed());
    box->SetDefaultText(Default);
    box->SetMaxLength(MaxLength);
    if (!PasswordChar.isEmpty())
        box->SetMaskCharacter(PasswordChar.at(0));

    if (Modal) {
        box->setModal(true);
        box->exec();
    } else {
        box->show();
        QEventLoop wait;
        // The pointer is tested first, since an event may have destroyed the box together with its
        // owner. WaitForMoreEvents sleeps between events instead of spinning.
        while (box && box->isVisible())
            wait.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // The box dies with its owner; a box that died meanwhile was cancelled.
    const bool cancelled = !box || box->Cancelled();
    Result = cancelled ? QString() : box->ResultText();
    // Deleting a null pointer does nothing, so a box that is already gone needs no test.
    delete box.data();
    if (owner) {
        owner->show();
        owner->raise();
        owner->activateWindow();
    }
    return cancelled;
}
