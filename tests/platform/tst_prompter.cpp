/*
 * Checks the ways a prompt is answered without a person. SilentPrompter writes the text to
 * standard error and takes the first button, while FakePrompter answers from queues and records
 * what it was asked. Code under test reaches either through Prompter::current(), which
 * ScopedPrompter redirects for the length of a scope. Notices carry a key made from an owner and a
 * cause, which decides whether a second one is shown while the first is open.
 */
#include "FakePrompter.h"
#include "platform/Prompter.h"
#include "platform/Wait.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Captures what is written to standard error while it lives.
class StderrCapture {
public:
    // Works on the file descriptor, so it catches text however it is written. The flush comes
    // first, or text buffered earlier would end up in the capture.
    StderrCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture, as standard error must be flushed and put back before the file is
    // complete. A second call returns the same text again.
    QString text() {
        restore();
        // The duplicated descriptor shares its position with m_file, so after the writes that
        // position is at the end of the text.
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    // Runs from text() and again from the destructor; the check makes the second run do nothing.
    // The flush has to come before the switch, so that buffered text still reaches the file.
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // Copy of the real standard error, or -1 when there is nothing to put back.
    int m_saved = -1;
};

} // namespace

class TestPrompter : public QObject {
    Q_OBJECT
private slots:
    void silentAnswersFirstButton_data();
    void silentAnswersFirstButton();
    void silentWritesMessageToStandardError();
    void silentInputIsCancelled();
    void setCurrentReplacesAndNullRestores();
    void fakeAnswersFromQueueAndRecords();
    void fakeWithEmptyQueuesActsSilently();
    void defaultButtonOf_data();
    void defaultButtonOf();
    void fakeRecordsTheDefaultButton();
    void silentAnswersFirstButtonWhateverTheDefault();
    void noticeShowsOnceForEachKeyWhileOpen();
    void noNoticeOnceTheCloseHasBegun();
    void silentWritesEveryNotice();
};

void TestPrompter::silentAnswersFirstButton_data() {
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<PromptAnswer>("answer");
    QTest::newRow("Ok") << PromptButtons::Ok << PromptAnswer::Ok;
    QTest::newRow("OkCancel") << PromptButtons::OkCancel << PromptAnswer::Ok;
    QTest::newRow("YesNo") << PromptButtons::YesNo << PromptAnswer::Yes;
    QTest::newRow("YesNoCancel") << PromptButtons::YesNoCancel << PromptAnswer::Yes;
    QTest::newRow("RetryCancel") << PromptButtons::RetryCancel << PromptAnswer::Retry;
    QTest::newRow("AbortRetryIgnore") << PromptButtons::AbortRetryIgnore << PromptAnswer::Abort;
}

void TestPrompter::silentAnswersFirstButton() {
    QFETCH(PromptButtons, buttons);
    QFETCH(PromptAnswer, answer);
    // Keeps the prompter's text out of the test's own output.
    StderrCapture capture;
    // Goes through current() with nothing installed, so it also shows that the silent answers are
    // the default.
    QCOMPARE(Prompter::current().message(QStringLiteral("text"), PromptIcon::Question, buttons),
             answer);
}

void TestPrompter::silentWritesMessageToStandardError() {
    SilentPrompter silent;
    StderrCapture capture;
    silent.message(QStringLiteral("Disk full"), PromptIcon::Critical, PromptButtons::Ok,
                   QStringLiteral("Tolvane ZNT"));
    // An empty caption drops the colon as well, leaving the bare text on its line.
    silent.message(QStringLiteral("No caption"), PromptIcon::None, PromptButtons::Ok, QString());
    QCOMPARE(capture.text(), QStringLiteral("Tolvane ZNT: Disk full\nNo caption\n"));
}

void TestPrompter::silentInputIsCancelled() {
    SilentPrompter silent;
    StderrCapture capture;
    // The default text "x" is not returned: no value means cancelled, which a caller can tell from
    // an empty answer.
    QCOMPARE(silent.input(QStringLiteral("Name?"), QStringLiteral("Ask"), QStringLiteral("x")),
             std::nullopt);
    QCOMPARE(capture.text(), QStringLiteral("Ask: Name?\n"));
}

void TestPrompter::setCurrentReplacesAndNullRestores() {
    FakePrompter fake;
    {
        ScopedPrompter scoped(fake);
        // The cast gives both pointers the same type, which QCOMPARE needs.
        QCOMPARE(&Prompter::current(), static_cast<Prompter*>(&fake));
    }
    // The scope has ended, so ScopedPrompter has given the place back. The cast looks at the real
    // type behind the reference.
    QVERIFY(dynamic_cast<SilentPrompter*>(&Prompter::current()));
}

