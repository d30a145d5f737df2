/*
 * Turns typed text into a cart number and hands it to a cart browser through a small jump dialog,
 * and shows a find window that only says finding is not available. Both dialogs hold the browser
 * to tell in JumpRequestForm and drop it in done(), so whoever opens one sets it before each
 * showing. The find window is shared: one instance at a time, reused while it stays open.
 */
#include "app/tools/CartFind.h"

#include "app/tools/CartBrowser.h"
#include "core/AppInfo.h"
#include "core/LeadingNumber.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::WindowStaysOnTopHint;

} // namespace

std::optional<qint32> JumpDialogCart(const QString& text) {
    // Digits with an optional decimal part; signs and exponents do not count.
    qsizetype end = 0;
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps the ASCII ones.
    // "12e3" stops at the e and passes on "12", while "-5" stops at once and passes on nothing.
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    if (end < text.size() && text.at(end) == QLatin1Char('.')) {
        ++end;
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
            ++end;
    }
    // The cart as jumped to: ".4" would be cart 0.
    const double v = LeadingWholeNumber(text.left(end));
    if (v <= 0)
        return std::nullopt;
    // No upper limit is applied here, so a number beyond the last cart still reaches the browser.
    return RoundToLong(v);
}

frmJumptoCart::frmJumptoCart(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    setObjectName(QStringLiteral("frmJumptoCart"));
    setWindowTitle(QStringLiteral("Jump To Cart"));
    txtCartNo = new QLineEdit;
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    cmdOK->setDefault(true);
    // Otherwise Cancel would become the default button while focused, and Enter would press it
    // instead of OK.
    cmdCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter the cart number to Jump to:")));
    layout->addWidget(txtCartNo);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmJumptoCart::Confirm);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmJumptoCart::Confirm() {
    const auto cart = JumpDialogCart(txtCartNo->text());
    if (!cart) {
        Prompter::current().message(QStringLiteral("You must enter a number"),
                                    PromptIcon::Information, PromptButtons::Ok, AppInfo::Title);
        // The dialog stays open after the message, ready for another try.
        txtCartNo->setFocus();
        return;
    }
    // Without a browser to tell, the dialog just closes.
    if (JumpRequestForm)
        JumpRequestForm->JumpToCart(*cart);
    // Must follow the jump: accept() runs done(), which clears JumpRequestForm.
    accept();
}

// OK, Cancel and the title bar's close button all end here.
void frmJumptoCart::done(int result) {
    JumpRequestForm = nullptr;
    QDialog::done(result);
}

frmFindCart::frmFindCart(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    setObjectName(QStringLiteral("frmFindCart"));
    setWindowTitle(QStringLiteral("Find Cart"));
    cmbSearchDirection = new QComboBox;
    cmbSearchDirection->addItems({QStringLiteral("Forward"), QStringLiteral("Back")});
    cmdClose = new QPushButton(QStringLiteral("Close"));
    cmdClose->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Find Cart is not available in this program")));
    layout->addWidget(cmbSearchDirection);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmFindCart::done(int result) {
    JumpRequestForm = nullptr;
    QDialog::done(result);
}

frmFindCart* ShowFindCart(frmCartBrowser* browser, qint32 cartStart, bool modal) {
    static QPointer<frmFindCart> shared;
    // WA_DeleteOnClose destroys the window on closing and the QPointer then reads null, so the
    // next call builds a new one.
    if (!shared) {
        shared = new frmFindCart;
        shared->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Set on every call, so a window already open switches to the latest browser and start.
    shared->JumpRequestForm = browser;
    shared->CartStartNumber = cartStart;
    if (modal) {
        // Blocks until the window closes. exec() then deletes the dialog because of
        // WA_DeleteOnClose, so a modal call returns null.
        shared->exec();
    } else {
        shared->show();
        shared->raise();
    }
    return shared;
}
