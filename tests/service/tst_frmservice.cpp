/*
 * Drives the service window through its real widgets inside a QMdiArea, with fakes recording the
 * popups and dialogs it asks for. A window test first writes the service's settings, then calls
 * Create(), which loads the window from them, and then compares the widgets with the core object
 * behind them. Rows count from 0 in the widgets but from 1 in the core's grid data, where row 0
 * holds the headers. The fixture members are shared by the tests, so init() and cleanup() must
 * reset them around each one. The last test needs no window and works on grid data alone.
 */
#include "ServiceWindowTestKit.h"
#include "core/windows/TwipsScale.h"
#include "steerlink/windows/ServerStatusStrip.h"

#include "service/GridColumns.h"
#include "service/GridView.h"
#include "service/frmService.h"
#include "steerlink/NetworkControlServer.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTcpSocket>
#include <QToolButton>
#include <QtTest>

// The service window's widgets, offscreen: load, the not-enabled notice,
// close (minimises), unload order, the grids and the mouse.
class FrmServiceTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt for each test. It owns the output factory handed to the window, so it has to outlive
    // the window.
    std::unique_ptr<kit::Environment> env;
    kit::FakeMainWindow mainWindow;
    kit::FakeDialogs dialogs;
    ControlNumbers controlNumber; // the port a window listens on, released after it
    // Owns the sub-window and, through it, the service window; resetting the area destroys both.
    std::unique_ptr<QMdiArea> area;
    // Becomes null by itself when the window is deleted, so a test can check that the window
    // survived.
    QPointer<frmService> window;
    QMdiSubWindow* sub = nullptr;

    // Settings for the service must be written before this call, because Load() reads them here.
    void Create(int number = 1) {
        area = std::make_unique<QMdiArea>();
        area->resize(900, 700);
        auto* created = new frmService(mainWindow, dialogs, env->factory);
        window = created;
        created->SetServiceNumber(qint16(number));
        created->Load();
        sub = area->addSubWindow(created);
        area->show();
        sub->show();
        // Visibility and geometry checks mean little until the area is really on screen, so wait
        // for that first.
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    }

    // The rows of a grid that show whole in its viewport.
    static int WholeRowsShown(const GridView* grid) {
        int whole = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QRect shown = grid->visualRect(grid->model()->index(row, 1));
            // QRect::bottom() is the last pixel inside the rectangle, hence the strict comparison:
            // in a viewport 60 high, a row covering 40 to 59 is still whole.
            if (shown.top() >= 0 && shown.bottom() < grid->viewport()->height())
                ++whole;
        }
        return whole;
    }

    // Every shown column is as wide as its header's text needs, and every
    // column but the last as wide as each of its texts.
    static void VerifyTextsFit(const GridView* grid) {
        const QHeaderView* header = grid->horizontalHeader();
        // Step back over hidden columns at the end, so that "last" is the last one shown. If none
        // is shown it ends at -1 and nothing is checked.
        int last = grid->columnCount() - 1;
        while (last >= 0 && grid->isColumnHidden(last))
            --last;
        for (int col = 0; col <= last; ++col) {
            if (grid->isColumnHidden(col))
                continue;
            const QString caption = grid->horizontalHeaderItem(col)->text();
            QVERIFY2(header->fontMetrics().horizontalAdvance(caption) < grid->columnWidth(col),
                     qPrintable(caption));
            // The test on col sits in the loop condition, so the last shown column skips its rows:
            // its texts may be cut, but its caption was still checked above.
            for (int row = 0; col < last && row < grid->rowCount(); ++row) {
                const QString text = grid->item(row, col)->text();
                QVERIFY2(grid->fontMetrics().horizontalAdvance(text) < grid->columnWidth(col),
                         qPrintable(text));
            }
        }
    }

    // The window at the size the main window gives it: 9825 by 2835 twips
    // in the windows' font.
    void ShowAtDesignSize() {
        const QSize design = TwipsScale::Of(*area).Size(9825, 2835);
        sub->setGeometry(QRect(QPoint(0, 0), design));
        QCoreApplication::processEvents();
        // Fails if a minimum size in the window's contents kept it larger than the design, which
        // would make the fit checks pass too easily.
        QCOMPARE(sub->size(), design);
    }

