#pragma once

#include <QDialog>
#include <QString>

class QListWidget;

// The output-kind chooser: its Tag is the chosen kind code in decimal, "0"
// after Cancel, Escape or the close box.
class frmAddOutputType : public QDialog {
    Q_OBJECT
public:
    explicit frmAddOutputType(QWidget* parent = nullptr);

    QString Tag() const { return mTag; }
    QListWidget* listOutputType() const { return mList; }

    void accept() override;
    void reject() override;

private:
    QString mTag = QStringLiteral("0");
    QListWidget* mList = nullptr;
};
