#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class frmCartBrowser;

// The cart number the jump dialog takes from its box: the number its text
// starts with, rounded; nothing when that is not above 0.
std::optional<qint32> JumpDialogCart(const QString& text);

// Asks for a cart number and makes a cart browser jump to it. Topmost.
class frmJumptoCart : public QDialog {
    Q_OBJECT
public:
    explicit frmJumptoCart(QWidget* parent = nullptr);

    qint32 CartStartNumber = 0;
    QPointer<frmCartBrowser> JumpRequestForm;
    bool CloseOnFindFail = false;

    QLineEdit* txtCartNo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // OK: jumps and closes, or says "You must enter a number" and stays.
    void Confirm();

protected:
    void done(int result) override;
};

// The find dialog: finding carts is not offered; it says so and closes.
class frmFindCart : public QDialog {
    Q_OBJECT
public:
    explicit frmFindCart(QWidget* parent = nullptr);

    qint32 CartStartNumber = 0;
    QPointer<frmCartBrowser> JumpRequestForm;
    bool CloseOnFindFail = false;

    QComboBox* cmbSearchDirection = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void done(int result) override;
};

// Shows the one shared find dialog for browser, whose selected cart is
// cartStart; modal or modeless.
frmFindCart* ShowFindCart(frmCartBrowser* browser, qint32 cartStart, bool modal);
