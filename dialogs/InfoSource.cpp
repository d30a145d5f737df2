/*
 * Lets the user choose where now-playing information comes from and previews the chosen file. The
 * combo box position selects the page of a stacked widget, while the code stored with each entry
 * is what callers read and set. Each file page has a path box whose changes run PreviewSourceFile,
 * which picks the reader for that code and passes the items to DescribeSourceItems. Combo entries
 * and pages must therefore be added in the same order.
 */
#include "dialogs/InfoSource.h"

#include "core/TimeText.h"
#include "core/windows/SystemColour.h"
#include "core/windows/WidgetHelpers.h"
#include "dialogs/ServiceSettingsFields.h"
#include "sources/Dallet50Reader.h"
#include "sources/Dallet51Reader.h"
#include "sources/GenericTextReader.h"

#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Maps a source code to its slot in mPaths and mPreviews. The playout source has no file boxes, so
// it gives -1 like any unknown code. Slots are one behind the stack pages, because page 0 is the
// playout panel: generic text is slot 2 but page 3.
int FileIndex(qint32 code) {
    switch (code) {
    case kSourceDallet50:
        return 0;
    case kSourceDallet51:
        return 1;
    case kSourceGenericText:
        return 2;
    default:
        return -1;
    }
}

} // namespace

QString DescribeSourceItems(const ItemInfoList& items) {
    QString text;
    for (int i = 0; i < items.size(); ++i) {
        const ItemInfoPtr& item = items.at(i);
        // A null entry is skipped but still counts in the numbering: if entry 0 is null, entry 1
        // is headed "Next Item (1):" and no "Current Item:" appears.
        if (!item)
            continue;
        text +=
            (i == 0 ? QStringLiteral("Current Item:") : QStringLiteral("Next Item (%1):").arg(i)) +
            kCrLf;
        text += QStringLiteral("  Item Name : ") + item->ItemName + kCrLf;
        text += QStringLiteral("  Artist : ") + item->Artist1Name + kCrLf;
        // A start date of zero or less means there is no date, and the line is left out.
        if (item->ItemStartDate > 0) {
            // The date is a day count from 30 December 1899 and floor drops any part of a day. For
            // example, 45292.5 becomes 45292, which is 1 January 2024. The time shown comes from
            // ItemStartTime instead.
            const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(item->ItemStartDate)));
            text += QStringLiteral("  Last Updated : ") +
                    QLocale().toString(date, QLocale::LongFormat) + QLatin1Char(' ') +
                    FormatTimeText(item->ItemStartTime, 2) + kCrLf;
        }
        text += kCrLf;
    }
    return text;
}

// A code without a file reader leaves read false, so it gives the same empty string as a failed
// read or a file with no items.
QString PreviewSourceFile(qint32 code, const QString& path) {
    ItemInfoList items;
    bool read = false;
    if (code == kSourceDallet50)
        read = ReadDallet50File(path, items);
    else if (code == kSourceDallet51)
        read = ReadDallet51File(path, items);
    else if (code == kSourceGenericText)
        read = ReadGenericTextFile(path, items, true);
    return read && !items.isEmpty() ? DescribeSourceItems(items) : QString();
}

