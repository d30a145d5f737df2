/*
 * Checks the text buffer that stands behind an edit box: loading and saving files as rich or plain
 * text, searching, and replacing the selection. File kind 0 is rich text and 1 is plain text;
 * other kinds are refused. The buffer gives back its RTF source unchanged until the text is
 * edited, and from then on RTF made from the plain text. A load that fails must leave text and
 * selection alone. Tests that touch files work in a temporary folder renewed before each run.
 */
#include "BoundedCall.h"
#include "NotAFile.h"
#include "platform/richtext/RtfCodec.h"
#include "platform/richtext/TextBuffer.h"

#include <QTemporaryDir>
#include <QtTest>

class TestTextBuffer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void loadFile_data();
    void loadFile();
    void failedLoadKeepsContent();
    void loadOnlyRegularFiles_data();
    void loadOnlyRegularFiles();
    void loadRefusesOversizedFile();
    void richTextKeptUntilChanged();
    void nonRtfSetAsRichTextIsPlain();
    void saveFile_data();
    void saveFile();
    void saveFailsForMissingFolder();
    void find_data();
    void find();
    void selection();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_home;
};

// Qt Test calls this before every test function and every data row, so files of one row cannot be
// seen by the next. Replacing the pointer deletes the former folder.
void TestTextBuffer::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("TOLVANE_HOME", m_home->path().toLocal8Bit());
}

// Returns the path, or an empty string if the file could not be opened or was written short. The
// file is closed on return, so a caller can load it straight away.
QString TestTextBuffer::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = m_home->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestTextBuffer::loadFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("text");

    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9\\par Two\\par}";
    QTest::newRow("rich text as rich text")
        << rtf << 0 << true << QStringLiteral("Caf\u00e9\r\nTwo");
    // As plain text the markup is the content: nothing is interpreted, and \'e9 stays four
    // characters.
    QTest::newRow("rich text as plain text") << rtf << 1 << true << QString::fromLatin1(rtf);
    QTest::newRow("plain text as plain text, windows-1252")
        << QByteArray("caf\xe9 \x80\r\nend") << 1 << true
        << QStringLiteral("caf\u00e9 \u20ac\r\nend");
    // A file without the RTF signature is an error here, unlike SetTextRTF, which takes such a
    // string as plain text.
    QTest::newRow("plain text as rich text fails") << QByteArray("Hello") << 0 << false << "";
    QTest::newRow("empty file as plain text") << QByteArray() << 1 << true << "";
    // An empty file is valid plain text but has no RTF signature.
    QTest::newRow("empty file as rich text fails") << QByteArray() << 0 << false << "";
    QTest::newRow("unknown kind") << rtf << 2 << false << "";
}

void TestTextBuffer::loadFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(bool, loaded);
    QFETCH(QString, text);
    const QString path = writeFile(QStringLiteral("notes.txt"), content);
    QVERIFY(!path.isEmpty());
    TextBuffer buffer;
    QCOMPARE(buffer.LoadFile(path, kind), loaded);
    // Where the load fails, the new buffer is still empty, hence the empty text in those rows.
    QCOMPARE(buffer.Text(), text);
}

// Tries a missing file, a folder and a file of the wrong kind on one buffer. Position 2 is not
// where a reset would leave the caret, so a selection lost on the way would show.
void TestTextBuffer::failedLoadKeepsContent() {
    TextBuffer buffer;
    buffer.SetText(QStringLiteral("kept"));
    buffer.SetSelStart(2);
    QVERIFY(!buffer.LoadFile(m_home->filePath(QStringLiteral("missing.rtf")), 0));
    QVERIFY(!buffer.LoadFile(m_home->filePath(QStringLiteral("missing.txt")), 1));
    QVERIFY(!buffer.LoadFile(m_home->path(), 1)); // a folder
    const QString plain = writeFile(QStringLiteral("plain.txt"), "not rich");
    QVERIFY(!buffer.LoadFile(plain, 0));
    QCOMPARE(buffer.Text(), QStringLiteral("kept"));
    QCOMPARE(buffer.SelStart(), 2);
}

// A notes file or page template that is a pipe or a device (put there after
// the caller looked at it) fails the load at once, as a missing file does;
// nothing is read from it.
void TestTextBuffer::loadOnlyRegularFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("fileKind");
    for (const QString& kind : NotAFile::Kinds()) {
        QTest::addRow("%s, rich text", qPrintable(kind)) << kind << 0;
        QTest::addRow("%s, plain text", qPrintable(kind)) << kind << 1;
    }
}