private slots:
    void init() {
        env = std::make_unique<kit::Environment>();
        // A fresh fake drops the popups recorded by the previous test.
        mainWindow = kit::FakeMainWindow();
        dialogs.shown.clear();
        dialogs.chooser.clear();
        // With this value the window loads as enabled. A test that wants the notice overwrites it
        // with 0 before Create().
        kit::SetNumber(1, "InfoSourceType", 99);
    }
    // The order matters: the window goes first, while its factory and port number still exist,
    // then the port number is released, and the environment goes last.
    void cleanup() {
        area.reset();
        controlNumber = ControlNumbers();
        env.reset();
    }

    void loadsEnabledService() {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetOutputCount(1, OutputTypeFile, 2);
        Create();
        QCOMPARE(window->pnlServiceNumber->text(), QString("1"));
        QCOMPARE(window->lblServiceName->text(), QString(" Radio One"));
        QVERIFY(window->cmdAddOutput->isEnabled());
        QVERIFY(window->cmdSettings->isVisible());
        QVERIFY(!window->pnlServiceDisabled->isVisible());
        QVERIFY(window->StatusBar1->isVisible());
        QCOMPARE(window->StatusPanel("steerlink")->text(), QString("No controller connected"));
        QVERIFY(!window->StatusPanel("bouncecontrol")->isVisible());
        QCOMPARE(window->grdItemInfo->rowCount(), 104);
        QCOMPARE(window->grdItemInfo->horizontalHeaderItem(4)->text(), QString("Information"));
        QVERIFY(window->grdItemInfo->isColumnHidden(0));
        QCOMPARE(window->grdOutputs->rowCount(), 2);
        QVERIFY(window->grdOutputs->isColumnHidden(1));
        // Widget row 1 is the second output, hence File2.
        QCOMPARE(window->grdOutputs->item(1, 4)->text(), QString("File2"));
        QCOMPARE(window->grdItemInfo->currentRow(), 50); // the current item's row
        const QStringList log = env->LogLines();
        const qsizetype loading = log.indexOf("Loading Service Window 1");
        // indexOf() gives -1 for a missing line. With this one known to be present, each "greater
        // than" check below proves both that its line exists and that it came later.
        QVERIFY(loading >= 0);
        QVERIFY(log.indexOf("Positioned and Set default text formats") > loading);
        QVERIFY(log.indexOf("Service 1 load complete") >
                log.indexOf("Positioned and Set default text formats"));
    }

    void notEnabledShowsNoticeUntilNumberClicked() {
        controlNumber = ControlNumbers(1);
        QCOMPARE(controlNumber.Count(), 1);
        kit::SetNumber(1, "InfoSourceType", 0);
        // The service gets a usable port, so the server being off below comes from the service not
        // being enabled and not from a missing port number.
        kit::SetNumber(1, "CastrelTCPControlPort", controlNumber.At(0));
        Create();
        QVERIFY(window->pnlServiceDisabled->isVisible());
        QCOMPARE(window->pnlServiceDisabled->text(),
                 QString("This Service has not been enabled\n"
                         "(To enable it, click the number to the left)"));
        QVERIFY(!window->cmdAddOutput->isEnabled());
        QVERIFY(!window->cmdForceUpdate->isEnabled());
        QVERIFY(!window->cmdSettings->isVisible());
        QVERIFY(!window->StatusBar1->isVisible());
        QCOMPARE(window->lblServiceName->text(), QString());
        QCOMPARE(window->Core().steerlinkServer().Status(), steerlink::ncsOff);
        // Number 0 means that no service is loaded behind the notice; it turns to 1 once the
        // service is enabled.
        QCOMPARE(window->ServiceInfo().ServiceNumber(), qint16(0));

        // Enabling: the settings dialog (modal) names the service.
        dialogs.settings = [] {
            // Only the name is written. InfoSourceType is still 0, yet the window must come up
            // enabled after the dialog returns true.
            kit::SetText(1, "ServiceName", "Radio One");
            return true;
        };
        QTest::mouseClick(window->pnlServiceNumber, Qt::LeftButton);
        QCOMPARE(dialogs.shown, QStringList({"settings 1", "modal"}));
        QVERIFY(!window->pnlServiceDisabled->isVisible());
        QVERIFY(window->cmdAddOutput->isEnabled());
        QCOMPARE(window->ServiceInfo().ServiceNumber(), qint16(1));
    }

    void closeBoxMinimises() {
        kit::SetText(1, "ServiceName", "Radio One");
        Create();
        sub->close();
        // The pointer would be null had the close deleted the window.
        QVERIFY(window);
        QVERIFY(sub->isMinimized());
        QVERIFY(!window->bUnloaded());
        QCOMPARE(window->ServiceInfo().ServiceNumber(), qint16(1));
    }

    void unloadOrder() {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetOutputCount(1, OutputTypeSerial, 1);
        Create();
        ServiceWindowCore& core = window->Core();
        // Passing the fixture's controlNumber keeps the port reserved until cleanup(), after the
        // window is gone.
        const int port = kit::ListenOnFreeControlPort(core, controlNumber);
        QVERIFY(port > 0);
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, quint16(6900 + port));
        QVERIFY(peer.waitForConnected(kit::kWaitMs));
        QByteArray reply; // a reply shows that the server took the connection
        // Bytes are collected because TCP may deliver the reply in several pieces.
        connect(&peer, &QTcpSocket::readyRead, this, [&] { reply += peer.readAll(); });
        peer.write("HELP\r");
        QVERIFY(QTest::qWaitFor([&] { return reply.contains("-Castrel Control Commands:"); },
                                kit::kWaitMs));

        QStringList order;
        // The environment's factory creates FakeOutput objects; the cast to a reference would
        // throw if this were another type.
        dynamic_cast<FakeOutput&>(*core.ServiceInfo().SerialOutput(1))
            .OnCall = [&](FakeOutput&, const QString& member) {
            // The server's status at the moment of storing becomes part of the entry, so one list
            // comparison checks both the order of the steps and the state of the server.
            if (member.startsWith("store"))
                order << QStringLiteral("store, listening %1").arg(core.steerlinkServer().Status());
            if (member == "stop")
                order << "stop";
        };
        connect(&core.ServiceInfo(), &clsZNTService::ServiceClosed, this,
                [&] { order << "closed"; });
        window->Unload();
        // An exact match also proves that the output was stored once and stopped once, and that
        // the service closed once.
        QCOMPARE(order, QStringList({"store, listening 0", "stop", "closed"}));
        QVERIFY(window->bUnloaded());
        // The peer learns of the closed connection through the event loop, so this has to wait and
        // not check at once.
        QVERIFY(QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; },
                                kit::kWaitMs));
        // Stored before closing: the output's settings are still there.
        QCOMPARE(GetRegistryString(HKEY_LOCAL_MACHINE, kit::ServiceKey(1) + "\\Serial",
                                   "NumberOutputs", ""),
                 QString("1"));
        // Now a close goes ahead.
        QVERIFY(window->close());
    }

    void mouseAndKeysOnGrids() {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetOutputCount(1, OutputTypeSerial, 2);
        Create();
        GridView* grid = window->grdOutputs;
        // The rectangle is in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the grid.
        const QRect second = grid->visualItemRect(grid->item(1, 2));
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, second.center());
        QCOMPARE(mainWindow.popups, QStringList({"service"}));
        // The right press also selects: widget row 1 is row 2 in the core.
        QCOMPARE(window->Core().grdOutputs.Row(), 2);

        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(dialogs.shown, QStringList({"properties 5"}));
        // Compares pointers: the dialog must receive the very output the service holds, not a
        // copy.
        QCOMPARE(dialogs.handedIn.get(), window->ServiceInfo().SerialOutput(2).get());
        grid->setFocus();
        // Return does the same as a double click and opens the properties a second time.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(dialogs.shown.size(), 2);

        QTest::mousePress(window->cmdAddOutput, Qt::RightButton);
        QCOMPARE(mainWindow.popups, QStringList({"service", "main"}));

        // A click on the free grid area below the rows keeps the selection.
        const QPoint below(5, grid->viewport()->height() - 2);
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, below);
        QCOMPARE(window->Core().grdOutputs.Row(), 2);
        QCOMPARE(mainWindow.popups.size(), 3);

        // So does a click on the header row, which shows the popup as well.
        QWidget* header = grid->horizontalHeader()->viewport();
        // The header has a viewport of its own, so a press sent to the grid's viewport would not
        // test it.
        QTest::mousePress(header, Qt::RightButton, {}, QPoint(5, header->height() / 2));
        QCOMPARE(window->Core().grdOutputs.Row(), 2);
        QCOMPARE(mainWindow.popups, QStringList({"service", "main", "service", "service"}));
    }

    void gridShowsColours() {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetOutputCount(1, OutputTypeSerial, 1);
        Create();
        // Core row 1 is widget row 0. The middle byte is green, so 0xFF00 becomes (0, 255, 0); the
        // neighbouring cell must keep the base colour.
        window->Core().grdOutputs.SetCellBackColor(1, 2, 0xFF00);
        QCOMPARE(window->grdOutputs->item(0, 2)->background().color(), QColor(0, 255, 0));
        QCOMPARE(window->grdOutputs->item(0, 3)->background().color(),
                 window->grdOutputs->palette().color(QPalette::Base));
    }

    void designSizeShowsRowsAndWholeTexts() {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetOutputCount(1, OutputTypeFile, 1);
        kit::SetOutputCount(1, OutputTypeSerial, 1);
        kit::SetOutputCount(1, OutputTypeDAB, 1);
        Create();
        ShowAtDesignSize();
        // The longest words the outputs grid shows.
        GridData& outputs = window->Core().grdOutputs;
        // Written after the resize, so the columns must already be wide enough for these words in
        // columns 2 and 3.
        outputs.SetTextMatrix(1, 2, "Encoder");
        outputs.SetTextMatrix(2, 3, "Source File Prob.");

        QVERIFY(WholeRowsShown(window->grdItemInfo) >= 3);
        QVERIFY(WholeRowsShown(window->grdOutputs) >= 3);
        VerifyTextsFit(window->grdItemInfo);
        VerifyTextsFit(window->grdOutputs);
        // The server's strip shows whole on the window too.
        const steerlink::ServerStatusStrip* strip = window->steerlinkServerStrip;
        QVERIFY(strip->isVisible());
        QVERIFY(window->rect().contains(strip->geometry()));
        QVERIFY(strip->bootButton()->isVisible());
        // A strip squeezed below its size hint could lie inside the window and still have its
        // contents cut.
        QVERIFY(strip->width() >= strip->sizeHint().width());
    }

    void informationColumnTakesTheFreeWidth() {
        kit::SetText(1, "ServiceName", "Radio One");
        kit::SetOutputCount(1, OutputTypeFile, 1);
        Create();
        ShowAtDesignSize();
        for (GridView* grid : {window->grdItemInfo, window->grdOutputs}) {
            QVERIFY(!grid->isColumnHidden(4));
            QVERIFY(grid->Data().ColWidth(4) > 0);
            QVERIFY(grid->columnWidth(4) > grid->columnWidth(2));
        }
        const int itemsBefore = window->grdItemInfo->columnWidth(4);
        sub->resize(sub->size() + QSize(200, 60));
        QCoreApplication::processEvents();
        for (GridView* grid : {window->grdItemInfo, window->grdOutputs}) {
            QVERIFY(!grid->isColumnHidden(4));
            QVERIFY(grid->Data().ColWidth(4) > 0);
            // Only Information grew; the last column ends at the viewport's edge.
            QCOMPARE(grid->columnViewportPosition(4) + grid->columnWidth(4),
                     grid->viewport()->width());
        }
        QVERIFY(window->grdItemInfo->columnWidth(4) > itemsBefore);
        // The set width of column 3 is unchanged, so the added width went to Information.
        QCOMPARE(window->Core().grdItemInfo.ColWidth(3), 600);

        // A long name is cut at the grid's edge: nothing to scroll sideways.
        window->Core().grdItemInfo.SetTextMatrix(51, 4, QString(400, QLatin1Char('x')));
        QCoreApplication::processEvents();
        GridView* items = window->grdItemInfo;
        QCOMPARE(items->columnViewportPosition(4) + items->columnWidth(4),
                 items->viewport()->width());
        QVERIFY(!items->horizontalScrollBar()->isVisible());
    }

    void currentItemIsTheTopRowWhenTheServiceOpens() {
        kit::SetText(1, "ServiceName", "Radio One");
        Create();
        ShowAtDesignSize();
        const int current = window->Core().CurrentItemRow();
        QCOMPARE(current, 51);
        // rowAt(0) is the row at the viewport's top edge: core row 51 is widget row 50.
        QCOMPARE(window->grdItemInfo->rowAt(0), current - 1);
        QCOMPARE(window->grdItemInfo->item(current - 1, 1)->text(), QString("Current"));
        // A reload scrolls it back to the top.
        window->grdItemInfo->scrollToTop();
        window->LoadSettings();
        QCoreApplication::processEvents();
        QCOMPARE(window->grdItemInfo->rowAt(0), current - 1);
    }

    void informationColumnFitsGrid_data() {
        QTest::addColumn<QList<int>>("gridWidths");
        QTest::addColumn<int>("lastWidth");
        // Others: 730 + 1250 and 90 of border.
        QTest::newRow("wide") << QList<int>{5070} << 3000;
        // 2085 less 730, 1250 and 90 leaves 15, which is still shown. One less leaves 14, and the
        // column gets width 0.
        QTest::newRow("just visible") << QList<int>{2085} << 15;
        QTest::newRow("too narrow: hidden") << QList<int>{2084} << 0;
        // The free width never goes to "Status" once Information was hidden.
        QTest::newRow("hidden, then wide again") << QList<int>{2084, 5070} << 3000;
    }
    void informationColumnFitsGrid() {
        QFETCH(QList<int>, gridWidths);
        QFETCH(int, lastWidth);
        GridData grid(5);
        // The fixed column widths must be set before fitting, as the free width is what they leave
        // over.
        SetUpOutputsGridColumns(grid);
        for (const int width : gridWidths)
            FitInformationColumn(grid, width);
        // The widths were applied in turn to one grid, so only the result of the last counts:
        // after 2084 and then 5070, Information is back at 3000.
        QCOMPARE(grid.ColWidth(4), lastWidth);
        QCOMPARE(grid.ColWidth(3), 1250);
        QCOMPARE(grid.TextMatrix(0, 4), QString("Information"));
    }
};

QTEST_MAIN(FrmServiceTest)
#include "tst_frmservice.moc"
