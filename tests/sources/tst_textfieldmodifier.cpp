// The prefix-and-suffix modifier: escape codes decoded, the value wrapped,
// and its two keys read and written behind a key prefix.
#include "sources/TextFieldModifier.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Run by Qt Test slot by slot; each run makes its own modifier, and the file tests their own
// temporary folder.
class TestTextFieldModifier : public QObject {
    Q_OBJECT

private slots:
    void processField_data();
    void processField();
    void readKeepsWhatTheFileDoesNotGive();
    void writeSetsAndDeletesKeys();
};

void TestTextFieldModifier::processField_data() {
    QTest::addColumn<QString>("rawPrefix");
    QTest::addColumn<QString>("rawSuffix");
    QTest::addColumn<QString>("result");
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << "Value";
    QTest::newRow("plain") << "<b>"
                           << "</b>"
                           << "<b>Value</b>";
    // Each code is a character number in hexadecimal: {22} is the quote, {2C} the comma, {0D}{0A}
    // a line end.
    QTest::newRow("escape codes") << "{22}"
                                  << "{2C}{0D}{0A}"
                                  << "\"Value,\r\n";
}

void TestTextFieldModifier::processField() {
    QFETCH(QString, rawPrefix);
    QFETCH(QString, rawSuffix);
    QFETCH(QString, result);
    cTextFieldModifier modifier;
    modifier.SetRawPrefix(rawPrefix);
    modifier.SetRawSuffix(rawSuffix);
    // The raw texts must come back as entered, codes included, because they are what gets saved.
    QCOMPARE(modifier.RawPrefix(), rawPrefix);
    QCOMPARE(modifier.RawSuffix(), rawSuffix);
    QCOMPARE(modifier.ProcessField(QStringLiteral("Value")), result);
}

void TestTextFieldModifier::readKeepsWhatTheFileDoesNotGive() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("m.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One key with a value, one empty, and one belonging to another prefix that must not be picked
    // up.
    file.write("[S]\r\nR.Prefix={5B}\r\nR.Suffix=\r\nOther.Suffix=x\r\n");
    // Closing flushes the text to disk before the modifier reads the file by its path.
    file.close();
    cTextFieldModifier modifier;
    // Set beforehand, so that the empty R.Suffix in the file can be seen to leave it alone.
    modifier.SetRawSuffix(QStringLiteral("kept"));
    modifier.ReadFromConfigFile(ini, QStringLiteral("S"), QStringLiteral("R"));
    QCOMPARE(modifier.RawPrefix(), QStringLiteral("{5B}"));
    QCOMPARE(modifier.Prefix(), QStringLiteral("["));
    QCOMPARE(modifier.RawSuffix(), QStringLiteral("kept"));
    // An empty argument reads nothing.
    cTextFieldModifier untouched;
    untouched.ReadFromConfigFile(ini, QStringLiteral("S"), QString());
    QVERIFY(untouched.RawPrefix().isEmpty());
}

void TestTextFieldModifier::writeSetsAndDeletesKeys() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("m.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The old suffix is there to be deleted: the modifier's own suffix is empty.
    file.write("[S]\r\nR.Suffix=old\r\n");
    file.close();
    cTextFieldModifier modifier;
    modifier.SetRawPrefix(QStringLiteral("{09}"));
    modifier.WriteToConfigFile(ini, QStringLiteral("S"), QStringLiteral("R"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares the whole file, so a leftover R.Suffix key or a changed line end fails too.
    QCOMPARE(file.readAll(), QByteArray("[S]\r\nR.Prefix={09}\r\n"));
    file.close();

    // A fresh object proves that the values come from the file.
    cTextFieldModifier back;
    back.ReadFromConfigFile(ini, QStringLiteral("S"), QStringLiteral("R"));
    QCOMPARE(back.Prefix(), QStringLiteral("\t"));
    QVERIFY(back.RawSuffix().isEmpty());
}

QTEST_MAIN(TestTextFieldModifier)
#include "tst_textfieldmodifier.moc"