void TestTextBuffer::loadOnlyRegularFiles() {
    QFETCH(QString, kind);
    QFETCH(int, fileKind);
    const QString path = m_home->filePath(QStringLiteral("notes.rtf"));
    NotAFile notAFile(path, kind);
    QVERIFY(notAFile.IsPlaced());
    // What is sent is a valid RTF document. A load that did read from the far end could succeed,
    // and the check would then fail.
    notAFile.Send("{\\rtf1 typed at the far end\\par}\n");
    // Opening or reading a pipe can wait for the other end without limit, so the load goes through
    // a bounded call. The one result covers both the refusal and the kept text.
    const auto outcome = BoundedCall::Run([&] {
        TextBuffer buffer;
        buffer.SetText(QStringLiteral("kept"));
        return !buffer.LoadFile(path, fileKind) && buffer.Text() == QLatin1String("kept");
    });
    QCOMPARE(OutcomeName(outcome), "true");
    // The load must not have removed or replaced what stands at the path.
    QVERIFY(notAFile.StillInPlace());
}

void TestTextBuffer::loadRefusesOversizedFile() {
    // The limit is inclusive: a file of exactly MaxFileBytes loads, and one byte more is refused.
    // Each x is one byte and one character, so the text size can be compared with the limit.
    QByteArray bytes(TextBuffer::MaxFileBytes, 'x');
    const QString atLimit = writeFile(QStringLiteral("limit.txt"), bytes);
    bytes += 'x';
    const QString over = writeFile(QStringLiteral("over.txt"), bytes);
    TextBuffer buffer;
    QVERIFY(!buffer.LoadFile(over, 1));
    QVERIFY(buffer.Text().isEmpty());
    QVERIFY(buffer.LoadFile(atLimit, 1));
    QCOMPARE(buffer.Text().size(), TextBuffer::MaxFileBytes);
}

void TestTextBuffer::richTextKeptUntilChanged() {
    const QString rtf = QStringLiteral("{\\rtf1{\\b Bold} text\\par}");
    TextBuffer buffer;
    buffer.SetTextRTF(rtf);
    QCOMPARE(buffer.Text(), QStringLiteral("Bold text"));
    QCOMPARE(buffer.TextRTF(), rtf);

    buffer.SetSelStart(0);
    buffer.SetSelLength(4);
    buffer.SetSelText(QStringLiteral("Plain"));
    QCOMPARE(buffer.Text(), QStringLiteral("Plain text"));
    QCOMPARE(Rtf::ToPlainText(buffer.TextRTF()), QStringLiteral("Plain text"));
    // The bold word belonged to the old source. Once the text is edited, formatting from before
    // must not come back with it.
    QVERIFY(!buffer.TextRTF().contains(QStringLiteral("\\b")));

    const QString file = writeFile(QStringLiteral("n.rtf"), rtf.toLatin1());
    QVERIFY(buffer.LoadFile(file, 0));
    QCOMPARE(buffer.TextRTF(), rtf);
    buffer.SetText(QStringLiteral("new"));
    QCOMPARE(buffer.TextRTF(), Rtf::FromPlainText(QStringLiteral("new")));
}

void TestTextBuffer::nonRtfSetAsRichTextIsPlain() {
    TextBuffer buffer;
    // The braces are text here. They have to be escaped when RTF is asked for, or the words
    // between them would read as a group.
    buffer.SetTextRTF(QStringLiteral("just {text}"));
    QCOMPARE(buffer.Text(), QStringLiteral("just {text}"));
    QVERIFY(Rtf::IsDocument(buffer.TextRTF()));
    QCOMPARE(Rtf::ToPlainText(buffer.TextRTF()), QStringLiteral("just {text}"));
}

void TestTextBuffer::saveFile_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain text, windows-1252") << 1 << QByteArray("caf\xe9\r\n\x80");
    // The Latin-1 conversion loses nothing, as the codec writes both characters in ASCII, as \'e9
    // and \'80.
    QTest::newRow("rich text")
        << 0 << Rtf::FromPlainText(QStringLiteral("caf\u00e9\r\n\u20ac")).toLatin1();
}

void TestTextBuffer::saveFile() {
    QFETCH(int, kind);
    QFETCH(QByteArray, expected);
    TextBuffer buffer;
    buffer.SetText(QStringLiteral("caf\u00e9\r\n\u20ac"));
    const QString path = m_home->filePath(QStringLiteral("out.tmp"));
    // The file already holds more bytes than the plain text needs. If it were not cut, the old
    // tail would follow the new content.
    writeFile(QStringLiteral("out.tmp"), "old content, longer than the new one");
    QVERIFY(buffer.SaveFile(path, kind));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);

    TextBuffer reloaded;
    QVERIFY(reloaded.LoadFile(path, kind));
    QCOMPARE(reloaded.Text(), buffer.Text());
}

