/*
 * Drives a real tester window through its widgets, its Load, Go and close calls and its player's
 * signals, then compares what the window shows with its history and the settings store. Each test
 * or data row gets a fresh installation, so it starts with no stored history; a test that needs
 * one writes it before it creates the window. The script and codec tests emit the player's signals
 * themselves, so no media has to play.
 */
#include "VidascopeTestHome.h"
#include "core/FileHelpers.h"
#include "core/Registry.h"
#include "core/windows/frmSplash.h"
#include "vidascope/MediaPlayerControl.h"
#include "vidascope/TesterTexts.h"
#include "vidascope/UrlHistory.h"
#include "vidascope/VidascopeLogo.h"
#include "vidascope/frmTester.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

// Counts the Enter keys that reach a widget.
class KeyRecorder : public QObject {
public:
    int enterKeys = 0;

protected:
    // Counts the main Return key and the keypad's Enter alike. Returning false lets the event go
    // on to the widget, so watching changes nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                ++enterKeys;
        }
        return false;
    }
};

// The tester window, offscreen: its load step with and without a command
// line, Go and Enter in the URL box, the two text boxes and the history
// stored when it closes. The URLs name files that do not exist, so the player
// never reaches the network.
class frmTesterTest : public QObject {
    Q_OBJECT

private:
    // Has to outlive each window of a test, because windows read and write their history through
    // its store.
    std::unique_ptr<VidascopeTestHome> m_home;

    // Values are numbered from 1: the first URL goes to History1, the second to History2, and so
    // on.
    void storeHistory(const QStringList& urls) {
        for (int i = 0; i < urls.size(); ++i)
            QVERIFY(m_home->store().writeString(HKEY_LOCAL_MACHINE, UrlHistory::RegistryKey,
                                                UrlHistory::ValueName(i + 1), urls.at(i)));
    }
    // Reads the items from the box itself, so that they can be checked apart from the history they
    // mirror.
    static QStringList listed(const QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // A path in the test's own temporary folder, below a subfolder that is never created, so the
    // file is sure to be absent.
    QString missing(const QString& name) const {
        return m_home->Path() + QStringLiteral("/missing/") + name;
    }

private slots:
    void init() { m_home = std::make_unique<VidascopeTestHome>(); }
    // Ends the installation before init makes the next one; two must not overlap, since each takes
    // over the program-wide store, prompter and log level.
    void cleanup() { m_home.reset(); }

    // The list and the shown text are separate columns because they can differ: the default URL
    // and a blank command line appear in the box without becoming entries.
    void loadFillsTheUrlBox_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("shown");
        const QString a = "/missing/a.ogg";
        const QString b = "/missing/b.ogg";
        QTest::newRow("nothing stored: default test URL")
            << QStringList() << QString() << QStringList() << TesterTexts::DefaultTestUrl();
        QTest::newRow("stored history: first entry")
            << QStringList{a, b} << QString() << QStringList{a, b} << a;
        QTest::newRow("command line stands first") << QStringList{a} << b << QStringList{b, a} << b;
        // Loading puts the command line in front without looking for an equal entry: a, b with b
        // on the command line gives b, a, b. Go, by contrast, moves an entry it already has.
        QTest::newRow("command line also stored: listed twice")
            << QStringList{a, b} << b << QStringList{b, a, b} << b;
        // Three spaces are not the same as no command line: they stay in the box as they are, and
        // the default URL does not replace them.
        QTest::newRow("blank command line opens nothing")
            << QStringList() << "   " << QStringList() << "   ";
    }
    void loadFillsTheUrlBox() {
        QFETCH(QStringList, stored);
        QFETCH(QString, commandLine);
        QFETCH(QStringList, list);
        QFETCH(QString, shown);
        storeHistory(stored);
        frmTester window;
        window.Load(commandLine);
        QCOMPARE(window.History().Entries(), list);
        QCOMPARE(listed(window.comboMedia), list);
        QCOMPARE(window.comboMedia->currentText(), shown);
        // The button has to match the text after loading too, not just after an edit; for the
        // blank row it is disabled.
        QCOMPARE(window.cmdGo->isEnabled(), TesterTexts::CanGo(shown));
    }

