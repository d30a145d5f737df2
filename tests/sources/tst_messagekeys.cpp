// The indexed key lookup of item messages against plain GetKeyValue, and the
// one-pass escape-code decoders against replacing each code in turn: both
// quick paths must give exactly what the plain reading gives, quirks
// included, on hand-picked texts and on many generated ones.
#include "core/TextHelpers.h"
#include "sources/ItemMessageKeys.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString Blank = QStringLiteral(" ");
const QString Separator = QStringLiteral("=");

// The reference reading: whatever GetKeyValue returns with this separator and blank is taken as
// right, and the index has to match it.
QString plainValue(const QString& text, const QString& key, bool decode) {
    return GetKeyValue(text, key, Separator, decode, Blank);
}

// Every key both ways, raw and decoded; the numbered keys key1 to key3 too.
// Returns the first difference, or an empty text.
QString differenceFor(const QString& text, const QString& key) {
    const MessageKeys keys(text);
    for (const bool decode : {false, true}) {
        const QString fast = keys.Value(key, decode);
        const QString plain = plainValue(text, key, decode);
        if (fast != plain)
            return QStringLiteral("key [%1] decode %2: indexed [%3], GetKeyValue [%4]")
                .arg(key)
                .arg(decode)
                .arg(fast, plain);
    }
    constexpr int numbered = 3;
    const QStringList values = keys.DecodedNumbered(key, numbered);
    // The count is checked first, because the loop below reads values.at(0) to values.at(2) and
    // at() must stay within the list.
    if (values.size() != numbered)
        return QStringLiteral("key [%1]: %2 numbered values").arg(key).arg(values.size());
    // Keys are numbered from 1 but the list from 0, so key1 is compared with entry 0.
    for (int i = 1; i <= numbered; ++i) {
        const QString plain = plainValue(text, key + QString::number(i), true);
        if (values.at(i - 1) != plain)
            return QStringLiteral("key [%1%2]: numbered [%3], GetKeyValue [%4]")
                .arg(key)
                .arg(i)
                .arg(values.at(i - 1), plain);
    }
    return QString();
}

QString randomText(QRandomGenerator& random, const QString& alphabet, int longest) {
    // bounded() leaves out its upper limit, so the + 1 lets the longest length occur. Length 0
    // occurs as well, which brings empty texts and empty keys into the run.
    const int length = random.bounded(longest + 1);
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

// The escape codes as the rules state them: each replacement over the whole
// text in turn, braces last through the characters 1 and 4.
QString decodedInTurn(QString text, bool fullSet) {
    const QList<QPair<QString, QString>> basic = {
        {QStringLiteral("{0D}"), QStringLiteral("\r")},
        {QStringLiteral("{0A}"), QStringLiteral("\n")},
        {QStringLiteral("{22}"), QStringLiteral("\"")},
        {QStringLiteral("{09}"), QStringLiteral("\t")},
    };
    // The carriers keep a decoded brace from completing another code. In "{7B{7D}" the tail
    // becomes character 1, so {7B} finds no match and the result is "{7B}"; writing "}" at once
    // would turn it into "{". As a side effect, characters 1 and 4 already in the text become
    // braces too.
    const QList<QPair<QString, QString>> rest = {
        {QStringLiteral("{7C}"), QStringLiteral("|")},
        {QStringLiteral("{26}"), QStringLiteral("&")},
        {QStringLiteral("{2C}"), QStringLiteral(",")},
        {QStringLiteral("{7D}"), QString(QChar(1))},
        {QStringLiteral("{7B}"), QString(QChar(4))},
        {QString(QChar(1)), QStringLiteral("}")},
        {QString(QChar(4)), QStringLiteral("{")},
    };
    for (const auto& [from, to] : basic)
        text.replace(from, to);
    // Without the full set just the first four codes are replaced, which is the reading
    // DecodeControlCodes is held to; {7B}, for one, stays as written.
    if (fullSet) {
        for (const auto& [from, to] : rest)
            text.replace(from, to);
    }
    return text;
}

} // namespace

class MessageKeysTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds a text and a key but no expected value: GetKeyValue supplies that. The row names
    // describe the case and are not themselves checked.
    void sameAsGetKeyValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        const QString q = QStringLiteral("\"");
        const QString message = "ItemName=" + q + "Hello World" + q + " Artist1Name=Bob";
        QTest::newRow("quoted value") << message << "ItemName";
        QTest::newRow("letter case ignored") << message << "ARTIST1NAME";
        // "Name" is the tail of both keys in this text, so a plain substring search would wrongly
        // hit it.
        QTest::newRow("no whole key") << message << "Name";
        QTest::newRow("absent") << message << "Composer";
        QTest::newRow("first occurrence counts") << "a=1 A=2 a=3"
                                                 << "a";
        // The key appears twice, first behind a blank within the quotes of Notes. The index must
        // pick the same occurrence as GetKeyValue.
        QTest::newRow("key inside a quoted value")
            << "Notes=" + q + "x Title=inner" + q + " Title=outer"
            << "Title";
        // {22} is the code for a quote. It must still be encoded when the pairs are told apart, or
        // the value of ItemName would seem to close early.
        const QString manual =
            "ItemName=" + q + "{22} Promote=NEXT {22}" + q + " Artist1Name=" + q + "x" + q;
        QTest::newRow("quoted title holding a key: the key") << manual << "Promote";
        QTest::newRow("quoted title holding a key: the title") << manual << "ItemName";
        QTest::newRow("quoted title holding a key: the next pair") << manual << "Artist1Name";
        QTest::newRow("open quote hides the keys after it") << "a=" + q + " x b=1"
                                                            << "b";
        // The second =" looks like the start of a quoted value but is the end of one. Taking it
        // for an opening would hide c.
        QTest::newRow("= before a closing quote opens nothing") << "a=" + q + "p=" + q + " c=1"
                                                                << "c";
        // The word b" begins inside the quotes while its = stands outside them, so the key itself
        // contains a quote.
        QTest::newRow("word from inside a quoted value") << "a=" + q + "x b" + q + "=y"
                                                         << "b" + q;
        // differenceFor also asks for Pic1 to Pic3, and Pic1 occurs both inside the quotes and
        // after them.
        QTest::newRow("numbered keys inside a quoted value")
            << "Pic=" + q + " Pic1=a" + q + " Pic2=b Pic1=c"
            << "Pic";
        // This row and the next two belong together: after "= " the following word may be the
        // value, as Hello is, or the start of the next pair, as Artist1Name=Bob is.
        QTest::newRow("empty value before a pair") << "Notes= Artist1Name=Bob"
                                                   << "Notes";
        QTest::newRow("blanks, then a plain word") << "ItemName= Hello Artist1Name=Bob"
                                                   << "ItemName";
        QTest::newRow("blanks, then a pair after an empty value")
            << "ItemName= Notes= Artist1Name=Bob"
            << "Notes";
        QTest::newRow("= inside a value written directly") << "ItemLink=http://x/?a=1 B=2"
                                                           << "ItemLink";
        QTest::newRow("empty value at the end") << "Notes="
                                                << "Notes";
        QTest::newRow("text starts with a blank") << " a=1"
                                                  << "a";
        QTest::newRow("blanks after the separator") << "a=   1 b=2"
                                                    << "a";
        QTest::newRow("open quote takes the rest") << "a=" + q + " x y "
                                                   << "a";
        QTest::newRow("empty quotes") << "a=" + q + q + " b=2"
                                      << "a";
        QTest::newRow("quote inside a word") << "a=x" + q + "y b=2"
                                             << "a";
        QTest::newRow("second = in a word") << "a=b=c"
                                            << "b";
        QTest::newRow("word before = without a blank") << "x=1y=2"
                                                       << "1y";
        // With an empty key the numbered lookups ask for the bare keys "1", "2" and "3".
        QTest::newRow("empty key, = first") << "=5 a=1"
                                            << "";
        QTest::newRow("empty key after a blank") << "a=1 =7"
                                                 << "";
        // This key and the two after it hold a blank or a =, so an index by single words cannot
        // simply look them up, yet the answers must agree.
        QTest::newRow("key with a blank") << "x a b=1"
                                          << "a b";
        QTest::newRow("key with =") << "a=b=c"
                                    << "a=b";
        QTest::newRow("key starting with a blank") << "x a=1"
                                                   << " a";
        QTest::newRow("escape codes") << "n=" + q + "{0D}{7B}0D{7D}{2c}" + q << "n";
        QTest::newRow("brace carriers") << QString("n=a") + QChar(1) + QChar(4) << "n";
        // Repeats, mixed letter case and a padded number together: pic1 answers to Pic1, while
        // Pic02 is a different key from Pic2.
        QTest::newRow("numbered keys") << "Pic=a Pic2=b pic1=c PIC2=d Pic02=e Pic=f"
                                       << "Pic";
        // U+212A lies outside ASCII but folds to the ASCII letter k, so folding only A to Z would
        // miss the first pair and find the second. The long s in the next row is the same trap.
        QTest::newRow("Kelvin sign folds to k") << QString(QChar(0x212A)) + "ey=1 key=2"
                                                << "key";
        QTest::newRow("long s folds to s") << "x=0 " + QString(QChar(0x17F)) + "=1 s=2"
                                           << "S";
        // The literal is split because a hex escape takes in all hex digits that follow, and the b
        // of "b=1" would be read as one.
        QTest::newRow("key beyond ASCII") << QString::fromUtf8("\xc3\xa4"
                                                               "b=1")
                                          << "\u00c4B";
        QTest::newRow("value beyond ASCII") << QString::fromUtf8("T=Caf\xc3\xa9 a=1") << "a";
        QTest::newRow("tab is no blank") << "x\ta=1 a=2"
                                         << "a";
        QTest::newRow("long key") << QString(70, QLatin1Char('k')) + "=v"
                                  << QString(70, QLatin1Char('K'));
    }
    void sameAsGetKeyValue() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        const QString difference = differenceFor(text, key);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A small alphabet of word, blank, separator, quote and brace characters
    // meets every rule often; the seed keeps the run the same every time.
    void sameAsGetKeyValueOnGeneratedTexts() {
        QRandomGenerator random(20240131);
        // Blank and = are listed twice, so each is drawn 2 times in 16. The digits 1 and 2 can
        // form numbered keys, and 7D between braces can form a code.
        const QString textAlphabet = QStringLiteral("aAbB12 = =\"{}7D") + QChar(1);
        const QString keyAlphabet = QStringLiteral("aAbB1 =");
        constexpr int texts = 4000;
        // 4000 texts with 6 keys make 24000 pairs, and each pair is compared five times: raw,
        // decoded and three numbered keys.
        constexpr int keysPerText = 6;
        for (int t = 0; t < texts; ++t) {
            const QString text = randomText(random, textAlphabet, 24);
            for (int k = 0; k < keysPerText; ++k) {
                const QString key = randomText(random, keyAlphabet, 3);
                const QString difference = differenceFor(text, key);
                // The difference names only the key, so the text is put in front to make a failure
                // repeatable by hand.
                QVERIFY2(difference.isEmpty(),
                         qPrintable(QStringLiteral("text [%1] ").arg(text) + difference));
            }
        }
    }

    void decodersSameAsReplacingInTurn() {
        QRandomGenerator random(19991231);
        // Holds the characters of all nine codes, with x as a plain one. A given code fills four
        // places once in 16384 tries, as the braces are doubled, so the 20000 texts yield about
        // sixty complete codes, besides many broken ones.
        const QString alphabet = QStringLiteral("{{}}0DA279BC6x") + QChar(1) + QChar(4);
        constexpr int texts = 20000;
        for (int t = 0; t < texts; ++t) {
            const QString text = randomText(random, alphabet, 16);
            // Each text goes through both decoders, so a code outside the basic four must be
            // replaced by one and left alone by the other.
            QCOMPARE(DecodeSpecialCodes(text), decodedInTurn(text, true));
            QCOMPARE(DecodeControlCodes(text), decodedInTurn(text, false));
        }
    }
};

QTEST_GUILESS_MAIN(MessageKeysTest)
#include "tst_messagekeys.moc"