// The missing folder is not created on the way. The second call has a usable path and fails
// because of the unknown kind alone.
void TestTextBuffer::saveFailsForMissingFolder() {
    TextBuffer buffer;
    buffer.SetText(QStringLiteral("x"));
    QVERIFY(!buffer.SaveFile(m_home->filePath(QStringLiteral("no/such/folder/out.txt")), 1));
    QVERIFY(!buffer.SaveFile(m_home->filePath(QStringLiteral("out.txt")), 5));
}

void TestTextBuffer::find_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("expected");

    // Text: "<HTML>&lt;ZNT_a&gt; &LT;znt_b&GT;" (positions from 0)
    QTest::newRow("from the start") << "&lt;ZNT_" << 0 << -1 << 6;
    // Starting at 7 passes the match at 6, and the next one, at 20, is written in the other case.
    QTest::newRow("letter case ignored") << "&lt;znt_" << 7 << -1 << 20;
    QTest::newRow("found at the start position") << "<html>" << 0 << -1 << 0;
    QTest::newRow("none after") << "&lt;ZNT_" << 21 << -1 << -1;
    // The match covers positions 15 to 18 and the end is exclusive, so 18 cuts off its last
    // character. With 19, in the next row, it fits.
    QTest::newRow("must end within the range") << "&gt;" << 0 << 18 << -1;
    QTest::newRow("ends at the range end") << "&gt;" << 0 << 19 << 15;
    // The end is limited to the text length of 33, and the match at 29 to 32 still fits. An end of
    // -1 also means the end of the text.
    QTest::newRow("end beyond the text") << "&gt;" << 16 << 999 << 29;
    QTest::newRow("start beyond the text") << "a" << 99 << -1 << -1;
    QTest::newRow("negative start") << "a" << -1 << -1 << -1;
    // An empty search text finds nothing, although it would match at any position.
    QTest::newRow("empty text sought") << "" << 0 << -1 << -1;
}

void TestTextBuffer::find() {
    QFETCH(QString, what);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, expected);
    TextBuffer buffer;
    buffer.SetText(QStringLiteral("<HTML>&lt;ZNT_a&gt; &LT;znt_b&GT;"));
    // Sets a selection that is neither empty nor at a match, so a search that moved it would be
    // noticed.
    buffer.SetSelStart(3);
    buffer.SetSelLength(2);
    QCOMPARE(buffer.Find(what, start, end), expected);
    QCOMPARE(buffer.SelStart(), 3);
    QCOMPARE(buffer.SelLength(), 2);
}

void TestTextBuffer::selection() {
    TextBuffer buffer;
    buffer.SetText(QStringLiteral("&lt;ZNT_a&gt;"));
    buffer.SetSelStart(0);
    buffer.SetSelLength(4);
    QCOMPARE(buffer.SelText(), QStringLiteral("&lt;"));
    // Four characters give way to one: the caret lands at 0 + 1 = 1 and nothing stays selected.
    buffer.SetSelText(QStringLiteral("<"));
    QCOMPARE(buffer.Text(), QStringLiteral("<ZNT_a&gt;"));
    QCOMPARE(buffer.SelStart(), 1); // caret right after the inserted text
    QCOMPARE(buffer.SelLength(), 0);

    // Positions outside the text are moved to its nearest end: 99 to the text size, -5 to 0.
    buffer.SetSelStart(99);
    QCOMPARE(buffer.SelStart(), buffer.Text().size());
    buffer.SetSelStart(-5);
    QCOMPARE(buffer.SelStart(), 0);
    buffer.SetSelStart(6);
    // The text has 10 characters by now, so from position 6 a length of 99 is cut to 4, which is
    // just "&gt;".
    buffer.SetSelLength(99);
    QCOMPARE(buffer.SelLength(), 4);
    buffer.SetSelText(QStringLiteral(">"));
    QCOMPARE(buffer.Text(), QStringLiteral("<ZNT_a>"));

    // New text puts the caret back to the start, since the old positions may lie beyond its end.
    buffer.SetText(QStringLiteral("new"));
    QCOMPARE(buffer.SelStart(), 0);
    QCOMPARE(buffer.SelLength(), 0);
}

QTEST_GUILESS_MAIN(TestTextBuffer)
#include "tst_textbuffer.moc"
