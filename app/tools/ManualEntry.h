#pragma once

#include "playout/CartRecord.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RichTextBox;
class RichTextEdit;

// What the manual-entry window's boxes hold when Update is pressed.
struct ManualEntryFields {
    int UpdateChoice = 0; // index into ManualUpdateChoices()
    int ItemType = 0;     // index into ManualItemTypes()
    QString CartNumber;
    QString ItemName;
    std::array<QString, 3> Artists;
    QString NotesText; // the notes as plain text
    QString NotesRTF;  // the notes as a rich-text document
    QString ShowReference;
    QString ShowTitle;
    QString PresenterReference;
    QString PresenterFullname;
};

// The entries of the update choice list and of the item type list.
QStringList ManualUpdateChoices();
QStringList ManualItemTypes();

// The number at the start of a box's text, rounded to a whole number.
qint32 ReadCartNumberBox(const QString& text);

// The item message (always sent); the presenter and show messages only when
// their reference box is not empty.
QString BuildManualItemMessage(const ManualEntryFields& fields);
std::optional<QString> BuildManualPresenterMessage(const ManualEntryFields& fields);
std::optional<QString> BuildManualShowMessage(const ManualEntryFields& fields);
// The messages of one Update, in sending order.
QStringList BuildManualEntryMessages(const ManualEntryFields& fields);

// What Copy Details puts into the boxes. notes is set when a notes file or
// web notes were found; with notesRTF set the notes came from a rich-text file.
struct CartDetails {
    QString ItemName;
    QString Artist1;
    QString Artist2;
    std::optional<QString> NotesText;
    std::optional<QString> NotesRTF;
};

// Copy Details for cart n whose record is info: the titles (moving the
// third title line into an empty second one, in info), the notes file
// (.RTF, then .TXT) and the web notes of the cart's .INF file, which win.
// Nothing for a cart number not above 0.
std::optional<CartDetails> CopyCartDetails(CartInfo& info, qint32 n);

// Sends each message to the service window; false when it is gone.
using ManualEntrySink = std::function<bool(const QString& message)>;

// The manual-entry window "Update ZNT": builds controller messages from its
// boxes and hands them to UpdateForm. Modeless and topmost.
class frmManualZNT : public QDialog {
    Q_OBJECT
public:
    explicit frmManualZNT(QWidget* owner = nullptr);
    ~frmManualZNT() override;

    // The target; cleared when the window closes.
    ManualEntrySink UpdateForm;

    // The boxes as they stand.
    ManualEntryFields Fields() const;
    // Fills the "Show/Presenter" tab (the opener, from the active service).
    void SetShowPresenter(const QString& showReference, const QString& showTitle,
                          const QString& presenterReference, const QString& presenterFullname);

    // The buttons' actions.
    void Update();
    void CopyDetails();
    void Browse();
    // A drop of a control named sourceName carrying tag.
    void DropFrom(const QString& sourceName, const QString& tag);

    bool CopyEnabled() const;

    QTabWidget* tbsUpdate = nullptr;
    QComboBox* comboUpdateItem = nullptr;
    QComboBox* comboItemType = nullptr;
    QLineEdit* txtCartNumber = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QLineEdit* txtItemName = nullptr;
    std::array<QLineEdit*, 3> txtArtist{};
    RichTextEdit* rtxtNotes = nullptr;
    QPushButton* cmdCopyCartDetails = nullptr;
    QLineEdit* txtShowReference = nullptr;
    QLineEdit* txtShowTitle = nullptr;
    QLineEdit* txtPresenterReference = nullptr;
    QLineEdit* txtPresenterFullname = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildGeneralTab(QWidget* tab);
    void buildShowTab(QWidget* tab);
    void cartNumberChanged();
    void setNotes(const QString& text, const QString& rtf);
    void acceptDrops(QWidget* widget);

    CartInfo mCartInfo;
    bool m_copyEnabled = false;
    // The rich-text form of the notes as loaded; sent while the box holds
    // what was loaded (m_loadedNotesWritten, the box's own rich-text form of
    // it).
    QString m_loadedNotesRTF;
    QString m_loadedNotesWritten;
};

// Opens a manual-entry window owned by owner (deleted on close) that sends
// to send; the Show/Presenter tab starts with the given service's values.
frmManualZNT* ShowManualEntry(QWidget* owner, ManualEntrySink send,
                              const QString& showReference = QString(),
                              const QString& showTitle = QString(),
                              const QString& presenterReference = QString(),
                              const QString& presenterFullname = QString());