    void goButtonFollowsTheText() {
        frmTester window;
        window.Load(QString());
        window.comboMedia->setEditText("   ");
        QVERIFY(!window.cmdGo->isEnabled());
        // One character that is not a space is enough; spaces around it do not matter.
        window.comboMedia->setEditText(" x ");
        QVERIFY(window.cmdGo->isEnabled());
        window.comboMedia->setEditText(QString());
        QVERIFY(!window.cmdGo->isEnabled());
    }

    // The keys travel as a real key press does: from the window to its focus
    // widget, the URL box, and on to the box's line edit.
    void enterRunsGoAndIsConsumed() {
        frmTester window;
        window.Load(QString());
        window.show();
        // Qt reports a focus widget only for the active window, so the focus check and the key
        // presses below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.comboMedia->setFocus();
        QCOMPARE(QApplication::focusWidget(), window.comboMedia);
        KeyRecorder passedOn;
        // A key press that a widget ignores moves on to its parent. A filter on the central widget
        // therefore sees an Enter key that the URL box let through.
        window.centralWidget()->installEventFilter(&passedOn);
        QLineEdit* edit = window.comboMedia->lineEdit();
        // Sent to the native window rather than to a widget, so that Qt picks the receiver by
        // focus.
        const auto press = [&](Qt::Key key) { QTest::keyClick(window.windowHandle(), key); };

        // Enter on a blank text adds no entry and leaves the spaces standing.
        edit->setText("   ");
        press(Qt::Key_Return);
        QVERIFY(window.History().IsEmpty());
        QCOMPARE(edit->text(), QStringLiteral("   "));

        // The capitals matter: the same path in lower case is used further down to show how
        // entries are compared.
        const QString url = missing("Clip.OGG");
        edit->setText(url);
        press(Qt::Key_Return);
        QCOMPARE(window.History().Entries(), QStringList{url});
        QCOMPARE(window.comboMedia->count(), 1);

        // Another letter case replaces the entry.
        edit->setText(url.toLower());
        // This time the keypad's Enter, so both keys are covered. There is still one entry, now in
        // the spelling typed last.
        press(Qt::Key_Enter);
        QCOMPARE(window.History().Entries(), QStringList{url.toLower()});
        QCOMPARE(window.comboMedia->currentText(), url.toLower());
        // Enter went no further than the URL box.
        QCOMPARE(passedOn.enterKeys, 0);
    }

