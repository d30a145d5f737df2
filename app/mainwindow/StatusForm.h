#pragma once

#include <QDialog>

class QLabel;

// The small wait window shown while a close waits for running updates: two
// lines of bold text. It stands above other windows, centred on the screen
// until its caller moves it.
class StatusForm : public QDialog {
    Q_OBJECT
public:
    explicit StatusForm(QWidget* owner = nullptr);

    QLabel* FirstLine = nullptr;
    QLabel* SecondLine = nullptr;

    // Centres the window over another window's frame.
    void CentreOver(const QWidget& window);
};
