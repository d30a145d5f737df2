/*
 * Keeps the program-wide prompter and the rules its implementations share, and supplies the
 * fallback used without a GUI. Callers reach the active object through current(), which turns to
 * the silent one while none is installed. A notice passes through notify(), which records its key
 * and hands it to the virtual showNotice(). The key stays recorded until the implementation calls
 * noticeClosed(), and until then further notices under it are dropped.
 */
#include "platform/Prompter.h"

#include "platform/Wait.h"

#include <cstdio>

namespace {

// Not owned: whoever installs a prompter must clear or replace this pointer before destroying it,
// since current() dereferences whatever is set here.
Prompter* g_current = nullptr;

SilentPrompter& silentPrompter() {
    static SilentPrompter prompter;
    return prompter;
}

void writeToStandardError(const QString& caption, const QString& text) {
    const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The progress window of programs without a GUI: shows nothing.
class NoProgressWindow final : public ProgressWindow {
public:
    void setProgress(qint64, qint64) override {}
};

} // namespace

std::unique_ptr<ProgressWindow> Prompter::progress(const QString&) {
    return std::make_unique<NoProgressWindow>();
}

Prompter& Prompter::current() {
    return g_current ? *g_current : silentPrompter();
}

void Prompter::setCurrent(Prompter* prompter) {
    g_current = prompter;
}

void Prompter::notify(const QString& text, PromptIcon icon, const QString& caption,
                      const QString& key) {
    // Once the program is closing nobody is there to read a box, and none
    // may keep the close from ending; while one of the key is open, it says
    // it all.
    if (WaitsCancelled() || m_openNotices.contains(key))
        return;
    // Recorded before the box is shown, because an implementation may call noticeClosed() from
    // inside showNotice(), as the silent one does. Inserted afterwards, the key would remain and
    // block later notices under it.
    m_openNotices.insert(key);
    showNotice(text, icon, caption, key);
}

QString NoticeKey(const void* owner, const char* cause) {
    // The owner's address in hexadecimal, then the cause: an owner at 0x1f40 with the cause "late"
    // gives "1f40 late". Owners at different addresses get different keys, so each can show its
    // own notice.
    return QStringLiteral("%1 %2").arg(quintptr(owner), 0, 16).arg(QLatin1String(cause));
}

PromptAnswer Prompter::firstButton(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    case PromptButtons::RetryCancel:
        return PromptAnswer::Retry;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // when a new set is not handled above.
    return PromptAnswer::Ok;
}

bool Prompter::hasButton(PromptButtons buttons, PromptAnswer button) {
    switch (buttons) {
    case PromptButtons::Ok:
        return button == PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return button == PromptAnswer::Ok || button == PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return button == PromptAnswer::Yes || button == PromptAnswer::No;
    case PromptButtons::YesNoCancel:
        return button == PromptAnswer::Yes || button == PromptAnswer::No ||
               button == PromptAnswer::Cancel;
    case PromptButtons::RetryCancel:
        return button == PromptAnswer::Retry || button == PromptAnswer::Cancel;
    case PromptButtons::AbortRetryIgnore:
        return button == PromptAnswer::Abort || button == PromptAnswer::Retry ||
               button == PromptAnswer::Ignore;
    }
    return false;
}

PromptAnswer Prompter::defaultButtonOf(PromptButtons buttons,
                                       std::optional<PromptAnswer> requested) {
    // The optional is read only after the test that it holds a button. A request for Cancel on
    // YesNo gives Yes.
    return requested && hasButton(buttons, *requested) ? *requested : firstButton(buttons);
}

PromptAnswer SilentPrompter::message(const QString& text, PromptIcon /*icon*/,
                                     PromptButtons buttons, const QString& caption,
                                     std::optional<PromptAnswer> /*defaultButton*/) {
    writeToStandardError(caption, text);
    return firstButton(buttons);
}

std::optional<QString> SilentPrompter::input(const QString& prompt, const QString& caption,
                                             const QString& /*defaultText*/) {
    writeToStandardError(caption, prompt);
    return std::nullopt;
}

void SilentPrompter::showNotice(const QString& text, PromptIcon /*icon*/, const QString& caption,
                                const QString& key) {
    writeToStandardError(caption, text);
    // Takes out the key that notify() has just recorded, so the next notice under it is written as
    // well.
    noticeClosed(key);
}