    void windowHasTheSizeOfItsContents() {
        frmTester window;
        window.Load(QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize shown = window.size();
        // Asks for 400 by 300 pixels more. Minimum and maximum size are equal, so the window stays
        // as it was.
        window.resize(shown + QSize(400, 300));
        QCOMPARE(window.size(), shown);
        QCOMPARE(window.minimumSize(), window.maximumSize());
    }

    void goButtonReordersTheList() {
        storeHistory({"/missing/1.ogg", "/missing/2.ogg", "/missing/3.ogg"});
        frmTester window;
        window.Load(QString());
        // Changes the text only; the order of the list stays 1, 2, 3 until Go is clicked. The
        // third entry then moves to the front and the other two keep their order, giving 3, 1, 2
        // with no duplicate.
        window.comboMedia->setEditText("/missing/3.ogg");
        QTest::mouseClick(window.cmdGo, Qt::LeftButton);
        QCOMPARE(listed(window.comboMedia),
                 (QStringList{"/missing/3.ogg", "/missing/1.ogg", "/missing/2.ogg"}));
        QCOMPARE(window.comboMedia->currentText(), QStringLiteral("/missing/3.ogg"));
    }

    void closeStoresTheHistory() {
        storeHistory({"/missing/old.ogg"});
        {
            frmTester window;
            window.Load(QString());
            window.show();
            window.comboMedia->setEditText("/missing/new.ogg");
            window.Go();
            QVERIFY(window.close());
        }
        // The newest URL takes History1 and pushes the old one to History2. The default is empty,
        // so a value that was not stored fails the comparison.
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, UrlHistory::RegistryKey, "History1", ""),
                 QStringLiteral("/missing/new.ogg"));
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, UrlHistory::RegistryKey, "History2", ""),
                 QStringLiteral("/missing/old.ogg"));
        // A second window on the same store shows that the next start picks up the stored order.
        frmTester next;
        next.Load(QString());
        QCOMPARE(next.comboMedia->currentText(), QStringLiteral("/missing/new.ogg"));
    }

    void scriptCommandsAreLogged() {
        frmTester window;
        window.Load(QString());
        emit window.Player().ScriptCommand("TEXT", "Now playing");
        emit window.Player().ScriptCommand("URL", "http://host/page");
        // The line break goes before each command, not after it, so a log that began empty starts
        // with an empty line.
        QCOMPARE(window.txtScript->toPlainText(),
                 QStringLiteral("\nTEXT Now playing\nURL http://host/page"));
        // The cursor stands behind the last character, at the newest command.
        QCOMPARE(window.txtScript->textCursor().position(), window.txtScript->toPlainText().size());
    }

    void scriptLogIsCutAsItGrows() {
        frmTester window;
        window.Load(QString());
        // 9999 characters plus one line break count 10001 with CR LF.
        window.txtScript->setPlainText(QString(9998, 'x') + "\ny");
        // The cut drops the 9998 x characters but keeps the line break behind them, so y and the
        // new command remain below an empty first line.
        emit window.Player().ScriptCommand("TEXT", "z");
        QCOMPARE(window.txtScript->toPlainText(), QStringLiteral("\ny\nTEXT z"));
    }

    void newStreamShowsTheCodecs() {
        frmTester window;
        window.Load(QString());
        window.txtStreamInfo->setPlainText("old");
        // No media is open, hence 0 codecs. The new text replaces "old" instead of following it.
        emit window.Player().NewStream();
        QCOMPARE(window.txtStreamInfo->toPlainText(), QStringLiteral("Using 0 Codecs: \n"));
        QVERIFY(window.txtStreamInfo->isReadOnly());
    }

    void followUrlsBoxSetsThePlayerOnClick() {
        frmTester window;
        window.Load(QString());
        QVERIFY(!window.chkInvokeURLS->isChecked());
        QVERIFY(!window.Player().InvokeURLs());
        // click() acts as the user does and emits clicked, which setChecked() would not.
        window.chkInvokeURLS->click();
        QVERIFY(window.Player().InvokeURLs());
        window.chkInvokeURLS->click();
        QVERIFY(!window.Player().InvokeURLs());
    }

    void aboutShowsTheSharedWindowWithItsOwnPlatformLabel() {
        frmTester window;
        window.Load(QString());
        QString platform;
        QImage logo;
        bool okVisible = false;
        // Queued before the action is triggered, because the modal window holds trigger() until it
        // closes; the timer fires in that window's event loop. What it shows is copied out for
        // checking afterwards, and OK is clicked to let the test go on.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<frmSplash*>(QApplication::activeModalWidget());
            if (!about)
                return;
            platform = about->lblPlatform->text();
            logo = about->imgTVLogo->pixmap().toImage();
            okVisible = about->cmdOK->isVisible();
            about->cmdOK->click();
        });
        QAction* action = nullptr;
        for (QAction* candidate : window.findChildren<QAction*>())
            if (candidate->text() == QStringLiteral("&About"))
                action = candidate;
        QVERIFY(action);
        action->trigger();
        // Stays false if the timer found no About window, so this also proves that the window came
        // up.
        QVERIFY(okVisible);
        QCOMPARE(platform, TesterTexts::PlatformLabel(OSVersion));
        // Its own picture, not the main program's.
        QCOMPARE(logo, VidascopeLogo().toImage());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Without a call to Load, so these texts have to be in place once the window is constructed.
    void captionAndTexts() {
        frmTester window;
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("Tolvane Windows Media Player Tester + Script Viewer"));
        QCOMPARE(window.cmdGo->text(), QStringLiteral("Go"));
        QCOMPARE(window.chkInvokeURLS->text(),
                 QStringLiteral("Automatically follow URL script commands"));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(frmTesterTest)
#include "tst_frmtester.moc"