InfoSourceTab::InfoSourceTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("How will this Service get it's information:")));
    mCombo = new QComboBox;
    mCombo->addItem(QStringLiteral("Castrel(TM) v2.5 or higher"), kSourcePlayout);
    mCombo->addItem(QStringLiteral("Dallet(TM) v5.0"), kSourceDallet50);
    mCombo->addItem(QStringLiteral("Dallet(TM) v5.1 or higher"), kSourceDallet51);
    mCombo->addItem(QStringLiteral("Generic Text Import"), kSourceGenericText);
    layout->addWidget(mCombo);
    mPanels = new QStackedWidget;
    layout->addWidget(mPanels, 1);

    // The playout page is added first to match the first combo entry. It stays empty here and is
    // filled through PlayoutPanel().
    mPlayoutPanel = new QGroupBox(QStringLiteral("Castrel(TM) Options:"));
    mPanels->addWidget(mPlayoutPanel);
    AddFilePanel(kSourceDallet50, QStringLiteral("Dallet(TM) 5.0 Options:"),
                 QStringLiteral("Choose your Dallet 5.0 file..."),
                 QStringLiteral("Dallet 5.0 Files (*.WSX *.wsx);;All files (*)"));
    AddFilePanel(kSourceDallet51, QStringLiteral("Dallet(TM) 5.1 Options:"),
                 QStringLiteral("Choose your Dallet 5.1 file..."),
                 QStringLiteral("Dallet 5.1 Files (*.WSX *.wsx);;All files (*)"));
    AddFilePanel(kSourceGenericText, QStringLiteral("Generic Text Import Options:"),
                 QStringLiteral("Choose your RCS MasterControl Billboard file..."),
                 QStringLiteral("RCS MasterControl Billboard (*.ASC *.asc);;All files (*)"));

    connect(mCombo, &QComboBox::currentIndexChanged, this, &InfoSourceTab::ShowPanel);
    // The combo box already stands at 0 after its first addItem, so this emits no signal.
    // ShowPanel(0) is called directly instead of relying on one.
    mCombo->setCurrentIndex(0);
    ShowPanel(0);
}

// The code must be one that FileIndex knows, since the index is used on the arrays without a
// check. Pages are appended, so the order of the calls sets the page numbers.
void InfoSourceTab::AddFilePanel(qint32 code, const QString& caption, const QString& title,
                                 const QString& filter) {
    const int index = FileIndex(code);
    auto* panel = new QGroupBox(caption);
    auto* grid = new QVBoxLayout(panel);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Source File:")));
    auto* path = new QLineEdit;
    row->addWidget(path, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    row->addWidget(browse);
    grid->addLayout(row);
    grid->addWidget(new QLabel(QStringLiteral("File Information:")));
    auto* preview = new QPlainTextEdit;
    preview->setReadOnly(true);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBoxColour(preview, ButtonFaceColour);
    grid->addWidget(preview, 1);
    mPanels->addWidget(panel);
    mPaths[index] = path;
    mPreviews[index] = preview;

    // Runs on every change of the text, typed or set by code, so the file is read again at each
    // keystroke. The preview is empty while the path names no readable file.
    connect(path, &QLineEdit::textChanged, this, [code, preview](const QString& text) {
        preview->clear();
        preview->setPlainText(PreviewSourceFile(code, text));
    });
    connect(browse, &QPushButton::clicked, this, [this, path, title, filter] {
        // Opens in the folder of the box's path with its file name selected.
        const QString chosen = QFileDialog::getOpenFileName(this, title, path->text(), filter);
        // A cancelled file dialog returns an empty string, and the old path and preview then stay.
        // A new path reaches the preview through textChanged.
        if (!chosen.isEmpty())
            path->setText(chosen);
    });
}

void InfoSourceTab::ShowPanel(int index) {
    // A combo box reports -1 when nothing is selected, and the page on show is then kept.
    if (index < 0 || index >= mPanels->count())
        return;
    mPanels->setCurrentIndex(index);
}

// Gives nullptr for the playout source and for unknown codes, so callers must test the result.
QLineEdit* InfoSourceTab::PathBox(qint32 code) const {
    const int i = FileIndex(code);
    return i < 0 ? nullptr : mPaths[i];
}

QPlainTextEdit* InfoSourceTab::PreviewBox(qint32 code) const {
    const int i = FileIndex(code);
    return i < 0 ? nullptr : mPreviews[i];
}

QWidget* InfoSourceTab::VisiblePanel() const {
    return mPanels->currentWidget();
}

qint32 InfoSourceTab::SourceCode() const {
    return mCombo->currentData().toInt();
}

// An unknown code leaves the current choice alone. A known one changes the combo box, whose signal
// then switches the page.
void InfoSourceTab::SelectSource(qint32 code) {
    const int index = mCombo->findData(code);
    if (index >= 0)
        mCombo->setCurrentIndex(index);
}
