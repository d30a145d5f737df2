/*
 * Offers a fixed list of output kinds and turns the selected row into a kind code kept as decimal
 * text. The constructor stores each code on its list item, accept() reads it back from the current
 * item, and reject() falls back to "0". Both set the text before the dialog closes, so it is ready
 * for whoever reacts to the closing.
 */
#include "dialogs/OutputKindChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmAddOutputType::frmAddOutputType(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add Output"));
    mList = new QListWidget;
    const struct {
        const char* text;
        int code;
    } kinds[] = {
        {"Internet (Web/WAP) - Displays information on a Web/WAP Site using FTP", 15},
        {"Internet Encoder (Streaming) - Sends information to an Internet Audio Encoder", 2},
        {"File Output - Sends information to a file on your computer", 3},
        {"Digital Radio (DAB) - Sends information to a transmitter to broadcast to DAB radios", 1},
        {"HTTP Request - Encodes the information into a request sent to a web server", 14},
        {"Serial - Send the information out of a Serial (COM) Port", 5}};
    for (const auto& kind : kinds) {
        auto* item = new QListWidgetItem(QLatin1String(kind.text), mList);
        // The code travels with the item, so rows can be reordered freely: the first row gives 15,
        // the last gives 5.
        item->setData(Qt::UserRole, kind.code);
    }
    // With a row selected from the start, OK pressed straight away gives "15".
    mList->setCurrentRow(0);
    // Every entry shows whole, without scrolling either way.
    const int frame = 2 * mList->frameWidth();
    // The size hints come from the items, so this has to follow the loop that adds them. The
    // height takes the first row's height for all rows.
    mList->setMinimumSize(mList->sizeHintForColumn(0) + frame,
                          mList->count() * mList->sizeHintForRow(0) + frame);
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the Output type that you want to add:")));
    layout->addWidget(mList);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmAddOutputType::accept);
    connect(cancel, &QPushButton::clicked, this, &frmAddOutputType::reject);
    connect(mList, &QListWidget::itemDoubleClicked, this, &frmAddOutputType::accept);
}

void frmAddOutputType::accept() {
    const QListWidgetItem* item = mList->currentItem();
    // Accepting without a current item gives "0", the same text as a cancel.
    mTag = item ? QString::number(item->data(Qt::UserRole).toInt()) : QStringLiteral("0");
    QDialog::accept();
}

void frmAddOutputType::reject() {
    // Cancel, Escape and the close box.
    mTag = QStringLiteral("0");
    QDialog::reject();
}
