#pragma once

#include "platform/Prompter.h"

class QWidget;

// The prompter of the GUI programs: real message boxes and input boxes.
// A box without a caption of its own carries the program's title. The
// default button (Enter) is the one the caller names, else the set's first
// button (Ok, Yes, Retry or Abort).
class QtPrompter final : public Prompter {
public:
    // programTitle: the title of boxes without a caption of their own (the
    // application's name when empty).
    explicit QtPrompter(QString programTitle = QString());

    PromptAnswer message(const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption,
                         std::optional<PromptAnswer> defaultButton = std::nullopt) override;
    std::optional<QString> input(const QString& prompt, const QString& caption,
                                 const QString& defaultText) override;

private:
    QString captionOrTitle(const QString& caption) const;
    // The window the box is shown over: the active window, if any.
    static QWidget* owner();

    QString m_programTitle;
};
