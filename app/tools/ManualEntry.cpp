/*
 * Turns what the user enters in a window into text commands and hands them to a callback. Fields()
 * takes a snapshot of the widgets, the Build functions make strings from it without touching the
 * window, and Update() sends them one by one. The cart number box drives the rest: each change
 * reloads the cart record, and typing, browsing and dropping all go through that box before
 * details are copied. Sending and browsing can both run events that delete the window, so those
 * paths work on local copies and guarded pointers.
 */
#include "app/tools/ManualEntry.h"

#include "app/tools/CartBrowser.h"
#include "app/tools/KeyCodes.h"
#include "core/FileHelpers.h"
#include "core/LeadingNumber.h"
#include "core/TextHelpers.h"
#include "platform/IniFile.h"
#include "platform/windows/RichTextEdit.h"
#include "playout/CartStore.h"
#include "playout/PlayoutPath.h"
#include "sources/ItemSourceHooks.h"
#include "sources/RichTextBuffer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The profile reader's buffer: a value keeps at most 254 characters.
constexpr int ProfileBufferSize = 255;

// Indexed by the position in the update combo, so the order must match ManualUpdateChoices. Index
// 4, for example, is promoting 'Next' to 'Current' and sends Promote=NEXT.
const char* const UpdateCommands[] = {
    "SET_CURRENT_ITEM ",
    "SET_NEXT_ITEM ",
    "SET_PREVIOUS_ITEM ",
    "SET_COMINGSOON_ITEM ",
    "SET_CURRENT_ITEM Promote=NEXT",
    "SET_CURRENT_ITEM Promote=COMING",
    "SET_NEXT_ITEM Promote=COMING",
};

// Indexed like ManualItemTypes, and the two lists must change together. The wording differs in
// places: index 4 reads "Voice Link" on screen and goes out as VoiceCustom.
const char* const ItemTypeKeys[] = {"Song", "Jingle", "Advert", "Cart", "VoiceCustom"};

// Adds the quotes and nothing more, so the value must already be encoded.
QString Quoted(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The value is encoded before the quotes go on; the other way round, the enclosing quotes would be
// encoded along with it.
QString EncodedKey(const QString& key, const QString& value) {
    return key + Quoted(EncodeControlCodes(value));
}

bool HasContent(const QString& playoutPath) {
    return GetFileLength(PlayoutLocalPath(playoutPath)) > 0;
}

bool LoadNotes(RichTextBuffer& box, const QString& playoutPath, int kind) {
    return box.LoadFile(PlayoutLocalPath(playoutPath), kind);
}

} // namespace

QStringList ManualUpdateChoices() {
    return {QStringLiteral("Update the Current Item"),
            QStringLiteral("Update the Next Item"),
            QStringLiteral("Update the Previous Item"),
            QStringLiteral("Update the 'Coming Soon' Item"),
            QStringLiteral("Promote 'Next' Item to 'Current' Item"),
            QStringLiteral("Promote 'Coming Soon' Item to 'Current' Item"),
            QStringLiteral("Promote 'Coming Soon' Item to 'Next' Item")};
}

QStringList ManualItemTypes() {
    return {QStringLiteral("Song (Voxline)"), QStringLiteral("Jingle"), QStringLiteral("Advert"),
            QStringLiteral("Cart"), QStringLiteral("Voice Link")};
}

// Callers compare the result with 0, and a number of 0 or below names no cart.
qint32 ReadCartNumberBox(const QString& text) {
    return RoundToLong(LeadingNumber(text));
}

