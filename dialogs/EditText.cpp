/*
 * Edits one plain text held in Tag. Activating the window loads Tag into the box through
 * TextForBox, and OK stores the box back through TextFromBox, so line breaks keep their kind.
 */
#include "dialogs/EditText.h"

#include "dialogs/BoxText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

frmEditText::frmEditText(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditText"));
    setWindowTitle(QStringLiteral("Text Editor"));
    // Above all other windows from the start; nothing moves, sizes or
    // activates it for that.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    rtxtText = new QTextEdit(this);
    rtxtText->setObjectName(QStringLiteral("rtxtText"));
    // Formatted text that is pasted or dropped in arrives as plain text.
    rtxtText->setAcceptRichText(false);
    OKB = new QPushButton(QStringLiteral("OK"), this);
    OKB->setObjectName(QStringLiteral("OKB"));
    OKB->setDefault(true);
    CancelB = new QPushButton(QStringLiteral("Cancel"), this);
    CancelB->setObjectName(QStringLiteral("CancelB"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKB);
    buttons->addWidget(CancelB);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rtxtText, 1);
    layout->addLayout(buttons);
    connect(OKB, &QPushButton::clicked, this, &frmEditText::accept);
    connect(CancelB, &QPushButton::clicked, this, &frmEditText::reject);

    // A small window: about 50 characters by 12 lines of the window's font.
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 50, metrics.lineSpacing() * 12);
}

void frmEditText::accept() {
    // The raw text keeps paragraph and line separators apart, while toPlainText would turn both
    // into LF. Tag is set before the base call, so it is current once the dialog reports its
    // acceptance.
    Tag = TextFromBox(rtxtText->document()->toRawText());
    QDialog::accept();
}

bool frmEditText::event(QEvent* event) {
    // A Tag changed while the window is already active appears at the next activation.
    if (event->type() == QEvent::WindowActivate)
        rtxtText->setPlainText(TextForBox(Tag));
    return QDialog::event(event);
}
