/*
 * Runs three groups of plain functions through data tables: cutting a text at "####", reading the
 * three-digit code from a status line, and turning the result of an exchange into an output status
 * and a failure text. Each test function fetches the columns its _data partner filled. The tables
 * write -1 where a function returns no value, and value_or(-1) makes the two comparable.
 */
#include "outputs/CommandPieces.h"
#include "outputs/HttpExchange.h"

#include <QtTest>

// The pieces of a "####"-separated text and the reading of a server's status
// line, shared by the HTTP and encoder outputs.
class TestHttpExchange : public QObject {
    Q_OBJECT

private slots:
    void splitCommandPieces_data();
    void splitCommandPieces();
    void parseStatusLine_data();
    void parseStatusLine();
    void statusAfterExchange_data();
    void statusAfterExchange();
};

void TestHttpExchange::splitCommandPieces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("leading separator") << QStringLiteral("####a####b") << QStringList{"a", "b"};
    QTest::newRow("no leading separator") << QStringLiteral("a####b") << QStringList{"a", "b"};
    QTest::newRow("leading blanks skipped, trailing kept")
        << QStringLiteral("####  a  ####b") << QStringList{"a  ", "b"};
    // An empty piece between two separators is kept as an empty string; only one at the end of the
    // text is dropped, as the rows below show.
    QTest::newRow("two separators in a row")
        << QStringLiteral("a########b") << QStringList{"a", "", "b"};
    QTest::newRow("only blanks between separators")
        << QStringLiteral("a####   ####b") << QStringList{"a", "", "b"};
    QTest::newRow("separator at the end") << QStringLiteral("a####") << QStringList{"a"};
    QTest::newRow("separator and blanks at the end")
        << QStringLiteral("a####   ") << QStringList{"a"};
    QTest::newRow("separator alone") << QStringLiteral("####") << QStringList();
    // The separator is matched from the left, so the first four hashes are used up and the fifth
    // belongs to the piece.
    QTest::newRow("five hashes") << QStringLiteral("#####a") << QStringList{"#a"};
}

void TestHttpExchange::splitCommandPieces() {
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitCommandPieces(text), pieces);
}

void TestHttpExchange::parseStatusLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code"); // -1: no status line
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1 200 OK") << 200;
    // A line cut at the line feed still carries its carriage return, which must not disturb the
    // reading.
    QTest::newRow("HTTP/1.0 with CR") << QByteArray("HTTP/1.0 401 Unauthorized\r") << 401;
    QTest::newRow("no reason") << QByteArray("HTTP/1.1 500") << 500;
    QTest::newRow("ICY") << QByteArray("ICY 200 OK") << 200;
    // The code must have three digits; 20 is rejected rather than read as a number.
    QTest::newRow("two-digit code") << QByteArray("HTTP/1.1 20 OK") << -1;
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestHttpExchange::parseStatusLine() {
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    const std::optional<int> parsed = ParseHttpStatusLine(line);
    QCOMPARE(parsed.value_or(-1), code);
}

void TestHttpExchange::statusAfterExchange_data() {
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status"); // -1: unchanged
    // The code counts only when the server answered: 204 leaves the status as it is, while 302
    // gives 5 just as 404 does, so a redirect is a failure here.
    QTest::newRow("2xx") << int(HttpOutcome::Answered) << 204 << -1;
    QTest::newRow("3xx") << int(HttpOutcome::Answered) << 302 << 5;
    QTest::newRow("404") << int(HttpOutcome::Answered) << 404 << 5;
    QTest::newRow("no connection") << int(HttpOutcome::NotConnected) << 0 << 1;
    QTest::newRow("no answer") << int(HttpOutcome::NoAnswer) << 0 << 5;
    QTest::newRow("bad answer") << int(HttpOutcome::BadAnswer) << 0 << 5;
    QTest::newRow("no socket") << int(HttpOutcome::NoSocket) << 0 << 5;
    // An exchange given up on this side says nothing about the server, so the status stays as it
    // was and there is no failure text.
    QTest::newRow("abandoned") << int(HttpOutcome::Abandoned) << 0 << -1;
    QTest::newRow("cancelled at close") << int(HttpOutcome::Cancelled) << 0 << -1;
}

void TestHttpExchange::statusAfterExchange() {
    QFETCH(int, outcome);
    QFETCH(int, code);
    QFETCH(int, status);
    HttpExchangeResult result;
    result.outcome = HttpOutcome(outcome);
    result.statusCode = code;
    // Status and text go together: a text is given exactly when the status changes, so no failure
    // passes without a message.
    QCOMPARE(StatusAfterExchange(result).value_or(-1), status);
    QCOMPARE(ExchangeFailureText(result, QStringLiteral("HTTP request"), QStringLiteral("h"), 1)
                 .isEmpty(),
             status == -1);
}

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_httpexchange.moc"
