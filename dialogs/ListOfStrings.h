#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

// The entries of the list editor without any widget: each entry is held with
// a double quote before and after its text, in the order of adding.
class QuotedStringList {
public:
    // Replaces the entries with the pieces of `list` cut at every `separator`
    // (empty pieces kept); an empty list or separator gives no entries.
    void Load(const QString& list, const QString& separator);

    // True when `text` holds more than blanks, so that it can be added.
    static bool CanAdd(const QString& text);
    // Appends `text` (blanks kept) as a quoted entry; false when it is only
    // blanks or an entry equal to it apart from letter case is listed.
    bool Add(const QString& text);
    // Removes entry `index`; returns the index to select next, -1 when none.
    int Remove(int index);

    // The entries without their quotes, joined by `separator`.
    QString Joined(const QString& separator) const;

    const QStringList& Entries() const { return mEntries; }
    // The text of entry `index` without its quotes.
    QString Unquoted(int index) const;

private:
    QStringList mEntries;
};

// The list editor for a list of short texts that the caller keeps as one
// string joined by a separator. Caller's sequence: LoadList, exec(), then
// read Cancelled() and, when false, ReturnStringList().
class frmListStrings : public QDialog {
    Q_OBJECT
public:
    explicit frmListStrings(QWidget* owner = nullptr);

    void LoadList(const QString& list, const QString& separator);
    QString ReturnStringList() const { return mReturnStringList; }
    bool Cancelled() const { return mCancelled; }

    // Runs the editor once, modally: the new joined list after OK, nullopt
    // after Cancel or the close box.
    static std::optional<QString> EditList(QWidget* owner, const QString& list,
                                           const QString& separator);

    // Widgets, reachable for tests.
    QLineEdit* txtString() const { return mTxtString; }
    QListWidget* listStrings() const { return mListStrings; }
    QPushButton* cmdAdd() const { return mCmdAdd; }
    QPushButton* cmdRemove() const { return mCmdRemove; }
    QPushButton* cmdOK() const { return mCmdOK; }
    QPushButton* cmdCancel() const { return mCmdCancel; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged(const QString& text);
    void OnAdd();
    void OnRemove();
    void OnSelection();
    void ShowEntries(int selected);
    void Unload();

    QuotedStringList mList;
    QString mSeparator;
    QString mReturnStringList;
    bool mCancelled = false;

    QLineEdit* mTxtString = nullptr;
    QListWidget* mListStrings = nullptr;
    QPushButton* mCmdAdd = nullptr;
    QPushButton* mCmdRemove = nullptr;
    QPushButton* mCmdOK = nullptr;
    QPushButton* mCmdCancel = nullptr;
};
