#pragma once

#include <QWidget>
#include <QtGlobal>

class QLabel;
class QProgressBar;
class QPushButton;

// A small topmost progress window for zip work: the current file's progress
// over the overall progress, and a Cancel button that only raises
// CancelOption (the zip work reads it and stops).
class frmZipStatus : public QWidget {
    Q_OBJECT
public:
    explicit frmZipStatus(QWidget* parent = nullptr);

    bool CancelOption = false;

    // Values are clamped to 0..100.
    void setMinorProgress(qint16 prg);
    void setMajorProgress(qint16 prg);
    qint16 minorProgress() const { return m_minor; }
    qint16 majorProgress() const { return m_major; }

    QLabel* lblMinor = nullptr;
    QProgressBar* prgMinor = nullptr;
    QLabel* lblMajor = nullptr;
    QProgressBar* prgMajor = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    qint16 m_minor = 0;
    qint16 m_major = 0;
};
