/*
 * Shows two progress bars and a Cancel button while other code does the work. That code pushes
 * percentages in through the setters and polls CancelOption; nothing here stops the work itself.
 * Each setter keeps the clamped value in a member, so the getters report what the bar shows.
 */
#include "app/tools/ZipProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QProgressBar* NewBar(const QString& name, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

// Keeps values within the bars' range of 0 to 100: -5 becomes 0 and 130 becomes 100.
qint16 Clamped(qint16 prg) {
    return std::clamp<qint16>(prg, 0, 100);
}

} // namespace

frmZipStatus::frmZipStatus(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmZipStatus"));
    setWindowTitle(tr("Zipping - "));
    // Topmost, and shown without taking the focus from the window in use.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    lblMinor = new QLabel(this);
    lblMinor->setObjectName(QStringLiteral("lblMinor"));
    prgMinor = NewBar(QStringLiteral("prgMinor"), this);
    lblMajor = new QLabel(tr("Overall Progress"), this);
    lblMajor->setObjectName(QStringLiteral("lblMajor"));
    prgMajor = NewBar(QStringLiteral("prgMajor"), this);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // The casts give the list one element type; with different pointer types the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(lblMinor), static_cast<QWidget*>(prgMinor),
                       static_cast<QWidget*>(lblMajor), static_cast<QWidget*>(prgMajor),
                       static_cast<QWidget*>(cmdCancel)})
        layout->addWidget(w);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CancelOption = true; });
}

void frmZipStatus::setMinorProgress(qint16 prg) {
    m_minor = Clamped(prg);
    prgMinor->setValue(m_minor);
}

void frmZipStatus::setMajorProgress(qint16 prg) {
    m_major = Clamped(prg);
    prgMajor->setValue(m_major);
}

// Closing the window is not a cancel: it lowers the flag, even one raised by an earlier click on
// Cancel.
void frmZipStatus::closeEvent(QCloseEvent* event) {
    CancelOption = false;
    QWidget::closeEvent(event);
}
