#include "ServiceTestSupport.h"
#include "core/DatePattern.h"

#include <QtTest>

// Service-level template elements and the date-time patterns of NOW_ names.
class ServiceElementsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceTestEnvironment> env;
    std::unique_ptr<clsZNTService> service;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() {
        env = std::make_unique<ServiceTestEnvironment>(); // clock: Wed 31 Jan 2024 13:05:07
        service = std::make_unique<clsZNTService>(env->factory);
        service->PresenterFullName = "Ann Presenter";
        service->PresenterReference = "P1";
        service->ShowReference = "S9";
        service->ShowTitle = "Breakfast";
        service->ServiceName = "Radio One";
        service->NoPictureFileName = "none.jpg";
        service->LastUpdateOnServerIndex = 17;
    }
    void cleanup() {
        service.reset();
        env.reset();
    }

    void elementByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("presenter name") << "PRESENTERFULLNAME"
                                        << "Ann Presenter";
        QTest::newRow("presenter reference") << "PresenterReference"
                                             << "P1";
        QTest::newRow("show reference") << "showreference"
                                        << "S9";
        QTest::newRow("show title, lower case") << "showtitle"
                                                << "Breakfast";
        QTest::newRow("service name") << "ServiceName"
                                      << "Radio One";
        QTest::newRow("no picture") << "NoPictureFileName"
                                    << "none.jpg";
        QTest::newRow("date and time") << "CurrentDateTime"
                                       << "1/31/24 1:05:07 PM";
        QTest::newRow("date and time XML") << "CURRENTDATETIMEXML"
                                           << "2024-01-31T13:05:07";
        QTest::newRow("last update number") << "LastUpdateNumber"
                                            << "17";
        QTest::newRow("year") << "Now_yyyy"
                              << "2024";
        QTest::newRow("24-hour time") << "now_hh:nn"
                                      << "13:05";
        QTest::newRow("long pattern") << "Now_DDDD,DD MMM YYYY HH:NN"
                                      << "Wednesday,31 Jan 2024 13:05";
        QTest::newRow("any separator") << "NOW-h AM/PM"
                                       << "1 PM";
        QTest::newRow("NOW alone: general form") << "NOW"
                                                 << "1/31/24 1:05:07 PM";
        QTest::newRow("empty pattern: general form") << "Now_"
                                                     << "1/31/24 1:05:07 PM";
        QTest::newRow("unknown, as written") << "Xyz"
                                             << "Unknown tag Xyz";
        QTest::newRow("close to a name") << "ShowTitles"
                                         << "Unknown tag ShowTitles";
        QTest::newRow("empty") << ""
                               << "Unknown tag ";
    }
    void elementByName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(service->GetSpecialElementByName(name, false), expected);
        QCOMPARE(service->GetSpecialElementByName(name, true), expected);
    }

    void datePattern_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Tuesday 5 March 2024, 09:04:07
        QTest::newRow("day and month, no zeros") << "en_US"
                                                 << "d/m/yy"
                                                 << "5/3/24";
        QTest::newRow("locale date separator") << "de_DE"
                                               << "d/m/yy"
                                               << "5.3.24";
        QTest::newRow("leading zeros") << "en_US"
                                       << "dd-mm-yyyy"
                                       << "05-03-2024";
        QTest::newRow("either case") << "en_US"
                                     << "DD-MM-YYYY"
                                     << "05-03-2024";
        QTest::newRow("day names") << "en_US"
                                   << "ddd dddd"
                                   << "Tue Tuesday";
        QTest::newRow("day names of the locale") << "de_DE"
                                                 << "dddd"
                                                 << "Dienstag";
        QTest::newRow("short date") << "en_US"
                                    << "ddddd"
                                    << "3/5/24";
        QTest::newRow("long date") << "en_US"
                                   << "dddddd"
                                   << "Tuesday, March 5, 2024";
        QTest::newRow("month names") << "en_US"
                                     << "mmm mmmm"
                                     << "Mar March";
        QTest::newRow("minutes after an hour") << "en_US"
                                               << "h:m"
                                               << "9:4";
        QTest::newRow("minutes after an hour and a blank") << "en_US"
                                                           << "hh mm"
                                                           << "09 04";
        QTest::newRow("month after seconds") << "en_US"
                                             << "ss mm"
                                             << "07 03";
        QTest::newRow("n for minutes") << "en_US"
                                       << "hh:nn:ss"
                                       << "09:04:07";
        QTest::newRow("no zeros") << "en_US"
                                  << "h n s"
                                  << "9 4 7";
        QTest::newRow("day of year") << "en_US"
                                     << "y"
                                     << "65";
        QTest::newRow("weekday from Sunday") << "en_US"
                                             << "w"
                                             << "3";
        QTest::newRow("week of year") << "en_US"
                                      << "ww"
                                      << "10";
        QTest::newRow("quarter") << "en_US"
                                 << "[q]"
                                 << "[1]";
        QTest::newRow("general") << "en_US"
                                 << "c"
                                 << "3/5/24 9:04:07 AM";
        QTest::newRow("long time") << "en_US"
                                   << "ttttt"
                                   << "9:04:07 AM";
        QTest::newRow("AM/PM") << "en_US"
                               << "hh AM/PM"
                               << "09 AM";
        QTest::newRow("am/pm") << "en_US"
                               << "h am/pm"
                               << "9 am";
        QTest::newRow("A/P") << "en_US"
                             << "h:nn A/P"
                             << "9:04 A";
        QTest::newRow("a/p") << "en_US"
                             << "a/p"
                             << "a";
        QTest::newRow("escaped letters") << "en_US"
                                         << "\\d\\a\\y d"
                                         << "day 5";
        QTest::newRow("other characters") << "en_US"
                                          << "(yyyy)!"
                                          << "(2024)!";
        QTest::newRow("empty: general") << "en_US"
                                        << ""
                                        << "3/5/24 9:04:07 AM";
    }
    void datePattern() {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const QDateTime moment(QDate(2024, 3, 5), QTime(9, 4, 7));
        QCOMPARE(FormatDatePattern(moment, pattern, QLocale(locale)), expected);
    }

    void twelveHourClock_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midnight") << QTime(0, 30) << "12:30 AM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("afternoon") << QTime(23, 59) << "11:59 PM";
    }
    void twelveHourClock() {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(FormatDatePattern(QDateTime(QDate(2024, 1, 1), time), "h:nn AM/PM",
                                   QLocale(QLocale::English, QLocale::UnitedStates)),
                 expected);
    }
};

QTEST_GUILESS_MAIN(ServiceElementsTest)
#include "tst_serviceelements.moc"
