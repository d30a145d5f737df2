#pragma once

#include "platform/Prompter.h"

#include <QHash>
#include <QObject>

class QWidget;

// The prompter of the GUI programs: real message boxes and input boxes.
// A box without a caption of its own carries the program's title. The
// default button (Enter) is the one the caller names, else the set's first
// button (Ok, Yes, Retry or Abort). A notice is a box of its own that the
// event loop shows (never a nested loop); it goes with its OK, its close box
// or Escape. No window owns a notice: the window that was active when it was
// raised may close meanwhile (the manual-entry window's OK closes it as its
// push starts), and the notice stays until it is read.
class QtPrompter final : public Prompter {
public:
    // programTitle: the title of boxes without a caption of their own (the
    // application's name when empty).
    explicit QtPrompter(QString programTitle = QString());
    // Notices still open go with the prompter (the program's end).
    ~QtPrompter() override;
    QtPrompter(const QtPrompter&) = delete;
    QtPrompter& operator=(const QtPrompter&) = delete;

    PromptAnswer message(const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption,
                         std::optional<PromptAnswer> defaultButton = std::nullopt) override;
    std::optional<QString> input(const QString& prompt, const QString& caption,
                                 const QString& defaultText) override;
    // A progress dialog with the title and a bar over the active window,
    // shown once the operation has taken a while; not modal, so that it
    // never runs the event loop itself.
    std::unique_ptr<ProgressWindow> progress(const QString& title) override;

protected:
    void showNotice(const QString& text, PromptIcon icon, const QString& caption,
                    const QString& key) override;

private:
    QString captionOrTitle(const QString& caption) const;
    // The window a box or input box is shown over: the active window, if
    // any.
    static QWidget* owner();

    QString m_programTitle;
    // The open notice of each key.
    QHash<QString, const QObject*> m_noticeBoxes;
    // The receiver of the notices' ends: a box that outlives the prompter
    // tells nobody.
    QObject m_noticeEnds;
};