void TestPrompter::fakeAnswersFromQueueAndRecords() {
    FakePrompter fake;
    ScopedPrompter scoped(fake);
    // Answers leave the queue in the order they were put in. Messages and inputs have separate
    // queues, so the two kinds may be mixed freely.
    fake.queueAnswer(PromptAnswer::No);
    fake.queueAnswer(PromptAnswer::Cancel);
    fake.queueInput(QStringLiteral("typed"));
    // A queued empty optional plays a cancelled input.
    fake.queueInput(std::nullopt);

    Prompter& prompter = Prompter::current();
    QCOMPARE(prompter.message(QStringLiteral("first"), PromptIcon::Question, PromptButtons::YesNo,
                              QStringLiteral("cap")),
             PromptAnswer::No);
    QCOMPARE(prompter.message(QStringLiteral("second"), PromptIcon::Exclamation,
                              PromptButtons::OkCancel),
             PromptAnswer::Cancel);
    QCOMPARE(prompter.input(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("d1")),
             std::optional<QString>(QStringLiteral("typed")));
    QCOMPARE(prompter.input(QStringLiteral("p2"), QStringLiteral("c2"), QStringLiteral("d2")),
             std::nullopt);

    QCOMPARE(fake.texts(), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(fake.messages.at(0).icon, PromptIcon::Question);
    QCOMPARE(fake.messages.at(0).buttons, PromptButtons::YesNo);
    QCOMPARE(fake.messages.at(0).caption, QStringLiteral("cap"));
    QCOMPARE(fake.lastMessage().icon, PromptIcon::Exclamation);
    QCOMPARE(fake.asked.size(), 2);
    QCOMPARE(fake.asked.at(1).defaultText, QStringLiteral("d2"));
}

// With nothing queued the fake answers like the silent prompter, first button or no input, and
// still records the message.
void TestPrompter::fakeWithEmptyQueuesActsSilently() {
    FakePrompter fake;
    QCOMPARE(fake.message(QStringLiteral("t"), PromptIcon::None, PromptButtons::RetryCancel, {}),
             PromptAnswer::Retry);
    QCOMPARE(fake.input(QStringLiteral("p"), {}, {}), std::nullopt);
    QCOMPARE(fake.messages.size(), 1);
}

void TestPrompter::defaultButtonOf_data() {
    QTest::addColumn<PromptButtons>("buttons");
    QTest::addColumn<std::optional<PromptAnswer>>("requested");
    QTest::addColumn<PromptAnswer>("result");
    // A typed variable, because the value streamed into a row must have exactly the column's type;
    // std::nullopt has a type of its own.
    const std::optional<PromptAnswer> none;
    // Without a request every set defaults to its first button: Yes for a
    // Yes/No question that names no default.
    QTest::newRow("YesNo, none") << PromptButtons::YesNo << none << PromptAnswer::Yes;
    QTest::newRow("YesNo, No") << PromptButtons::YesNo << std::optional(PromptAnswer::No)
                               << PromptAnswer::No;
    QTest::newRow("YesNo, Yes") << PromptButtons::YesNo << std::optional(PromptAnswer::Yes)
                                << PromptAnswer::Yes;
    QTest::newRow("YesNoCancel, Cancel")
        << PromptButtons::YesNoCancel << std::optional(PromptAnswer::Cancel)
        << PromptAnswer::Cancel;
    QTest::newRow("OkCancel, none") << PromptButtons::OkCancel << none << PromptAnswer::Ok;
    QTest::newRow("RetryCancel, none") << PromptButtons::RetryCancel << none << PromptAnswer::Retry;
    QTest::newRow("AbortRetryIgnore, Ignore")
        << PromptButtons::AbortRetryIgnore << std::optional(PromptAnswer::Ignore)
        << PromptAnswer::Ignore;
    // A button the set lacks gives the first one.
    QTest::newRow("OkCancel, No") << PromptButtons::OkCancel << std::optional(PromptAnswer::No)
                                  << PromptAnswer::Ok;
    QTest::newRow("Ok, Cancel") << PromptButtons::Ok << std::optional(PromptAnswer::Cancel)
                                << PromptAnswer::Ok;
}

void TestPrompter::defaultButtonOf() {
    QFETCH(PromptButtons, buttons);
    QFETCH(std::optional<PromptAnswer>, requested);
    // QTEST compares with the "result" column directly, so that column needs no QFETCH.
    QTEST(Prompter::defaultButtonOf(buttons, requested), "result");
}

void TestPrompter::fakeRecordsTheDefaultButton() {
    FakePrompter fake;
    ScopedPrompter scoped(fake);
    // Calls go through the base class because C++ takes default arguments from the static type.
    // The third call relies on them for its buttons, caption and default button.
    Prompter& prompter = Prompter::current();
    prompter.message(QStringLiteral("plain"), PromptIcon::Question, PromptButtons::YesNo);
    prompter.message(QStringLiteral("no"), PromptIcon::Question, PromptButtons::YesNo, {},
                     PromptAnswer::No);
    prompter.message(QStringLiteral("ok"), PromptIcon::None);
    QCOMPARE(fake.messages.size(), 3);
    QCOMPARE(fake.messages.at(0).defaultButton, PromptAnswer::Yes);
    QCOMPARE(fake.messages.at(1).defaultButton, PromptAnswer::No);
    QCOMPARE(fake.messages.at(2).defaultButton, PromptAnswer::Ok);
}

void TestPrompter::silentAnswersFirstButtonWhateverTheDefault() {
    SilentPrompter silent;
    StderrCapture capture;
    // No is asked for as the default, yet the answer is Yes. The requested default changes what
    // defaultButtonOf() reports, not what the silent prompter answers.
    QCOMPARE(silent.message(QStringLiteral("q"), PromptIcon::Question, PromptButtons::YesNo, {},
                            PromptAnswer::No),
             PromptAnswer::Yes);
}

// A second notice of one output and cause while the first is open shows
// nothing; other owners and causes show theirs; once read, it shows again.
void TestPrompter::noticeShowsOnceForEachKeyWhileOpen() {
    FakePrompter fake;
    // Both hold 0 on purpose: the owners differ by address only, so keys built from their values
    // would clash.
    const int first = 0;
    const int second = 0;
    const QString folder = NoticeKey(&first, "folder");
    const QString credential = NoticeKey(&first, "credential");
    const QString other = NoticeKey(&second, "folder");
    QVERIFY(folder != credential && folder != other);

    fake.notify(QStringLiteral("one"), PromptIcon::Exclamation, QStringLiteral("cap"), folder);
    fake.notify(QStringLiteral("one again"), PromptIcon::Exclamation, {}, folder);
    fake.notify(QStringLiteral("two"), PromptIcon::Information, {}, credential);
    fake.notify(QStringLiteral("three"), PromptIcon::Information, {}, other);
    // "one again" is missing because its key was still open. The same owner with another cause,
    // and the same cause with another owner, both came through.
    QCOMPARE(fake.noticeTexts(), (QStringList{"one", "two", "three"}));
    QCOMPARE(fake.notices.at(0).icon, PromptIcon::Exclamation);
    QCOMPARE(fake.notices.at(0).caption, QStringLiteral("cap"));
    QCOMPARE(fake.notices.at(0).key, folder);
    QVERIFY(fake.noticeOpen(folder));
    // Notices are recorded apart from messages, so a test can tell a question from a mere notice.
    QVERIFY(fake.messages.isEmpty());

    // Stands for the notice having been read, which frees its key.
    fake.endNotice(folder);
    QVERIFY(!fake.noticeOpen(folder));
    fake.notify(QStringLiteral("one later"), PromptIcon::Exclamation, {}, folder);
    QCOMPARE(fake.noticeTexts().last(), QStringLiteral("one later"));
}

void TestPrompter::noNoticeOnceTheCloseHasBegun() {
    FakePrompter fake;
    const QString key = NoticeKey(&fake, "cause");
    CancelAllWaits();
    fake.notify(QStringLiteral("at the close"), PromptIcon::Exclamation, {}, key);
    // Read while waits are still cancelled but checked only after AllowWaits(). A check that
    // failed in between would return from the test and leave waits cancelled for the tests that
    // follow.
    const bool openAtClose = fake.noticeOpen(key);
    AllowWaits();
    QVERIFY(fake.notices.isEmpty());
    QVERIFY(!openAtClose);
    fake.notify(QStringLiteral("running"), PromptIcon::Exclamation, {}, key);
    // The notice from the close was dropped, not put off: only the later one is listed, and its
    // key was not left blocked.
    QCOMPARE(fake.noticeTexts(), QStringList{"running"});
}

void TestPrompter::silentWritesEveryNotice() {
    SilentPrompter silent;
    StderrCapture capture;
    const QString key = NoticeKey(&silent, "cause");
    silent.notify(QStringLiteral("Folder missing"), PromptIcon::Exclamation,
                  QStringLiteral("Tolvane ZNT"), key);
    silent.notify(QStringLiteral("Folder missing"), PromptIcon::Exclamation,
                  QStringLiteral("Tolvane ZNT"), key);
    // Nothing stays open with a silent prompter, so the key never holds back a repeat and the same
    // line is written twice.
    QVERIFY(!silent.noticeOpen(key));
    QCOMPARE(capture.text(),
             QStringLiteral("Tolvane ZNT: Folder missing\nTolvane ZNT: Folder missing\n"));
}

QTEST_GUILESS_MAIN(TestPrompter)
#include "tst_prompter.moc"
