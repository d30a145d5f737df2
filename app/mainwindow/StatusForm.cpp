/*
 * Lays out two fixed-size bold labels, whose text the caller sets, in a dialog that stays on top
 * but does not take the activation when shown. The constructor centres it on the primary screen,
 * and CentreOver moves it later.
 */
#include "app/mainwindow/StatusForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* BoldLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    QFont font = line->font();
    font.setPointSize(12);
    font.setBold(true);
    line->setFont(font);
    line->setFixedSize(257, 21);
    return line;
}

} // namespace

StatusForm::StatusForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("StatusForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    FirstLine = BoldLine(this);
    SecondLine = BoldLine(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(FirstLine);
    layout->addWidget(SecondLine);
    // The size must be settled here, because the centring below works from width() and height().
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void StatusForm::CentreOver(const QWidget& window) {
    const QRect over = window.frameGeometry();
    // The frame counts the title bar once the window is shown, so show() comes before this call.
    const QSize size = frameGeometry().size();
    move(over.x() + (over.width() - size.width()) / 2,
         over.y() + (over.height() - size.height()) / 2);
}