QString BuildManualItemMessage(const ManualEntryFields& fields) {
    // Both indexes are clamped to their tables. A combo with nothing selected reports -1, which
    // becomes 0, and an update choice of 9 would become 6, the last command.
    const int choice = qBound(0, fields.UpdateChoice, int(std::size(UpdateCommands)) - 1);
    const int type = qBound(0, fields.ItemType, int(std::size(ItemTypeKeys)) - 1);
    QString message = QLatin1String(UpdateCommands[choice]);
    message += QStringLiteral(" ItemType=") + QLatin1String(ItemTypeKeys[type]);
    // A cart number that rounds to 0 names no cart.
    if (LeadingWholeNumber(fields.CartNumber) > 0)
        message += QStringLiteral(" CartNumber=") + fields.CartNumber.trimmed();
    // Escape-coded like every other value, so that a double quote in a title
    // neither cuts it short nor starts a key of its own.
    if (const QString name = fields.ItemName.trimmed(); !name.isEmpty())
        message += EncodedKey(" ItemName=", name);
    // An empty box is left out without renumbering the others: if just the second is filled, the
    // message carries Artist2Name alone.
    for (int i = 0; i < 3; ++i) {
        const QString artist = fields.Artists[i].trimmed();
        if (!artist.isEmpty())
            message += EncodedKey(QStringLiteral(" Artist%1Name=").arg(i + 1), artist);
    }
    // The plain text decides for all the notes keys. Without it none is sent, even if the box
    // holds formatting; with it the same text goes out under four keys, and the RTF under a fifth.
    const QString notes = fields.NotesText.trimmed();
    if (!notes.isEmpty()) {
        message += EncodedKey(" Notes=", notes);
        message += EncodedKey(" NotesRTF=", fields.NotesRTF.trimmed());
        message += EncodedKey(" WebNotes=", notes);
        message += EncodedKey(" DABNotes=", notes);
        message += EncodedKey(" RDSNotes=", notes);
    }
    return message;
}

// The reference decides whether there is a message at all, so a full name alone sends nothing.
// Once there is a reference, the full name key is written even if it is empty.
std::optional<QString> BuildManualPresenterMessage(const ManualEntryFields& fields) {
    if (fields.PresenterReference.isEmpty())
        return std::nullopt;
    return QStringLiteral("SET_PRESENTER ") + EncodedKey(" Presenter=", fields.PresenterReference) +
           EncodedKey(" Fullname=", fields.PresenterFullname);
}

// Works as the presenter message does: no show reference, no message, whatever the title holds.
std::optional<QString> BuildManualShowMessage(const ManualEntryFields& fields) {
    if (fields.ShowReference.isEmpty())
        return std::nullopt;
    return QStringLiteral("SET_SHOW ") + EncodedKey(" Show=", fields.ShowReference) +
           EncodedKey(" Title=", fields.ShowTitle);
}

QStringList BuildManualEntryMessages(const ManualEntryFields& fields) {
    // The item message is always present and comes first, so the list has one to three entries.
    QStringList messages{BuildManualItemMessage(fields)};
    if (auto presenter = BuildManualPresenterMessage(fields))
        messages.append(*presenter);
    if (auto show = BuildManualShowMessage(fields))
        messages.append(*show);
    return messages;
}

std::optional<CartDetails> CopyCartDetails(CartInfo& info, qint32 n) {
    if (n <= 0)
        return std::nullopt;
    CartDetails details;
    details.ItemName = info.Title1.trimmed();
    // Moves a lone third title up, so Title2 "" and Title3 "Ann" give Artist1 "Ann" and an empty
    // Artist2. This changes the caller's record, but a second call on it gives the same result,
    // because Title2 is then filled.
    if (info.Title2.trimmed().isEmpty()) {
        info.Title2 = info.Title3;
        info.Title3 = QString();
    }
    details.Artist1 = info.Title2.trimmed();
    details.Artist2 = info.Title3.trimmed();

    const QString base = GetCartBaseFileName(n);
    RichTextBuffer box;
    const QString rtf = base + QStringLiteral(".RTF");
    const QString txt = base + QStringLiteral(".TXT");
    bool loaded = false;
    if (HasContent(rtf)) {
        // A file that does not load as RTF is tried again as plain text, and NotesRTF then stays
        // unset. The .TXT file gets its turn only if both attempts fail or the .RTF file has no
        // content.
        if (LoadNotes(box, rtf, RichTextBox::RichTextFile)) {
            loaded = true;
            details.NotesRTF = box.TextRTF();
        } else {
            loaded = LoadNotes(box, rtf, RichTextBox::PlainTextFile);
        }
    }
    if (!loaded && HasContent(txt))
        loaded = LoadNotes(box, txt, RichTextBox::PlainTextFile);
    if (loaded)
        details.NotesText = box.Text();

    const IniFile ini(PlayoutLocalPath(base + QStringLiteral(".INF")));
    const QString webNotes = ini.readString(QStringLiteral("Internet"), QStringLiteral("WebNotes"),
                                            QString(), ProfileBufferSize);
    // The formatted text belongs to the notes being replaced. It has to go, because setNotes
    // prefers RTF and would show the old notes instead of these.
    if (!webNotes.isEmpty()) {
        details.NotesText = DecodeControlCodes(webNotes);
        details.NotesRTF.reset();
    }
    return details;
}

