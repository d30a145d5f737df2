#pragma once

#include "sources/NowPlayingFile.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

// The preview text of a now-playing item list: one block per item.
QString DescribeSourceItems(const ItemInfoList& items);
// Reads `path` with the reader of source `code` and describes what it
// holds; "" when the file cannot be read (or, for generic text, is unchanged).
QString PreviewSourceFile(qint32 code, const QString& path);

// The "Source Settings" choice: the source list and its four panels. The
// playout panel's own controls are added by the dialog through PlayoutPanel().
class InfoSourceTab : public QWidget {
    Q_OBJECT
public:
    explicit InfoSourceTab(QWidget* parent = nullptr);

    QComboBox* comboInformationSource() const { return mCombo; }
    QWidget* PlayoutPanel() const { return mPlayoutPanel; }
    // The path and preview boxes of the three file sources (11, 12, 51).
    QLineEdit* PathBox(qint32 code) const;
    QPlainTextEdit* PreviewBox(qint32 code) const;
    QWidget* VisiblePanel() const;

    qint32 SourceCode() const;
    void SelectSource(qint32 code);

private:
    void AddFilePanel(qint32 code, const QString& caption, const QString& title,
                      const QString& filter);
    void ShowPanel(int index);

    QComboBox* mCombo = nullptr;
    QStackedWidget* mPanels = nullptr;
    QWidget* mPlayoutPanel = nullptr;
    QLineEdit* mPaths[3] = {};
    QPlainTextEdit* mPreviews[3] = {};
};
