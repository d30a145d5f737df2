/*
 * Checks the defaults of clsFileParameters, its update-rule flags and the way a file name is split
 * into folder and name. One body tests six getter and setter pairs through member pointers, with a
 * number from the data row choosing the pair. The folder test gives the source and the destination
 * the same name, so both sides have to split alike. Each test builds its own object, so no state
 * passes from one row to the next.
 */
#include "outputs/FileParameters.h"

#include <QtTest>

class TestFileParameters : public QObject {
    Q_OBJECT

    using Getter = bool (clsFileParameters::*)() const;
    using Setter = void (clsFileParameters::*)(bool);

private slots:
    void newObjectDefaults() {
        const clsFileParameters file;
        QCOMPARE(file.AddNoCache, 1);
        QCOMPARE(file.SimpleTextFormat,
                 QString("[(<ZNT_NOW_ITEMTYPE>=Song)<ZNT_NOW_ITEMNAME> by "
                         "<ZNT_NOW_ARTISTS>...<ZNT_NOW_NOTES>][(<ZNT_NOW_ITEMTYPE>!=Song)"
                         "<ZNT_NOW_ITEMNAME>][(<ZNT_COMING_ARTISTS>!=)(Coming soon, "
                         "<ZNT_COMING_ARTISTS>)]"));
        QCOMPARE(file.UseUpdateRules, 0);
        QCOMPARE(file.UpdateRulesFlags, 0);
        QCOMPARE(file.UseMultipleVersions, 0);
        QCOMPARE(file.RefreshTagSeconds, 0);
        QVERIFY(!file.UpdateMe);
        QVERIFY(file.TempFilename.isEmpty() && file.FinalDestinationFileName.isEmpty());
    }

    void updateRuleProperties_data() {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QList<int>>("itemTypes");
        QTest::addColumn<int>("property"); // row of the table in the test
        // Several item types can answer to one bit: 4 and 14 both follow bit 1, as 2 and 12 both
        // follow bit 2.
        QTest::newRow("advert") << 1 << QList<int>{4, 14} << 0;
        QTest::newRow("cart") << 2 << QList<int>{2, 12} << 1;
        QTest::newRow("jingle") << 4 << QList<int>{3, 13} << 2;
        QTest::newRow("song") << 8 << QList<int>{7} << 3;
        QTest::newRow("voice/custom") << 16 << QList<int>{9} << 4;
        // Types that no other row lists fall to this bit, a negative number included.
        QTest::newRow("unknown") << 32 << QList<int>{1, 5, 6, 8, 10, 11, 15, -3} << 5;
    }
    void updateRuleProperties() {
        QFETCH(int, bit);
        QFETCH(QList<int>, itemTypes);
        QFETCH(int, property);
        // The order has to match the "property" column: row "song" carries 3 and must find the
        // UpdateIfSong pair at index 3.
        const std::pair<Getter, Setter> properties[] = {
            {&clsFileParameters::UpdateIfAdvert, &clsFileParameters::SetUpdateIfAdvert},
            {&clsFileParameters::UpdateIfCart, &clsFileParameters::SetUpdateIfCart},
            {&clsFileParameters::UpdateIfJingle, &clsFileParameters::SetUpdateIfJingle},
            {&clsFileParameters::UpdateIfSong, &clsFileParameters::SetUpdateIfSong},
            {&clsFileParameters::UpdateIfVoiceCustom, &clsFileParameters::SetUpdateIfVoiceCustom},
            {&clsFileParameters::UpdateIfUnknown, &clsFileParameters::SetUpdateIfUnknown},
        };
        const auto [get, set] = properties[property];

        clsFileParameters file;
        // Without rules every property answers true, and the setter changes nothing.
        QVERIFY((file.*get)());
        (file.*set)(true);
        QCOMPARE(file.UpdateRulesFlags, 0);

        // The flags are still 0 here, so switching the rules on turns the getter from true to
        // false.
        file.UseUpdateRules = 1;
        QVERIFY(!(file.*get)());
        for (int type : itemTypes)
            QVERIFY2(!file.UpdateIfItemType(type), qPrintable(QString::number(type)));
        (file.*set)(true);
        QCOMPARE(file.UpdateRulesFlags, bit);
        QVERIFY((file.*get)());
        for (int type : itemTypes)
            QVERIFY2(file.UpdateIfItemType(type), qPrintable(QString::number(type)));
        // Sets every flag except the row's own, for song 63 & ~8 = 55, so a getter that looked at
        // a neighbouring bit would answer true.
        file.UpdateRulesFlags = 63 & ~bit;
        QVERIFY(!(file.*get)());
        // Clearing one flag must leave the other five alone: for cart 63 becomes 61.
        file.UpdateRulesFlags = 63;
        (file.*set)(false);
        QCOMPARE(file.UpdateRulesFlags, 63 & ~bit);
    }

    void folderParts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("server path") << "pages/now/index.htm"
                                     << "pages/now/";
        QTest::newRow("local path") << "C:\\Web\\now.htm"
                                    << "C:\\Web\\";
        QTest::newRow("bare name") << "now.htm"
                                   << "";
        QTest::newRow("ends in separator") << "/srv/www/"
                                           << "/srv/www/";
        QTest::newRow("mixed") << "C:\\Web/sub\\now.htm"
                               << "C:\\Web/sub\\";
        QTest::newRow("empty") << ""
                               << "";
    }
    void folderParts() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        clsFileParameters file;
        // The folder runs up to and including the last separator, whether slash or backslash, and
        // is empty when there is none. The getters below must give back the full name, not just
        // the part after the folder.
        file.SetSourceFileName(name);
        file.SetDestinationFileName(name);
        QCOMPARE(file.SourcePath, folder);
        QCOMPARE(file.DestinationPath, folder);
        QCOMPARE(file.SourceFileName(), name);
        QCOMPARE(file.DestinationFileName(), name);
    }
};

QTEST_GUILESS_MAIN(TestFileParameters)
#include "tst_fileparameters.moc"