// The window.

frmManualZNT::frmManualZNT(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmManualZNT"));
    setWindowTitle(QStringLiteral("Update ZNT"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAcceptDrops(true);

    tbsUpdate = new QTabWidget(this);
    tbsUpdate->setObjectName(QStringLiteral("tbsUpdate"));
    auto* general = new QWidget;
    auto* show = new QWidget;
    buildGeneralTab(general);
    buildShowTab(show);
    tbsUpdate->addTab(general, QStringLiteral("General"));
    tbsUpdate->addTab(show, QStringLiteral("Show/Presenter"));

    cmdUpdate = new QPushButton(QStringLiteral("&Update!"), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // OK answers Enter. The other buttons give up auto-default, since a push button in a dialog
    // would otherwise become the default on gaining focus.
    cmdOK->setDefault(true);
    cmdUpdate->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmManualZNT::Update);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        // The push may wait on a peer, and the window may be closed (and
        // deleted) meanwhile.
        const QPointer<frmManualZNT> self(this);
        Update();
        if (self)
            close();
    });
    // Goes through close() so that closeEvent runs and clears the sink.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdUpdate);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsUpdate);
    layout->addLayout(buttons);

    for (QWidget* w : {static_cast<QWidget*>(cmdUpdate), static_cast<QWidget*>(cmdOK),
                       static_cast<QWidget*>(cmdCancel)})
        acceptDrops(w);

    comboUpdateItem->setCurrentIndex(0);
    comboItemType->setCurrentIndex(0);
    // The box starts empty and has sent no change signal yet, so the state of the copy button is
    // worked out once by hand.
    cartNumberChanged();
}

frmManualZNT::~frmManualZNT() = default;

