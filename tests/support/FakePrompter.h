#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A prompter for tests: answers come from queues the test fills, and every
// message box (with its default button) and input box shown is recorded.
// With an empty queue a message box answers with the first button and an
// input box is cancelled, as the silent prompter does. A notice shown stays
// open until the test ends it (endNotice), as a box does until someone reads
// it. Install it with
// ScopedPrompter.
class FakePrompter : public Prompter {
public:
    struct Message {
        QString text;
        PromptIcon icon = PromptIcon::None;
        PromptButtons buttons = PromptButtons::Ok;
        QString caption;
        // The button the box would have as its default (Enter): the one the
        // caller named when the set holds it, else the set's first button.
        PromptAnswer defaultButton = PromptAnswer::Ok;
    };
    struct Input {
        QString prompt;
        QString caption;
        QString defaultText;
    };
    struct Notice {
        QString text;
        PromptIcon icon = PromptIcon::None;
        QString caption;
        QString key;
    };

    void queueAnswer(PromptAnswer answer) { answers.enqueue(answer); }
    // nullopt stands for the user cancelling the input box.
    void queueInput(std::optional<QString> text) { inputs.enqueue(std::move(text)); }

    PromptAnswer message(const QString& text, PromptIcon icon, PromptButtons buttons,
                         const QString& caption,
                         std::optional<PromptAnswer> defaultButton = std::nullopt) override {
        messages.append({text, icon, buttons, caption, defaultButtonOf(buttons, defaultButton)});
        if (whileShown)
            whileShown(messages.constLast());
        return answers.isEmpty() ? firstButton(buttons) : answers.dequeue();
    }

    std::optional<QString> input(const QString& prompt, const QString& caption,
                                 const QString& defaultText) override {
        asked.append({prompt, caption, defaultText});
        if (whileAsked)
            whileAsked(asked.constLast());
        return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
    }

    // A progress window: its title and the steps shown, in order; open
    // until the caller lets it go.
    struct Progress {
        QString title;
        QList<QPair<qint64, qint64>> steps; // done, total
        bool open = true;
    };
    std::unique_ptr<ProgressWindow> progress(const QString& title) override {
        progresses.append({title, {}, true});
        return std::make_unique<RecordedProgress>(*this, progresses.size() - 1);
    }

    // Ends the notice open under `key`, as its OK does.
    void endNotice(const QString& key) { noticeClosed(key); }
    // The texts of the notices shown, in order.
    QStringList noticeTexts() const {
        QStringList result;
        for (const Notice& shown : notices)
            result.append(shown.text);
        return result;
    }

    // The texts of the message boxes shown, in order.
    QStringList texts() const {
        QStringList result;
        for (const Message& shown : messages)
            result.append(shown.text);
        return result;
    }
    const Message& lastMessage() const { return messages.constLast(); }
    void clear() {
        messages.clear();
        notices.clear();
        asked.clear();
        answers.clear();
        inputs.clear();
        progresses.clear();
    }

    // Runs while a message box is up, as the event loop runs under a modal
    // box: what else may happen before the user answers.
    std::function<void(const Message&)> whileShown;
    // The same for an input box.
    std::function<void(const Input&)> whileAsked;

    QQueue<PromptAnswer> answers;
    QQueue<std::optional<QString>> inputs;
    QList<Message> messages;
    QList<Input> asked;
    QList<Notice> notices;
    QList<Progress> progresses;

protected:
    void showNotice(const QString& text, PromptIcon icon, const QString& caption,
                    const QString& key) override {
        notices.append({text, icon, caption, key});
    }

private:
    class RecordedProgress final : public ProgressWindow {
    public:
        RecordedProgress(FakePrompter& prompter, qsizetype index)
            : m_prompter(prompter), m_index(index) {}
        ~RecordedProgress() override {
            if (m_index < m_prompter.progresses.size())
                m_prompter.progresses[m_index].open = false;
        }
        void setProgress(qint64 done, qint64 total) override {
            if (m_index < m_prompter.progresses.size())
                m_prompter.progresses[m_index].steps.append({done, total});
        }

    private:
        FakePrompter& m_prompter;
        qsizetype m_index;
    };
};
