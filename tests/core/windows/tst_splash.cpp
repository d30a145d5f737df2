// The splash and About window: version, platform and logo texts, the
// progress label and the About use.
#include "core/FileHelpers.h"
#include "core/ProgramVersion.h"
#include "core/windows/frmSplash.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Each slot gives the window an empty temporary folder as its program folder, so a logo is found
// only where a test has written one. The folder is declared before the window and thus outlives
// it.
class TestSplash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void versionAndTexts();
    void platformText_data();
    void platformText();
    void logo_data();
    void logo();
    void progressText();
    void aboutUse();
    void floating();
};

// Qt Test runs this once before the other slots. The values are static and shared, and they must
// be set before a window that shows them is built.
void TestSplash::initTestCase() {
    ProgramVersion::Major = 2;
    ProgramVersion::Minor = 6;
    ProgramVersion::Build = 0;
    ProgramVersion::Revision = 62;
    ProgramVersion::ProductName = QStringLiteral("Tolvane Zentrix");
    ProgramVersion::CompanyName = QStringLiteral("Tolvane");
    ProgramVersion::LegalCopyright = QStringLiteral("Copyright Tolvane");
}

void TestSplash::versionAndTexts() {
    QTemporaryDir folder;
    const frmSplash splash(nullptr, folder.path());
    // Made of major, minor and revision; the build number 0 does not appear.
    QCOMPARE(splash.lblVersion->text(), QStringLiteral("Version 2.6.62"));
    QCOMPARE(splash.lblProductName->text(), QStringLiteral("Tolvane Zentrix"));
    QCOMPARE(splash.lblCompanyProduct->text(), QStringLiteral("Tolvane"));
    QCOMPARE(splash.lblCopyright->text(), QStringLiteral("Copyright Tolvane"));
    // The text comes from the running system, so this check expects the tests to run on Linux.
    QVERIFY(splash.lblPlatform->text().startsWith(QStringLiteral("Linux ")));
    // The window is never shown here, so isVisible() would be false for any child. isHidden()
    // tells whether the button itself was hidden.
    QVERIFY(splash.cmdOK->isHidden());
    QVERIFY(!splash.Floating());
}

// PlatformText is static and takes the version as an argument, so rows for other systems can be
// checked on any machine. Brackets appear only if there is service pack text.
void TestSplash::platformText_data() {
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XP SP3") << 2 << 5 << 1 << "Service Pack 3"
                            << "Windows XP/2003 (Service Pack 3)";
    QTest::newRow("7 none") << 2 << 6 << 1 << QString() << "Windows 7/2008 R2";
    // The service pack text ends at the first comma, so ", v.123" is dropped.
    QTest::newRow("comma") << 2 << 6 << 0 << "Service Pack 1, v.123"
                           << "Windows Vista/2008 (Service Pack 1)";
    // An unknown version falls back to the bare word "Platform", but its service pack text is
    // still added.
    QTest::newRow("9x unknown") << 1 << 4 << 90 << "A"
                                << "Platform (A)";
    QTest::newRow("NT 10") << 2 << 10 << 0 << QString() << "Platform";
    QTest::newRow("NT 3") << 2 << 3 << 51 << QString() << "Windows NT v3.51";
    // A minor version of 0 is left out, where 3.51 is written in full.
    QTest::newRow("NT 4") << 2 << 4 << 0 << QString() << "Windows NT v4";
    QTest::newRow("2000") << 2 << 5 << 0 << QString() << "Windows 2000";
    QTest::newRow("95") << 1 << 4 << 0 << QString() << "Windows 95";
    QTest::newRow("98") << 1 << 4 << 10 << QString() << "Windows 98";
    // The NUL is joined on as a QChar, since inside a plain C string it would end the text. What
    // follows it must not show.
    QTest::newRow("text after NUL") << 2 << 5 << 1 << QStringLiteral("SP2") + QChar(0) + "junk"
                                    << "Windows XP/2003 (SP2)";
    QTest::newRow("linux") << 3 << 6 << 1 << "Debian GNU/Linux 12 (bookworm)"
                           << "Linux 6.1 (Debian GNU/Linux 12 (bookworm))";
}

void TestSplash::platformText() {
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, servicePack);
    QFETCH(QString, expected);
    OSVersionInfo version;
    version.PlatformId = platform;
    version.MajorVersion = major;
    version.MinorVersion = minor;
    version.ServicePack = servicePack;
    QCOMPARE(frmSplash::PlatformText(version), expected);
}

void TestSplash::logo_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ownLogo");
    QByteArray bmp;
    {
        // The picture is made in memory, so the test needs no image file. The format is named
        // because a buffer has no file suffix to derive it from, and the block closes the buffer
        // before the bytes are used.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
    }
    QTest::newRow("picture") << bmp << true;
    // A file that exists but cannot be read as a picture must give the same result as no own logo.
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("not a picture") << QByteArray("not a bitmap") << false;
}

void TestSplash::logo() {
    QFETCH(QByteArray, content);
    QFETCH(bool, ownLogo);
    QTemporaryDir folder;
    QFile logo(folder.filePath(QStringLiteral("LOGO.BMP")));
    QVERIFY(logo.open(QIODevice::WriteOnly));
    logo.write(content);
    // Closing writes out buffered data; the window is built afterwards and must find the complete
    // file.
    logo.close();

    const frmSplash splash(nullptr, folder.path());
    // Exactly one of the two pictures is hidden: imgTVLogo if the file holds a picture, imgLogo if
    // not.
    QCOMPARE(splash.imgTVLogo->isHidden(), ownLogo);
    QCOMPARE(splash.imgLogo->isHidden(), !ownLogo);
}

void TestSplash::progressText() {
    QTemporaryDir folder;
    frmSplash splash(nullptr, folder.path());
    // Attached before the text is set, so that the one expected signal is counted.
    QSignalSpy changed(&splash, &frmSplash::currentActionChanged);
    splash.show();
    splash.SetCurrentAction(QStringLiteral("Initialising settings.."));
    QCOMPARE(splash.lblCurrentAction->text(), QStringLiteral("Initialising settings.."));
    QCOMPARE(changed.size(), 1);
}

void TestSplash::aboutUse() {
    QTemporaryDir folder;
    frmSplash about(nullptr, folder.path());
    about.cmdOK->setVisible(true);
    // exec() blocks, so the click is queued first and runs as soon as the dialog's event loop
    // starts.
    QTimer::singleShot(0, &about, [&about] { about.cmdOK->click(); });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
    // The button was made visible for this use only and is hidden again once the dialog closes, as
    // in a newly built window.
    QVERIFY(about.cmdOK->isHidden());
    QVERIFY(!about.isVisible());
}

void TestSplash::floating() {
    QTemporaryDir folder;
    frmSplash splash(nullptr, folder.path());
    splash.show();
    const QPoint where = splash.pos();
    // Changing the flags of a Qt window hides it, so SetFloating has to show it again and keep its
    // position; the checks below cover both.
    splash.SetFloating(true);
    QVERIFY(splash.Floating());
    QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.pos(), where);
    splash.SetFloating(false);
    QVERIFY(!splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