// The filter sees events before the widget does. Without it, a text box would take a drop as text
// to insert instead of as a cart.
void frmManualZNT::acceptDrops(QWidget* widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

void frmManualZNT::buildGeneralTab(QWidget* tab) {
    auto* form = new QFormLayout(tab);
    auto addRow = [&](const QString& label, QWidget* field) {
        auto* caption = new QLabel(label);
        caption->setBuddy(field);
        acceptDrops(caption);
        form->addRow(caption, field);
    };

    comboUpdateItem = new QComboBox;
    comboUpdateItem->addItems(ManualUpdateChoices());
    addRow(QStringLiteral("U&pdate Item:"), comboUpdateItem);
    acceptDrops(comboUpdateItem);

    comboItemType = new QComboBox;
    comboItemType->addItems(ManualItemTypes());
    // This row does not use addRow, so neither its caption nor its combo gets the drop filter; the
    // caption is given its buddy by hand.
    form->addRow(new QLabel(QStringLiteral("Item &Type")), comboItemType);
    static_cast<QLabel*>(form->labelForField(comboItemType))->setBuddy(comboItemType);

    txtCartNumber = new QLineEdit;
    cmdBrowse = new QPushButton(QStringLiteral("&Browse"));
    cmdBrowse->setAutoDefault(false);
    auto* cartRow = new QWidget;
    auto* cartLayout = new QHBoxLayout(cartRow);
    cartLayout->setContentsMargins(0, 0, 0, 0);
    cartLayout->addWidget(txtCartNumber);
    cartLayout->addWidget(cmdBrowse);
    addRow(QStringLiteral("&Cart Number:"), cartRow);
    // Moves the buddy from the row's container to the text box, so that the caption's shortcut
    // puts the cursor where the number is typed.
    static_cast<QLabel*>(form->labelForField(cartRow))->setBuddy(txtCartNumber);
    // The handler uses cmdCopyCartDetails, which is created further down, so the text of this box
    // must not be changed before then.
    connect(txtCartNumber, &QLineEdit::textChanged, this, &frmManualZNT::cartNumberChanged);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmManualZNT::Browse);

    txtItemName = new QLineEdit;
    addRow(QStringLiteral("&Item Name:"), txtItemName);
    for (int i = 0; i < 3; ++i) {
        txtArtist[i] = new QLineEdit;
        addRow(QStringLiteral("Artist &%1:").arg(i + 1), txtArtist[i]);
    }
    rtxtNotes = new RichTextEdit;
    // Tab would otherwise insert a tab character and hold the keyboard focus in the notes.
    rtxtNotes->setTabChangesFocus(true);
    addRow(QStringLiteral("&Notes:"), rtxtNotes);

    cmdCopyCartDetails = new QPushButton(QStringLiteral("Cop&y Details:"));
    cmdCopyCartDetails->setAutoDefault(false);
    cmdCopyCartDetails->setToolTip(
        QStringLiteral("Click this button to copy the details into the boxes above."));
    form->addRow(cmdCopyCartDetails);
    connect(cmdCopyCartDetails, &QPushButton::clicked, this, &frmManualZNT::CopyDetails);

    // Drops on the notes arrive at the viewport, the inner widget that shows the text, so the
    // filter goes there.
    for (QWidget* w :
         {static_cast<QWidget*>(txtCartNumber), static_cast<QWidget*>(cmdBrowse),
          static_cast<QWidget*>(txtItemName), static_cast<QWidget*>(txtArtist[0]),
          static_cast<QWidget*>(txtArtist[1]), static_cast<QWidget*>(txtArtist[2]),
          static_cast<QWidget*>(rtxtNotes->viewport()), static_cast<QWidget*>(cmdCopyCartDetails)})
        acceptDrops(w);
    // Focus events reach the edit itself and not its viewport, so it needs the filter as well for
    // the switching of the default button.
    rtxtNotes->installEventFilter(this);
}

void frmManualZNT::buildShowTab(QWidget* tab) {
    auto* form = new QFormLayout(tab);
    // The box is taken as a reference to the member pointer, which is how the member gets set. The
    // filter selects the text on focus, and since a QLineEdit accepts drops by itself, drops on
    // these boxes are also read as carts.
    auto addRow = [&](const QString& label, QLineEdit*& box) {
        box = new QLineEdit;
        auto* caption = new QLabel(label);
        caption->setBuddy(box);
        form->addRow(caption, box);
        box->installEventFilter(this);
    };
    addRow(QStringLiteral("&Show Reference:"), txtShowReference);
    addRow(QStringLiteral("S&how Title:"), txtShowTitle);
    addRow(QStringLiteral("&Presenter Reference:"), txtPresenterReference);
    addRow(QStringLiteral("P&resenter Fullname:"), txtPresenterFullname);
}

ManualEntryFields frmManualZNT::Fields() const {
    ManualEntryFields fields;
    fields.UpdateChoice = comboUpdateItem->currentIndex();
    fields.ItemType = comboItemType->currentIndex();
    fields.CartNumber = txtCartNumber->text();
    fields.ItemName = txtItemName->text();
    for (int i = 0; i < 3; ++i)
        fields.Artists[i] = txtArtist[i]->text();
    fields.NotesText = rtxtNotes->toPlainText();
    fields.NotesRTF = rtxtNotes->TextRTF();
    // The box writes RTF in its own form, which can differ from what was loaded. If its output
    // still equals the output noted right after loading, the notes were not edited, and the loaded
    // RTF is sent unchanged. After an edit the box's own RTF is used.
    if (!m_loadedNotesRTF.isEmpty() && fields.NotesRTF == m_loadedNotesWritten)
        fields.NotesRTF = m_loadedNotesRTF;
    fields.ShowReference = txtShowReference->text();
    fields.ShowTitle = txtShowTitle->text();
    fields.PresenterReference = txtPresenterReference->text();
    fields.PresenterFullname = txtPresenterFullname->text();
    return fields;
}

