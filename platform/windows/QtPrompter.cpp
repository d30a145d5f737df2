#include "platform/windows/QtPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <climits>

namespace {

QMessageBox::Icon ToIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons;
    // The answer of a box closed without a button: Cancel where the set has
    // one, No for Yes/No, else the first button.
    QMessageBox::StandardButton dismissed;
};

ButtonSet ToButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return {{QMessageBox::Ok}, QMessageBox::Ok};
    case PromptButtons::OkCancel:
        return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case PromptButtons::YesNo:
        return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::No};
    case PromptButtons::YesNoCancel:
        return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case PromptButtons::RetryCancel:
        return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    case PromptButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort};
    }
    return {{QMessageBox::Ok}, QMessageBox::Ok};
}

QMessageBox::StandardButton ToButton(PromptAnswer answer) {
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    case PromptAnswer::Retry:
        return QMessageBox::Retry;
    case PromptAnswer::Abort:
        return QMessageBox::Abort;
    case PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

PromptAnswer ToAnswer(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    case QMessageBox::Ignore:
        return PromptAnswer::Ignore;
    default:
        return PromptAnswer::Cancel;
    }
}

// A progress dialog without a Cancel button. As the shell's, it comes up
// only for an operation that takes a while (a short copy shows nothing) and
// stays, whatever its value, until the object goes.
class DialogProgressWindow final : public ProgressWindow {
public:
    DialogProgressWindow(const QString& title, QWidget* owner)
        : m_dialog(new QProgressDialog(owner)) {
        m_dialog->setWindowTitle(title);
        // The title also as the label, and room for it: the window system
        // shortens a title wider than the bar.
        m_dialog->setLabelText(title);
        m_dialog->setMinimumWidth(kMinimumWidth);
        // Nothing stops the operation: no Cancel, no close box.
        m_dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setMinimumDuration(kShowAfterMs);
        m_dialog->setValue(0);
    }
    ~DialogProgressWindow() override { delete m_dialog.data(); }
    DialogProgressWindow(const DialogProgressWindow&) = delete;
    DialogProgressWindow& operator=(const DialogProgressWindow&) = delete;

    void setProgress(qint64 done, qint64 total) override {
        if (!m_dialog)
            return;
        // The bar counts in ints: large totals are scaled to thousandths.
        const bool scaled = total > INT_MAX;
        m_dialog->setRange(0, scaled ? 1000 : int(qMax<qint64>(total, 0)));
        m_dialog->setValue(scaled ? int(done * 1000 / total) : int(qBound<qint64>(0, done, total)));
    }

private:
    static constexpr int kShowAfterMs = 1000;
    static constexpr int kMinimumWidth = 360;
    // Gone early when its owner window closes.
    QPointer<QProgressDialog> m_dialog;
};

} // namespace

QtPrompter::QtPrompter(QString programTitle) : m_programTitle(std::move(programTitle)) {}

QtPrompter::~QtPrompter() {
    const QList<const QObject*> open = m_noticeBoxes.values();
    m_noticeBoxes.clear();
    for (const QObject* box : open)
        delete box;
}

QString QtPrompter::captionOrTitle(const QString& caption) const {
    if (!caption.isEmpty())
        return caption;
    return m_programTitle.isEmpty() ? QCoreApplication::applicationName() : m_programTitle;
}

QWidget* QtPrompter::owner() {
    return QApplication::activeWindow();
}

PromptAnswer QtPrompter::message(const QString& text, PromptIcon icon, PromptButtons buttons,
                                 const QString& caption,
                                 std::optional<PromptAnswer> defaultButton) {
    const ButtonSet set = ToButtons(buttons);
    QMessageBox box(ToIcon(icon), captionOrTitle(caption), text, QMessageBox::NoButton, owner());
    for (QMessageBox::StandardButton button : set.buttons)
        box.addButton(button);
    box.setDefaultButton(ToButton(defaultButtonOf(buttons, defaultButton)));
    // Escape answers Cancel where the set has it; a single button is its own
    // escape; otherwise QMessageBox takes the rejecting button (No, Abort).
    if (!set.buttons.contains(QMessageBox::Cancel) && set.buttons.size() == 1)
        box.setEscapeButton(set.dismissed);
    const int pressed = box.exec();
    if (box.clickedButton() == nullptr)
        return ToAnswer(set.dismissed);
    return ToAnswer(pressed);
}

std::optional<QString> QtPrompter::input(const QString& prompt, const QString& caption,
                                         const QString& defaultText) {
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), captionOrTitle(caption), prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::unique_ptr<ProgressWindow> QtPrompter::progress(const QString& title) {
    return std::make_unique<DialogProgressWindow>(captionOrTitle(title), owner());
}

void QtPrompter::showNotice(const QString& text, PromptIcon icon, const QString& caption,
                            const QString& key) {
    // Shown over no window, so that it outlives the one that is active now.
    auto* box =
        new QMessageBox(ToIcon(icon), captionOrTitle(caption), text, QMessageBox::Ok, nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setEscapeButton(QMessageBox::Ok);
    m_noticeBoxes.insert(key, box);
    // Ended by its reader, or gone with the prompter; a box that goes after
    // another took its key frees nothing.
    const auto ended = [this, key, box] {
        if (m_noticeBoxes.value(key) != box)
            return;
        m_noticeBoxes.remove(key);
        noticeClosed(key);
    };
    QObject::connect(box, &QDialog::finished, &m_noticeEnds, ended);
    QObject::connect(box, &QObject::destroyed, &m_noticeEnds, ended);
    // Shown by the event loop: the caller goes on at once.
    box->open();
}
