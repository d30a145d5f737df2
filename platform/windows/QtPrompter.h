#pragma once

#include "platform/Prompter.h"

class QWidget;

// The prompter of the GUI programs: real message boxes and input boxes.
// A box without a caption of its own carries the program's title (the
// application's display name). Yes/No questions have No as their default
// button; every other set defaults to its first button.
class QtPrompter final : public Prompter {
public:
    PromptAnswer message(const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption) override;
    std::optional<QString> input(const QString& prompt, const QString& caption,
                                 const QString& defaultText) override;

private:
    static QString captionOrTitle(const QString& caption);
    // The window the box is shown over: the active window, if any.
    static QWidget* owner();
};