void frmManualZNT::SetShowPresenter(const QString& showReference, const QString& showTitle,
                                    const QString& presenterReference,
                                    const QString& presenterFullname) {
    txtShowReference->setText(showReference);
    txtShowTitle->setText(showTitle);
    txtPresenterReference->setText(presenterReference);
    txtPresenterFullname->setText(presenterFullname);
}

void frmManualZNT::Update() {
    // The whole set is built before the first send, so typing that happens while a push waits
    // cannot mix into the later messages.
    const QStringList messages = BuildManualEntryMessages(Fields());
    // Each message may push the outputs, and this window may close while a
    // push waits: the press's messages still go out, through a sink of their
    // own, and nothing of the window is touched meanwhile.
    const ManualEntrySink send = UpdateForm;
    if (!send)
        return;
    for (const QString& message : messages) {
        // A vanished target is ignored; the next message is tried.
        send(message);
    }
}

bool frmManualZNT::CopyEnabled() const {
    return m_copyEnabled;
}

void frmManualZNT::cartNumberChanged() {
    // Runs on each change, so typing 123 looks up 1, 12 and 123 in turn. A result of 0 means that
    // the cart was found. The record filled here is the one CopyDetails later uses.
    m_copyEnabled = GetCartInfo(mCartInfo, ReadCartNumberBox(txtCartNumber->text())) == 0;
    cmdCopyCartDetails->setEnabled(m_copyEnabled);
}

void frmManualZNT::setNotes(const QString& text, const QString& rtf) {
    // Empty RTF means plain notes, and storing it as empty also switches off the substitution in
    // Fields().
    if (rtf.isEmpty())
        rtxtNotes->setPlainText(text);
    else
        rtxtNotes->SetTextRTF(rtf);
    m_loadedNotesRTF = rtf;
    // Must be read back after the box has been filled, since Fields() compares against exactly
    // this output to detect edits.
    m_loadedNotesWritten = rtxtNotes->TextRTF();
}

void frmManualZNT::CopyDetails() {
    if (ReadCartNumberBox(txtCartNumber->text()) <= 0)
        return;
    // Relies on mCartInfo having been loaded for the number in the box, which cartNumberChanged
    // does whenever the text changes.
    const auto details = CopyCartDetails(mCartInfo, ReadCartNumberBox(txtCartNumber->text()));
    if (!details)
        return;
    txtItemName->setText(details->ItemName);
    txtArtist[0]->setText(details->Artist1);
    // A cart supplies two artists at most, so the third box keeps what it holds.
    txtArtist[1]->setText(details->Artist2);
    // Unset notes leave the box as it is, whereas notes that are set but empty clear it.
    if (details->NotesText)
        setNotes(*details->NotesText, details->NotesRTF.value_or(QString()));
}

