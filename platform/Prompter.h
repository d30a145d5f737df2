#pragma once

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// Message boxes, input boxes and progress windows, kept behind an interface
// so that engine code never includes widgets. The GUI programs install a Qt
// implementation; tests install a fake that queues answers and records what
// was shown.
enum class PromptIcon { None, Information, Exclamation, Critical, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// A window that shows how far a long operation has come, under its title
// and without file names; it goes when the object goes.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // `done` of `total` steps are done.
    virtual void setProgress(qint64 done, qint64 total) = 0;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a message box and returns the button pressed. defaultButton names
    // the button that Enter presses; without one, or when the set has no
    // such button, it is the set's first button (Ok, Yes, Retry or Abort).
    virtual PromptAnswer message(const QString& text, PromptIcon icon,
                                 PromptButtons buttons = PromptButtons::Ok,
                                 const QString& caption = QString(),
                                 std::optional<PromptAnswer> defaultButton = std::nullopt) = 0;
    // Asks for one line of text; nullopt when the user cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& caption,
                                         const QString& defaultText) = 0;
    // Opens a progress window with the title for an operation the caller
    // runs meanwhile. Without a GUI it shows nothing.
    virtual std::unique_ptr<ProgressWindow> progress(const QString& title);

    // Shows a message box with an OK button and returns at once: the box of
    // a send, which goes on as after OK while the box waits for its reader.
    // `key` names whose box it is and why (see NoticeKey): while a notice
    // shown under a key is open, another one with that key shows nothing,
    // so an unattended station gets one box, not one per item. Once the
    // program's close has begun (WaitsCancelled), no notice shows.
    void notify(const QString& text, PromptIcon icon, const QString& caption, const QString& key);
    // Whether a notice shown under `key` is still open.
    bool noticeOpen(const QString& key) const { return m_openNotices.contains(key); }

    // The program-wide prompter. Without a GUI it is a silent one that writes
    // each message to standard error and answers with the first button.
    static Prompter& current();
    // Replaces the program-wide prompter; nullptr restores the silent one.
    // The caller keeps ownership.
    static void setCurrent(Prompter* prompter);

    // The first button of a set.
    static PromptAnswer firstButton(PromptButtons buttons);
    // Whether the set holds the button.
    static bool hasButton(PromptButtons buttons, PromptAnswer button);
    // The default button of a box: the requested one when the set holds it,
    // else the set's first button.
    static PromptAnswer defaultButtonOf(PromptButtons buttons,
                                        std::optional<PromptAnswer> requested);

protected:
    // Shows one notice without waiting for it. The implementation calls
    // noticeClosed(key) once its box has gone (at once when it shows
    // nothing that stays).
    virtual void showNotice(const QString& text, PromptIcon icon, const QString& caption,
                            const QString& key) = 0;
    void noticeClosed(const QString& key) { m_openNotices.remove(key); }

private:
    QSet<QString> m_openNotices;
};

// The key of the notices that `owner` (an output, say) shows for one cause.
QString NoticeKey(const void* owner, const char* cause);

// The prompter of programs without a GUI: writes each message (and each input
// prompt) to standard error and answers with the first button of the set
// (Ok, Yes, Retry or Abort), whichever button is the default; input is
// always cancelled.
class SilentPrompter final : public Prompter {
public:
    PromptAnswer message(const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption,
                         std::optional<PromptAnswer> defaultButton = std::nullopt) override;
    std::optional<QString> input(const QString& prompt, const QString& caption,
                                 const QString& defaultText) override;

protected:
    // Writes the notice to standard error; nothing stays open.
    void showNotice(const QString& text, PromptIcon icon, const QString& caption,
                    const QString& key) override;
};

// Installs a prompter for the lifetime of the guard (tests).
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& prompter) { Prompter::setCurrent(&prompter); }
    ~ScopedPrompter() { Prompter::setCurrent(nullptr); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;
};
