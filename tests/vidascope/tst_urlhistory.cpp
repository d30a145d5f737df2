/*
 * Tests the URL history both as a list in memory and through the settings store. The helpers write
 * and read single numbered values directly, so Load can be checked on values that Store did not
 * write, and Store on values that Load did not read. Every test works on the home object that init
 * has just made, which is why the helpers can use it without a null check.
 */
#include "VidascopeTestHome.h"
#include "core/Registry.h"
#include "vidascope/UrlHistory.h"

#include <QtTest>

#include <memory>

// The URL history: its order after each open, and how it is read and stored.
class UrlHistoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<VidascopeTestHome> m_home;

    // QVERIFY returns from this helper only: a failed write marks the test as failed, but the
    // calling test goes on.
    void storeValue(int number, const QString& text) {
        QVERIFY(m_home->store().writeString(HKEY_LOCAL_MACHINE, UrlHistory::RegistryKey,
                                            UrlHistory::ValueName(number), text));
    }
    QString storedValue(int number) const {
        return GetRegistryString(HKEY_LOCAL_MACHINE, UrlHistory::RegistryKey,
                                 UrlHistory::ValueName(number), QStringLiteral("<none>"));
    }
    // Counts from 1 like the value names, so in a list stored in this order stream30 belongs to
    // value 30.
    static QStringList numbered(int count) {
        QStringList urls;
        for (int i = 1; i <= count; ++i)
            urls << QStringLiteral("http://host/stream%1").arg(i);
        return urls;
    }

private slots:
    // Qt Test calls init before and cleanup after each test function, and for each row of a data
    // table, so every run starts with a new home.
    void init() { m_home = std::make_unique<VidascopeTestHome>(); }
    void cleanup() { m_home.reset(); }

    void opened_data() {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("into an empty list")
            << QStringList() << "http://a" << QStringList{"http://a"};
        QTest::newRow("new one goes first") << QStringList{"http://a", "http://b"} << "http://c"
                                            << QStringList{"http://c", "http://a", "http://b"};
        // URLs are matched without regard to letter case, and the spelling just opened is the one
        // that stays.
        QTest::newRow("other letter case replaces the old entry")
            << QStringList{"http://a", "HTTP://B/X", "http://c"} << "http://b/x"
            << QStringList{"http://b/x", "http://a", "http://c"};
        QTest::newRow("equal to the last entry")
            << QStringList{"http://a", "http://b", "http://c"} << "http://c"
            << QStringList{"http://c", "http://a", "http://b"};
        // The first and the third entry both match the opened URL, so three entries shrink to two.
        QTest::newRow("every duplicate goes") << QStringList{"http://a", "http://b", "HTTP://A"}
                                              << "http://A" << QStringList{"http://A", "http://b"};
        // Blanks are not trimmed before the compare, so both spellings stay in the list.
        QTest::newRow("blanks are kept and make another entry")
            << QStringList{"http://a"} << " http://a " << QStringList{" http://a ", "http://a"};
    }
    void opened() {
        QFETCH(QStringList, start);
        QFETCH(QString, url);
        QFETCH(QStringList, expected);
        UrlHistory history;
        // The start list is built with Append because Opened would reverse its order and drop
        // duplicates before the test begins.
        for (const QString& entry : start)
            history.Append(entry);
        history.Opened(url);
        QCOMPARE(history.Entries(), expected);
    }

    void noLimitWhileRunning() {
        UrlHistory history;
        // 40 entries are more than the 25 that Load reads, which shows that this limit does not
        // apply while URLs are being opened.
        for (const QString& url : numbered(40))
            history.Opened(url);
        QCOMPARE(history.Entries().size(), 40);
        QCOMPARE(history.Entries().first(), QStringLiteral("http://host/stream40"));
    }

    void loadSkipsEmptyAndMissingValues() {
        // Value 2 is stored but empty, value 3 is missing and 25 is the last number read. The
        // entries close up, so a place in the list is not the number of its value.
        storeValue(1, "http://one");
        storeValue(2, QString());
        storeValue(4, "http://four");
        storeValue(25, "http://twentyfive");
        UrlHistory history;
        history.Load();
        QCOMPARE(history.Entries(),
                 (QStringList{"http://one", "http://four", "http://twentyfive"}));
    }

    void loadWithoutKeyGivesEmptyList() {
        UrlHistory history;
        history.Load();
        QVERIFY(history.IsEmpty());
    }

    void loadReadsOnlyTheFirst25() {
        UrlHistory written;
        for (const QString& url : numbered(30))
            written.Append(url);
        // All 30 entries are written, and reading value 30 directly proves it. The shorter list
        // further down therefore comes from Load and not from Store.
        QVERIFY(written.Store());
        QCOMPARE(storedValue(30), QStringLiteral("http://host/stream30"));

        UrlHistory read;
        read.Load();
        QCOMPARE(read.Entries(), numbered(25));
    }

    void storeReplacesTheOldValues() {
        // Fills every number that Load reads. Storing two entries must remove values 3 to 25, or
        // old URLs would come back with the next Load.
        for (int i = 1; i <= 25; ++i)
            storeValue(i, QStringLiteral("old%1").arg(i));
        UrlHistory history;
        history.Append("http://new1");
        history.Append("http://new2");
        QVERIFY(history.Store());
        QCOMPARE(storedValue(1), QStringLiteral("http://new1"));
        QCOMPARE(storedValue(2), QStringLiteral("http://new2"));
        for (int i = 3; i <= 25; ++i)
            QCOMPARE(storedValue(i), QStringLiteral("<none>"));
    }

    void storeOfEmptyListDeletesEverything() {
        storeValue(1, "http://one");
        storeValue(7, "http://seven");
        // An empty list is stored as well: it has to clear the old values and still report
        // success.
        QVERIFY(UrlHistory().Store());
        QCOMPARE(storedValue(1), QStringLiteral("<none>"));
        QCOMPARE(storedValue(7), QStringLiteral("<none>"));
    }

    void storeCreatesTheKeyAndRoundTrips() {
        // The key must be missing at the start, or the test would not show that Store creates it.
        QVERIFY(!RegistryKeyExists(HKEY_LOCAL_MACHINE, UrlHistory::RegistryKey));
        UrlHistory history;
        history.Opened("http://b");
        // Opened last, so it comes first in the list. Its backslashes and its blank have to
        // survive the round trip.
        history.Opened("C:\\Media\\Clip One.wmv");
        QVERIFY(history.Store());
        QVERIFY(RegistryKeyExists(HKEY_LOCAL_MACHINE, "software\\tolvane\\utils\\vidaprobe"));
        UrlHistory read;
        read.Load();
        QCOMPARE(read.Entries(), history.Entries());
    }

    void storeOnAClosedStoreFails() {
        SettingsStore closed(m_home->Path() + QStringLiteral("/missing-folder/x/settings.db"));
        // Opening is expected to fail because the folder is missing. Where it works all the same,
        // there is no closed store to test with, so the test is skipped and not failed.
        if (closed.isOpen())
            QSKIP("a store in a missing folder opened here");
        SettingsStore::setInstance(&closed);
        UrlHistory history;
        history.Append("http://a");
        QVERIFY(!history.Store());
        SettingsStore::setInstance(&m_home->store());
    }
};

QTEST_GUILESS_MAIN(UrlHistoryTest)
#include "tst_urlhistory.moc"