void frmManualZNT::Browse() {
    auto* browser = new frmCartBrowser;
    // The browser must outlive its closing, because Tag is read afterwards. This method therefore
    // deletes it on its own.
    browser->setAttribute(Qt::WA_DeleteOnClose, false);
    browser->setWindowTitle(QStringLiteral("Select the Cart for ZNT.."));
    // Tag carries the current number in and is read again as the choice once the wait is over.
    browser->Tag = QString::number(ReadCartNumberBox(txtCartNumber->text()));
    // Either window may be deleted while the wait runs its events: this one
    // when the user closes it, which also ends the wait.
    QPointer<frmManualZNT> self(this);
    QPointer<frmCartBrowser> guard(browser);
    QEventLoop wait;
    // Connected before show() so that a browser that hides at once is not missed.
    connect(browser, &frmCartBrowser::hidden, &wait, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    browser->show();
    // If the browser is already hidden again, its signal has been and gone. Quitting a loop that
    // is not running has no effect, so exec() would then wait for a signal that has already
    // passed.
    if (browser->isVisible())
        wait.exec();
    if (!self) {
        // No window is left to take a cart; the browser goes with it.
        delete guard.data();
        return;
    }
    if (!guard)
        return;
    // A tag that gives 0 or less leaves the box alone.
    const double chosen = LeadingNumber(browser->Tag);
    if (chosen > 0)
        txtCartNumber->setText(QString::number(RoundToLong(chosen)));
    delete browser;
}

void frmManualZNT::DropFrom(const QString& sourceName, const QString& tag) {
    // A cart panel without a number (no playable audio) counts as no cart.
    const qint32 cart = sourceName.compare(QLatin1String("pnlCart"), Qt::CaseInsensitive) == 0
                            ? ReadCartNumberBox(tag)
                            : 0;
    // Setting the text runs cartNumberChanged at once, so the record is loaded before CopyDetails
    // reads it. If the box already shows this number no signal is sent, and the record from before
    // still fits. For a source other than a cart panel the box shows 0 and CopyDetails returns
    // without copying.
    txtCartNumber->setText(QString::number(cart));
    CopyDetails();
}

bool frmManualZNT::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        // Returning true keeps the event from the widget, which would otherwise handle the drag in
        // its own way.
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QString name, tag;
        ReadControlDragData(drop->mimeData(), name, tag);
        DropFrom(name, tag);
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::FocusIn:
        if (watched == rtxtNotes) {
            // While the notes have the focus, Enter belongs to the text and not to the OK button;
            // the default comes back when they lose it.
            cmdOK->setDefault(false);
        } else if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            // Deferred until the current events are done, because the mouse press that gives the
            // focus would otherwise clear the selection again. With the box as context, the call
            // is dropped if the box is deleted first.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        }
        break;
    case QEvent::FocusOut:
        if (watched == rtxtNotes)
            cmdOK->setDefault(true);
        break;
    default:
        break;
    }
    // Focus events are only observed here, so they go on to the widget as usual.
    return QDialog::eventFilter(watched, event);
}

void frmManualZNT::keyPressEvent(QKeyEvent* event) {
    qint32 keyCode = KeyCodeOf(event->key());
    const qint32 shift = ShiftBitsOf(event->modifiers());
    // The filter may return a different code. The tab test below uses that result, while the base
    // class gets the event as it came.
    keyCode = FilterKeyCode(keyCode, shift, 0);
    // Bit 2 is Ctrl. Ctrl+Shift+Tab arrives as Backtab, which also maps to 9, and its bits 3 & 2
    // are not zero, so it switches too. With two tabs, both directions lead to the same one.
    if (keyCode == KeyCodeTab && (shift & 2)) {
        tbsUpdate->setCurrentIndex(tbsUpdate->currentIndex() == 1 ? 0 : 1);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmManualZNT::closeEvent(QCloseEvent* event) {
    // An Update() started after this finds no sink and sends nothing, while one already under way
    // goes on with its own copy.
    UpdateForm = nullptr;
    QDialog::closeEvent(event);
}

void frmManualZNT::dragEnterEvent(QDragEnterEvent* event) {
    // Serves the parts of the window that take no drops themselves, such as the item type row; Qt
    // passes their drags up to the window.
    event->acceptProposedAction();
}

void frmManualZNT::dropEvent(QDropEvent* event) {
    // Reads the drop just as the event filter does, so it makes no difference where in the window
    // a cart lands.
    QString name, tag;
    ReadControlDragData(event->mimeData(), name, tag);
    DropFrom(name, tag);
    event->acceptProposedAction();
}

frmManualZNT* ShowManualEntry(QWidget* owner, ManualEntrySink send, const QString& showReference,
                              const QString& showTitle, const QString& presenterReference,
                              const QString& presenterFullname) {
    auto* window = new frmManualZNT(owner);
    // The window deletes itself once closed, so a caller that keeps the returned pointer should
    // hold it in a QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetShowPresenter(showReference, showTitle, presenterReference, presenterFullname);
    // The sink is in place before the window can be used, and show() returns at once without
    // waiting for the user.
    window->UpdateForm = std::move(send);
    window->show();
    return window;
}
