#pragma once

#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The windows of a running znt, worked as a user would through the
// test-only driver that the program loads (tests/e2e/driver/GuiDriver.cpp:
// the commands and what <window> means are described there).
namespace e2e {

// What a user does to a service's outputs while an output has work in
// flight: the service settings' OK with nothing changed (the service
// reloads), the output's properties OK (Edit), or the delete of the output
// of its kind before it (which restarts it under the number it moves to).
enum class OutputChange { SettingsOk, EditOk, DeleteBefore };

class Gui {
public:
    // `socketPath`: where the driver listens (an absolute path).
    explicit Gui(QString socketPath) : m_socketPath(std::move(socketPath)) {}

    // What makes a program started with this environment load the driver.
    void AddTo(QProcessEnvironment& environment) const;
    // Connects to the driver (retrying while the program starts).
    bool Connect();

    // One command; its reply ("" when none came within the bound).
    QString Do(const QStringList& words);
    // True when the command's reply is "ok"; otherwise Error() has the reply.
    bool Ok(const QStringList& words);
    QString Error() const { return m_error; }

    // Answers the message box that is up, or comes up within `limitMs`, with
    // `button`; the box's text, "" when none came (Error() says why).
    QString Answer(const QString& button, int limitMs = 10000);
    // Waits up to `limitMs` until a message box whose text starts with
    // `text` is up (it stays up); false with Error() otherwise.
    bool BoxWithin(const QString& text, int limitMs = 10000);
    // Whether a visible window has that title.
    bool HasWindow(const QString& title);

    // Runs the command again until the driver takes it (a window that is
    // still coming up), for at most `limitMs`; false with Error() otherwise.
    bool OkWithin(const QStringList& words, int limitMs);
    // Waits up to `limitMs` until no visible window has that title; false
    // with Error() otherwise.
    bool GoneWithin(const QString& title, int limitMs);

    // Works a change on output 1 of a kind in service `service`, in two
    // steps so that a test can time the second: Begin opens the dialog or
    // the delete question and waits until it is up; Confirm gives OK (or
    // Yes) and waits until it has gone. The kind is named by its word in
    // the outputs grid and the word its properties dialog's title begins
    // with (`dialogWord`, when it differs). False with Error() otherwise.
    bool BeginChange(const QString& service, OutputChange change, const QString& gridWord,
                     const QString& dialogWord = QString());
    bool ConfirmChange(OutputChange change, const QString& gridWord,
                       const QString& dialogWord = QString());
    bool Change(const QString& service, OutputChange change, const QString& gridWord,
                const QString& dialogWord = QString()) {
        return BeginChange(service, change, gridWord, dialogWord) &&
               ConfirmChange(change, gridWord, dialogWord);
    }

private:
    QString m_socketPath;
    QLocalSocket m_socket;
    QString m_error;
};

} // namespace e2e
