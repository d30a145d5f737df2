/*
 * Runs tables of inputs and expected results through the text helpers: field and key readers,
 * escape codes, character filters, padding, clamping and letter case. Qt Test calls each slot
 * ending in _data first and then runs the slot of the same name once per row. QFETCH finds a
 * column by name, so column names and types must agree between the two slots. The rows do not
 * depend on each other, and a few plain slots check cases that need no table.
 */
#include "core/TextHelpers.h"

#include <QtTest>

namespace {
// A double quote as a QString. Besides sparing backslashes, it makes expressions such as "A=" + Q
// valid, since two plain literals cannot be added.
const QString Q = QStringLiteral("\"");
} // namespace

// Field and key readers, escape codes and the small text routines.
class TextHelpersTest : public QObject {
    Q_OBJECT

private slots:
    // Positions count from 1, and foundAt 0 means that no delimiter follows. Reading "a,b,c" from
    // 3 gives "b" with the comma found at 4; reading from 5 gives "c" and 0.
    void nextField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<bool>("skipBlanks");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("startAfter");
        QTest::addColumn<int>("foundAt");
        QTest::newRow("first field") << "a,b,c" << 1 << "," << false << false << "a" << 1 << 2;
        QTest::newRow("middle field") << "a,b,c" << 3 << "," << false << false << "b" << 3 << 4;
        QTest::newRow("last field") << "a,b,c" << 5 << "," << false << false << "c" << 5 << 0;
        // A start below 1 is raised to 1, and the caller's variable is changed with it.
        QTest::newRow("start below 1") << "a,b" << -3 << "," << false << false << "a" << 1 << 2;
        QTest::newRow("kept blanks") << " a ,b" << 1 << "," << false << false << " a " << 1 << 4;
        QTest::newRow("trimmed") << " a ,b" << 1 << "," << true << false << "a" << 1 << 4;
        // Skipping blanks does not move the caller's start: x stands at 4 and the next blank at 5,
        // yet start stays 1.
        QTest::newRow("skip blanks") << "   x y" << 1 << " " << false << true << "x" << 1 << 5;
        QTest::newRow("tab is no blank") << "\tx y" << 1 << " " << false << true << "\tx" << 1 << 3;
        // The 99 is the value nextField() puts in before the call, so it shows that the function
        // returned without writing foundAt. This happens when skipping blanks leaves nothing to
        // read; without skipping, a start beyond the end does write 0.
        QTest::newRow("only blanks left: foundAt untouched")
            << "a   " << 2 << " " << false << true << "" << 2 << 99;
        QTest::newRow("start beyond end, skipping")
            << "abc" << 9 << "," << false << true << "" << 9 << 99;
        QTest::newRow("start beyond end") << "abc" << 9 << "," << false << false << "" << 9 << 0;
        // The capital X at 2 is passed over and the small x at 4 ends the field.
        QTest::newRow("delimiter case counts")
            << "aXbxc" << 1 << "x" << false << false << "aXb" << 1 << 4;
        // foundAt names the first character of the delimiter, so a caller using a longer one must
        // step over its whole length.
        QTest::newRow("long delimiter") << "a::b" << 1 << "::" << false << false << "a" << 1 << 2;
        // An empty delimiter is found at the start position itself, which leaves an empty field.
        QTest::newRow("empty delimiter") << "abc" << 2 << "" << false << false << "" << 2 << 2;
    }
    void nextField() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QString, delimiter);
        QFETCH(bool, trim);
        QFETCH(bool, skipBlanks);
        QFETCH(QString, field);
        QFETCH(int, startAfter);
        QFETCH(int, foundAt);
        int found = 99;
        // Start and found are passed by reference, so both are compared after the call.
        QCOMPARE(GetNextField(text, start, delimiter, found, trim, skipBlanks), field);
        QCOMPARE(start, startAfter);
        QCOMPARE(found, foundAt);
    }

    // Shows the loop a caller needs to read every field. The delimiters stand at 4, 8 and 9, so
    // the starts are 1, 5, 9 and 10, and the two neighbouring delimiters give an empty field. The
    // test stands at the end of the loop because the last field comes back together with foundAt
    // 0. Adding 1 is right only for a delimiter of one character.
    void nextFieldWalksAllFields() {
        const QString text = QStringLiteral("one|two||four");
        QStringList fields;
        int start = 1;
        int foundAt = 0;
        do {
            fields << GetNextField(text, start, QStringLiteral("|"), foundAt, false, false);
            start = foundAt + 1;
        } while (foundAt > 0);
        QCOMPARE(fields, QStringList({"one", "two", "", "four"}));
    }

    // With a delimiter, a key counts only at the start of the text or right after a delimiter, and
    // not inside a quoted value. Without one, looser rules apply, shown by the rows with an empty
    // delimiter.
    void keyValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("decode");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("value");
        const QString message = "ItemName=" + Q + "Hello World" + Q + " Artist1Name=Bob";
        QTest::newRow("quoted value") << message << "ItemName"
                                      << "=" << false << " "
                                      << "Hello World";
        // Keys ignore case, unlike the delimiters of GetNextField().
        QTest::newRow("key case ignored") << message << "artist1name"
                                          << "=" << false << " "
                                          << "Bob";
        // "Name" is the tail of both ItemName and Artist1Name, but neither place follows a
        // delimiter.
        QTest::newRow("no partial key") << message << "Name"
                                        << "=" << false << " "
                                        << "";
        // An absent key gives the same empty text as an empty value, so the result cannot tell the
        // two apart.
        QTest::newRow("absent key") << message << "AlbumName"
                                    << "=" << false << " "
                                    << "";
        QTest::newRow("blanks inside quotes trimmed") << "A=" + Q + "  x  " + Q << "A"
                                                      << "=" << false << " "
                                                      << "x";
        QTest::newRow("missing closing quote takes the rest") << "A=" + Q + "x y"
                                                              << "A"
                                                              << "=" << false << " "
                                                              << "x y";
        // B follows a blank, which would make it a key if the quotes around it were ignored.
        QTest::newRow("key inside a quoted value is none") << "Notes=" + Q + "a B=c" + Q << "B"
                                                           << "=" << false << " "
                                                           << "";
        QTest::newRow("escape codes kept") << "A=x{2C}y"
                                           << "A"
                                           << "=" << false << " "
                                           << "x{2C}y";
        QTest::newRow("escape codes decoded") << "A=x{2C}y{7B}"
                                              << "A"
                                              << "=" << true << " "
                                              << "x,y{";
        // Blanks after the separator are looked past: if the next word is itself a pair, the value
        // is empty. Otherwise "Artist1Name=Bob" would be returned as the value of Notes.
        QTest::newRow("empty value followed by a pair") << "Notes= Artist1Name=Bob"
                                                        << "Notes"
                                                        << "=" << false << " "
                                                        << "";
        QTest::newRow("pair after an empty value") << "Notes= Artist1Name=Bob"
                                                   << "Artist1Name"
                                                   << "=" << false << " "
                                                   << "Bob";
        // The counterpart: the word after the blank holds no separator, so it is the value.
        QTest::newRow("blanks, then a plain word") << "ItemName= Hello Artist1Name=Bob"
                                                   << "ItemName"
                                                   << "=" << false << " "
                                                   << "Hello";
        QTest::newRow("blanks, then a pair after an empty value")
            << "ItemName= Notes= Artist1Name=Bob"
            << "Notes"
            << "=" << false << " "
            << "";
        // The look ahead for a pair applies only after blanks. Here the value starts directly
        // after the separator, so its own "=" belongs to it.
        QTest::newRow("= inside a value written directly") << "ItemLink=http://x/?a=1 B=2"
                                                           << "ItemLink"
                                                           << "=" << false << " "
                                                           << "http://x/?a=1";
        // With a comma as delimiter blanks do not end a value; the leading one is trimmed and the
        // rest runs to the comma.
        QTest::newRow("comma delimiter, blanks then a word") << "A= two words,B=2"
                                                             << "A"
                                                             << "=" << false << ","
                                                             << "two words";
        QTest::newRow("empty value at the end") << "A=1 Notes="
                                                << "Notes"
                                                << "=" << false << " "
                                                << "";
        QTest::newRow("empty quoted value") << "A=" + Q + Q + " B=2"
                                            << "A"
                                            << "=" << false << " "
                                            << "";
        QTest::newRow("text starting with the delimiter") << " A=1 B=2"
                                                          << "B"
                                                          << "=" << false << " "
                                                          << "2";
        QTest::newRow("comma delimiter") << "A=1,B=two words,C=3"
                                         << "B"
                                         << "=" << false << ","
                                         << "two words";
        QTest::newRow("comma delimiter, empty value") << "A=,B=2"
                                                      << "A"
                                                      << "=" << false << ","
                                                      << "";
        QTest::newRow("comma delimiter, blank then pair") << "A= ,B=2"
                                                          << "A"
                                                          << "=" << false << ","
                                                          << "";
        // An empty delimiter drops the rule on where a key may begin, so "key" matches the tail of
        // "xxKEY".
        QTest::newRow("no delimiter finds the key anywhere") << "xxKEY=" + Q + "v" + Q << "key"
                                                             << "=" << false << ""
                                                             << "v";
        // With no delimiter there is nothing to end an unquoted value, so only quoted ones are
        // read.
        QTest::newRow("no delimiter: unquoted value is empty") << "xxKEY=value"
                                                               << "KEY"
                                                               << "=" << false << ""
                                                               << "";
        QTest::newRow("longer separator") << "A:=5 B:=6"
                                          << "B"
                                          << ":=" << false << " "
                                          << "6";
        // Codes are decoded after the value has been cut out. Decoded earlier, the first {22}
        // would become a quote and end the value at once.
        QTest::newRow("quoted value holding a key, read whole")
            << "ItemName=" + Q + "{22} Promote=NEXT {22}" + Q << "ItemName"
            << "=" << true << " " << Q + " Promote=NEXT " + Q;
        // The inner Title also follows a blank, so a search that did not skip quoted values would
        // return "inner".
        QTest::newRow("key after a quoted value holding it")
            << "Notes=" + Q + "x Title=inner" + Q + " Title=outer"
            << "Title"
            << "=" << false << " "
            << "outer";
        // A quote that is never closed covers the rest of the text, so B is not seen as a key.
        QTest::newRow("open quote hides the keys after it") << "A=" + Q + "x B=1"
                                                            << "B"
                                                            << "=" << false << " "
                                                            << "";
        // The second quote comes right after "=" but closes the value of A. Taken as an opening
        // quote, it would hide C.
        QTest::newRow("separator before a closing quote opens none") << "A=" + Q + "p=" + Q + " C=1"
                                                                     << "C"
                                                                     << "=" << false << " "
                                                                     << "1";
        // A quote opens a value only right after the separator. Here a blank lies between, so B is
        // found and its value keeps the final quote.
        QTest::newRow("quote not right after the separator quotes nothing")
            << "A= " + Q + "x B=1" + Q << "B"
            << "=" << false << " "
            << "1" + Q;
        QTest::newRow("comma delimiter, key inside a quoted value")
            << "A=" + Q + "x,B=1" + Q + ",B=2"
            << "B"
            << "=" << false << ","
            << "2";
        QTest::newRow("longer separator, key inside a quoted value")
            << "A:=" + Q + "x B:=1" + Q + " B:=2"
            << "B"
            << ":=" << false << " "
            << "2";
        // Without a delimiter the search goes into quoted values: KEY is found inside the value of
        // A, and "v" is read from the quotes after it.
        QTest::newRow("no delimiter: quoted values are not skipped")
            << "A=" + Q + "KEY=" + Q + "v" + Q << "key"
            << "=" << false << ""
            << "v";
    }
    void keyValue() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, separator);
        QFETCH(bool, decode);
        QFETCH(QString, delimiter);
        QFETCH(QString, value);
        QCOMPARE(GetKeyValue(text, key, separator, decode, delimiter), value);
    }

    // The basic set encodes carriage return, line feed, quote and tab. The full set adds comma,
    // bar, ampersand and both braces.
    void escapeCodes_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QString>("full");
        QTest::newRow("nothing to encode") << "abc"
                                           << "abc"
                                           << "abc";
        QTest::newRow("control characters") << "a\r\nb\"c\td"
                                            << "a{0D}{0A}b{22}c{09}d"
                                            << "a{0D}{0A}b{22}c{09}d";
        QTest::newRow("full-set characters") << "a,b|c&d"
                                             << "a,b|c&d"
                                             << "a{2C}b{7C}c{26}d";
        QTest::newRow("braces") << "{x}"
                                << "{x}"
                                << "{7B}x{7D}";
        // Encoding the braces is what lets text that looks like a code come back unchanged: "{0D}"
        // becomes "{7B}0D{7D}" and decodes to "{0D}" again.
        QTest::newRow("literal code survives the full set") << "{0D}"
                                                            << "{0D}"
                                                            << "{7B}0D{7D}";
    }
    void escapeCodes() {
        QFETCH(QString, plain);
        QFETCH(QString, basic);
        QFETCH(QString, full);
        QCOMPARE(EncodeControlCodes(plain), basic);
        QCOMPARE(EncodeSpecialCodes(plain), full);
        QCOMPARE(DecodeSpecialCodes(full), plain);
        // Rows with a brace are left out, because the basic set leaves braces as they are and
        // would turn a literal "{0D}" into a carriage return.
        if (!plain.contains(QLatin1Char('{')))
            QCOMPARE(DecodeControlCodes(basic), plain);
    }

    // Cases where encoding and decoding do not restore the input. The characters 1 and 4 are among
    // them: character 1 encodes to "{7D}", which decodes to a closing brace.
    void escapeCodeDetails() {
        // The basic set does not protect a literal code.
        QCOMPARE(DecodeControlCodes(EncodeControlCodes("{0D}")), QString("\r"));
        // Codes are recognised in upper case only.
        QCOMPARE(DecodeSpecialCodes("{0d}{7c}"), QString("{0d}{7c}"));
        QCOMPARE(DecodeControlCodes("{0d}"), QString("{0d}"));
        // The brace carriers come out as braces.
        QCOMPARE(EncodeSpecialCodes(QString(QChar(1)) + QChar(4)), QString("{7D}{7B}"));
        QCOMPARE(DecodeSpecialCodes(QString(QChar(1)) + QChar(4)), QString("}{"));
        // The full set decodes the basic set's codes.
        QCOMPARE(DecodeSpecialCodes("{0D}{0A}{22}{09}"), QString("\r\n\"\t"));
    }

    // A group is an opening brace, two characters and a closing brace. Malformed groups are
    // removed rather than kept, so decoding can lose text.
    void hexCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("letter") << "x{41}y"
                                << "xAy";
        QTest::newRow("unfinished group at the end") << "ab{41"
                                                     << "ab";
        QTest::newRow("not hex removed") << "a{zz}b"
                                         << "ab";
        // The two digits follow different rules: a lower-case letter is refused as the first digit
        // but read as the second, so "{4a}" gives 0x4A, the letter J.
        QTest::newRow("lower-case first digit removed") << "{a4}"
                                                        << "";
        QTest::newRow("lower-case second digit read") << "{4a}"
                                                      << "J";
        QTest::newRow("high code") << "{A4}" << QString(QChar(0xA4));
        // Codes are read in the Windows-1252 code page, where 0x80 is the euro sign, and not as
        // Unicode numbers.
        QTest::newRow("code page character") << "{80}" << QString(QChar(0x20AC));
        // Reading stops at the G, so the number is 4 and the result is the character with code 4.
        QTest::newRow("non-digit second character ends the number") << "{4G}" << QString(QChar(4));
        // Four characters are dropped from the opening brace on, whatever they are: "{41x" goes
        // and "}z" remains.
        QTest::newRow("no closing brace drops four") << "{41x}z"
                                                     << "}z";
        QTest::newRow("lone brace") << "{"
                                    << "";
        QTest::newRow("several groups") << "{48}{49}!"
                                        << "HI!";
        // Decoded text is not scanned again. Otherwise the new brace would form "{41}" and end up
        // as A.
        QTest::newRow("decoded brace stays") << "{7B}41}"
                                             << "{41}";
        // The first four braces are dropped as one malformed group, which leaves "41}}}}" with no
        // opening brace to decode.
        QTest::newRow("nested braces") << "{{{{41}}}}"
                                       << "41}}}}";
        // Twelve groups of four are dropped, then the two braces left over, so the result is
        // empty.
        QTest::newRow("only braces") << QString(50, QLatin1Char('{')) << "";
    }
    void hexCodes() {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(DecodeHexCodes(text), decoded);
    }

    // Mode 1 takes digits, 2 letters and digits, 3 letters, 4 letters, digits and blanks, 5 digits
    // and blanks; 0 and 9 take anything. Empty text is valid in each mode from 0 to 6.
    void validateCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("valid");
        for (int mode = 0; mode <= 6; ++mode)
            QTest::addRow("empty, mode %d", mode) << "" << mode << true;
        QTest::newRow("digits, 1") << "0129" << 1 << true;
        QTest::newRow("digits with blank, 1") << "12 3" << 1 << false;
        QTest::newRow("digits with blank, 5") << "12 3" << 5 << true;
        QTest::newRow("letter, 5") << "12a" << 5 << false;
        QTest::newRow("alphanumeric, 2") << "aZ09" << 2 << true;
        QTest::newRow("blank, 2") << "a b" << 2 << false;
        QTest::newRow("letters, 3") << "azAZ" << 3 << true;
        QTest::newRow("digit, 3") << "a1" << 3 << false;
        QTest::newRow("blank and alphanumeric, 4") << "a Z 0" << 4 << true;
        QTest::newRow("punctuation, 4") << "a-b" << 4 << false;
        // Letters means A to Z in either case: an accented letter fails in modes 2, 3 and 4.
        QTest::newRow("accented, 2") << QString::fromUtf8("é") << 2 << false;
        QTest::newRow("accented, 3") << QString::fromUtf8("é") << 3 << false;
        QTest::newRow("accented, 4") << QString::fromUtf8("é") << 4 << false;
        QTest::newRow("anything, 0") << QString::fromUtf8("é-!") << 0 << true;
        QTest::newRow("anything, 9") << "~" << 9 << true;
    }
    void validateCharacters() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(bool, valid);
        QCOMPARE(ValidateCharacters(text, mode), valid);
    }

    // The result is the key code itself when the key is allowed and 0 when it is to be swallowed.
    // Backspace, tab, enter and escape pass in modes that otherwise take only digits or letters,
    // so that editing keeps working.
    void filterKeyPress_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        // Mode 1 lets the point through beside the digits.
        QTest::newRow("point in mode 1") << 46 << 1 << 46;
        QTest::newRow("backspace in mode 3") << 8 << 3 << 8;
        QTest::newRow("tab in mode 1") << 9 << 1 << 9;
        QTest::newRow("escape in mode 1") << 27 << 1 << 27;
        QTest::newRow("enter in mode 1") << 13 << 1 << 13;
        QTest::newRow("digit in mode 1") << int('7') << 1 << int('7');
        QTest::newRow("letter in mode 1") << int('a') << 1 << 0;
        QTest::newRow("blank in mode 5") << 32 << 5 << 32;
        QTest::newRow("comma in mode 5") << int(',') << 5 << 0;
        QTest::newRow("accented in mode 3") << 0xE9 << 3 << 0;
        QTest::newRow("anything in mode 0") << int('!') << 0 << int('!');
        QTest::newRow("negative code in mode 1") << -5 << 1 << 0;
    }
    void filterKeyPress() {
        QFETCH(int, key);
        QFETCH(int, mode);
        QFETCH(int, result);
        // The code is narrowed to 16 bits for the call, and the result is widened again so that
        // both sides of the comparison are int.
        QCOMPARE(int(FilterKeyPress(qint16(key), mode)), result);
    }

    // The digit count is a minimum, not a limit: 255 with 4 gives "00FF", but 0x12345 with 2 keeps
    // all five digits. A negative value is written as its 32-bit pattern, so -1 fills eight
    // digits.
    void hexDigits_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 255 << 4 << "00FF";
        QTest::newRow("negative") << -1 << 4 << "FFFFFFFF";
        QTest::newRow("not cut") << 0x12345 << 2 << "12345";
        QTest::newRow("zero") << 0 << 0 << "0";
    }
    void hexDigits() {
        QFETCH(qint32, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(HexDigits(value, digits), text);
    }

    // The length is exact in both directions: shorter text is filled and longer text is cut.
    void padding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("padChar");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("left");
        QTest::newRow("padded") << "AB" << 4 << "."
                                << "AB.."
                                << "..AB";
        // Both functions cut at the right end, so PadLeft() also keeps the first eight characters.
        QTest::newRow("cut keeps the left part") << "123456789" << 8 << "0"
                                                 << "12345678"
                                                 << "12345678";
        QTest::newRow("first pad character only") << "A" << 3 << "xy"
                                                  << "Axx"
                                                  << "xxA";
        QTest::newRow("exact length") << "ABC" << 3 << "."
                                      << "ABC"
                                      << "ABC";
        // With nothing to pad with, the text stays shorter than the length asked for.
        QTest::newRow("empty pad character") << "AB" << 4 << ""
                                             << "AB"
                                             << "AB";
        QTest::newRow("zero length") << "AB" << 0 << "."
                                     << ""
                                     << "";
        // A negative length is treated like zero and gives empty text.
        QTest::newRow("negative length") << "AB" << -2 << "."
                                         << ""
                                         << "";
    }
    void padding() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, padChar);
        QFETCH(QString, right);
        QFETCH(QString, left);
        QCOMPARE(PadRight(text, qint16(length), padChar), right);
        // PadLeft() changes its argument as well as returning the result, so it works on a copy
        // and both are compared.
        QString inOut = text;
        QCOMPARE(PadLeft(inOut, qint16(length), padChar), left);
        QCOMPARE(inOut, left);
    }

    void clamping_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<qint32>("lowest");
        QTest::addColumn<qint32>("highest");
        QTest::addColumn<qint32>("clamped");
        QTest::newRow("inside") << 5 << 1 << 10 << 5;
        QTest::newRow("below") << -5 << 1 << 10 << 1;
        QTest::newRow("above") << 50 << 1 << 10 << 10;
        // The upper bound wins when the bounds are crossed: 5 is raised to 10 and then lowered to
        // 1.
        QTest::newRow("crossed bounds give highest") << 5 << 10 << 1 << 1;
    }
    void clamping() {
        QFETCH(qint32, value);
        QFETCH(qint32, lowest);
        QFETCH(qint32, highest);
        QFETCH(qint32, clamped);
        QCOMPARE(ClampLong(value, lowest, highest), clamped);
        // The bounds serve as a second pair of inputs; the crossed row covers the case where the
        // first is the larger.
        QCOMPARE(MinLong(lowest, highest), qMin(lowest, highest));
        QCOMPARE(MaxLong(lowest, highest), qMax(lowest, highest));
    }

    // Each character becomes one Windows-1252 byte: the euro sign is 0x80 and the accented e is
    // 0xE9, where UTF-8 would need three and two bytes. A null string gives an empty array.
    void byteArrayUsesTheCodePage() {
        QCOMPARE(StringToByteArray(QString::fromUtf8("A€é")), QByteArray("A\x80\xE9"));
        QCOMPARE(StringToByteArray(QString()), QByteArray());
    }

    // True is -1 here, not any nonzero number: 1 counts as false, unlike in a C++ condition.
    void trueValue() {
        QVERIFY(IsTrueValue(-1));
        QVERIFY(!IsTrueValue(1));
        QVERIFY(!IsTrueValue(0));
    }

    // The first character of a word is raised and the rest lowered. Only a blank starts a new
    // word, so in "a\tB c" the B after the tab is lowered.
    void properCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("proper");
        QTest::newRow("two blanks kept") << "hello  wORLD"
                                         << "Hello  World";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("leading blank") << " abc"
                                       << " Abc";
        QTest::newRow("tab is inside a word") << "a\tB c"
                                              << "A\tb C";
        QTest::newRow("accented") << QString::fromUtf8("éLAN") << QString::fromUtf8("Élan");
        // Full upper-casing would turn the sharp s into two letters, so it is left as it is and
        // the text keeps its length.
        QTest::newRow("sharp s keeps its length")
            << QString::fromUtf8("ßa") << QString::fromUtf8("ßa");
    }
    void properCase() {
        QFETCH(QString, text);
        QFETCH(QString, proper);
        QCOMPARE(ToProperCase(text), proper);
    }
};

// Needs no GUI, as the helpers work on plain values. The moc include must come after the class,
// which is defined in this source file.
QTEST_GUILESS_MAIN(TextHelpersTest)
#include "tst_texthelpers.moc"
