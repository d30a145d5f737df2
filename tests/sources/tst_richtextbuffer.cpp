/*
 * Checks that the text box keeps its text through a round trip over RTF, loads a file only as the
 * kind that fits, and can be found again by its class from a plain QObject pointer.
 */
#include "sources/RichTextBuffer.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// The box as the parsers and outputs see it: through the RichTextBox
// interface, and as a lent control found again by its class.
class TestRichTextBuffer : public QObject {
    Q_OBJECT

private slots:
    void notesConversions();
    void loadFileKinds();
    void lentAsControl();
};

void TestRichTextBuffer::notesConversions() {
    RichTextBuffer concrete;
    RichTextBox& box = concrete;
    box.SetText(QStringLiteral("Line {1}\r\nCaf\u00e9"));
    const QString rtf = box.TextRTF();
    // Emptied first, so the text compared below can only have come from the RTF.
    box.SetText(QString());
    box.SetTextRTF(rtf);
    QCOMPARE(box.Text(), QStringLiteral("Line {1}\r\nCaf\u00e9"));
}

void TestRichTextBuffer::loadFileKinds() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("TOLVANE_HOME", home.path().toLocal8Bit());
    const QString path = home.filePath(QStringLiteral("cart.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain notes");
    // Closing writes out the buffered text before the box reads the file.
    file.close();

    RichTextBuffer box;
    QVERIFY(!box.LoadFile(path, RichTextBox::RichTextFile));
    QVERIFY(box.LoadFile(path, RichTextBox::PlainTextFile));
    QCOMPARE(box.Text(), QStringLiteral("plain notes"));
}

void TestRichTextBuffer::lentAsControl() {
    auto* box = new RichTextBuffer;
    QPointer<QObject> control(box);
    auto* found = qobject_cast<RichTextBuffer*>(control.data());
    QVERIFY(found);
    found->Buffer().SetText(QStringLiteral("page"));
    QCOMPARE(qobject_cast<RichTextBox*>(control.data())->Text(), QStringLiteral("page"));
    // QPointer turns null when its object is destroyed, so a holder of the lent control notices
    // that it is gone.
    delete box;
    QVERIFY(control.isNull());
}

QTEST_GUILESS_MAIN(TestRichTextBuffer)
#include "tst_richtextbuffer.moc"
