/*
 * Runs a service window and a network-control client in one process and checks what text messages
 * do to the service's items, presenter, show and outputs. Before every test function and data row,
 * init() stores settings, opens the window's control port and connects a controller that must gain
 * control. A test then seeds the slots, passes a line to Send(), which runs the event loop until
 * the window logs the end of handling, and reads the service, the grid, the status panels and the
 * journal. Item slots are what the window holds now; the journal shows what was pushed to outputs,
 * and the two are checked apart because a message can change one without the other.
 */
#include "ServiceWindowTestKit.h"

#include "steerlink/NetworkControlClient.h"

#include <QTcpSocket>
#include <QtTest>

using steerlink::NetworkControlClient;

// The controller message set, sent by a real network-control client on
// 127.0.0.1 to a service window's server.
class ControllerCommandsTest : public QObject {
    Q_OBJECT

private:
    // Implicit destruction runs in reverse order of declaration, so here too the controller goes
    // first and the environment last, as in cleanup().
    std::unique_ptr<kit::Environment> env;
    std::unique_ptr<kit::Window> win;
    std::unique_ptr<NetworkControlClient> controller;
    QString received;     // every chunk the controller received
    QStringList messages; // lines the controller did not handle itself
    // An offset, not the TCP port itself: the clients connect to 6900 + port.
    int port = 0;

    // Goes through win, so it holds only between init() and cleanup(), and a reference kept from
    // it dies with the window.
    ServiceWindowCore& core() { return win->core; }
    clsZNTService& service() { return win->core.ServiceInfo(); }
    // Full pushes: updates of the file output (renumbered when the window
    // had to try another port).
    int Pushes() const {
        // The pattern is anchored at both ends, so a journal entry that merely mentions a file
        // update is not counted. The count runs from the last time the journal was cleared, which
        // init() does at its end.
        return int(env->journal.filter(QRegularExpression("^File\\d+ update$")).size());
    }
    QString Panel(const char* key) const {
        return win->core.StatusBar1.Text(QString::fromLatin1(key));
    }
    // count() compares whole log lines, unlike filter(), which finds parts of them. ClearLog()
    // sets the count back, so it belongs before a Send(), not during one.
    int Handled() const { return int(env->LogLines().count("Finished MessageFromController")); }

    // Sends a line and waits until the window has handled it.
    bool Send(const QString& line) {
        // The count is taken before the line goes out; taken afterwards, a line handled quickly
        // would be missed and the wait would run to its limit. A message the window does not
        // recognise ends the wait too, as the "unknown word" row relies on.
        const int before = Handled();
        controller->SendMessageToNetwork(line);
        return QTest::qWaitFor([&] { return Handled() > before; }, kit::kWaitMs);
    }

    // Puts Old1, Old2 and so on into next slots 1 to count; ItemIndexNumber chooses the slot. A
    // failed QVERIFY leaves this helper only: the calling test is marked as failed but runs on.
    void FillNextSlots(int count) {
        for (int i = 1; i <= count; ++i) {
            clsZNTItemInfo item;
            item.ItemName = QStringLiteral("Old%1").arg(i);
            item.ItemIndexNumber = qint16(i);
            QVERIFY(core().SetNextItem(&item, false));
        }
    }
    // Slots are numbered from 1 to 50, and a slot counts as blank when its ItemName is empty,
    // whatever its other fields hold.
    int NonBlankNextSlots() const {
        int count = 0;
        for (int i = 1; i <= 50; ++i)
            count += win->core.ServiceInfo().NextItem(i)->ItemName.isEmpty() ? 0 : 1;
        return count;
    }

private slots:
    void init() {
        // Qt Test skips cleanup() after a failed init(): what that init()
        // built goes first, in cleanup()'s order, or the old window would
        // outlive the environment its outputs journal into.
        cleanup();
        env = std::make_unique<kit::Environment>();
        // The settings are stored before the window is built. The file output makes pushes
        // countable for Pushes(); the encoder and serial outputs are the ones nearEndPreCues()
        // looks for in the journal.
        kit::SetText(1, "ServiceName", "Radio One FM");
        kit::SetOutputCount(1, OutputTypeFile, 1);
        kit::SetOutputCount(1, OutputTypeSerial, 1);
        kit::SetOutputCount(1, OutputTypeEncoder, 1);
        win = std::make_unique<kit::Window>(*env);
        port = kit::ListenOnFreeControlPort(*win);
        QVERIFY(port > 0);
        QCOMPARE(Panel("steerlink"), QString("No controller connected"));

        // One test object serves every test function, so text received in an earlier test would
        // otherwise satisfy the wait for GET_INFORMATION below at once.
        received.clear();
        messages.clear();
        controller = std::make_unique<NetworkControlClient>();
        // Both signals are connected before the connection is started, so the first chunk is
        // caught as well.
        connect(controller.get(), &NetworkControlClient::RawNetworkMessage, this,
                [this](const QString& chunk) { received += chunk; });
        connect(controller.get(), &NetworkControlClient::Message, this,
                [this](const QString& line) { messages << line; });
        controller->ConnectToNetworkController("127.0.0.1", 6900 + port, steerlink::qsrqPolite,
                                               steerlink::qsrlWaitRelease, "Castrel");
        // The window sends GET_INFORMATION after it grants control, so its arrival means the
        // handshake is over and messages can be sent. contains() wants the whole line to match.
        QVERIFY(
            QTest::qWaitFor([&] { return messages.contains("GET_INFORMATION"); }, kit::kWaitMs));
        QCOMPARE(controller->Status(), steerlink::nccHasControl);
        // Drops what loading and connecting journalled, so that each test counts its own pushes
        // from 0.
        env->journal.clear();
    }
    // Runs after each test and at the start of init(). Resetting an empty pointer does nothing, so
    // the first call, before anything is built, is harmless.
    void cleanup() {
        controller.reset();
        win.reset();
        env.reset();
    }

    // Searches the raw text, since messages holds only lines the client did not handle itself.
    // init() has already waited for GET_INFORMATION, so both words have arrived and only their
    // order is in question.
    void grantAsksForInformation() {
        const qsizetype start = received.indexOf("NET_CONTROL_START");
        QVERIFY(start >= 0);
        QVERIFY(received.indexOf("GET_INFORMATION") > start);
        // The server keeps controller names in capitals.
        QCOMPARE(Panel("steerlink"), QString("CASTREL has Control"));
        controller->DisconnectFromNetworkController();
        QVERIFY(QTest::qWaitFor([&] { return Panel("steerlink") == "No controller connected"; },
                                kit::kWaitMs));
    }

    void itemCommands_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("current") << "SET_CURRENT_ITEM ItemName=Alpha"
                                 << "current" << 0 << "Alpha";
        QTest::newRow("lower-case word") << "set_current_item ItemName=Beta"
                                         << "current" << 0 << "Beta";
        QTest::newRow("quoted value") << "SET_CURRENT_ITEM ItemName=\"Two Words\""
                                      << "current" << 0 << "Two Words";
        QTest::newRow("next 3") << "SET_NEXT_ITEM ItemIndexNumber=3 ItemName=Gamma"
                                << "next" << 3 << "Gamma";
        QTest::newRow("previous 2") << "SET_PREVIOUS_ITEM ItemIndexNumber=2 ItemName=Delta"
                                    << "previous" << 2 << "Delta";
        QTest::newRow("coming soon") << "SET_COMINGSOON_ITEM ItemName=Eps"
                                     << "coming" << 0 << "Eps";
        QTest::newRow("clear current") << "CLEAR_CURRENT_ITEM"
                                       << "current" << 0 << "";
        // The message carries no index, and slot 1 is the one expected to be emptied.
        QTest::newRow("clear next 1") << "CLEAR_NEXT_ITEM"
                                      << "next" << 1 << "";
        QTest::newRow("clear coming soon") << "CLEAR_COMINGSOON_ITEM"
                                           << "coming" << 0 << "";
        // 50 is the highest next slot. The row looks at slot 1, which must still hold its seeded
        // Old1, so a refused index must not fall back to the first slot.
        QTest::newRow("next 51 refused") << "SET_NEXT_ITEM ItemIndexNumber=51 ItemName=Zeta"
                                         << "next" << 1 << "Old1";
        QTest::newRow("unknown word") << "PLAY_SOMETHING ItemName=Eta"
                                      << "current" << 0 << "Old";
    }
    void itemCommands() {
        QFETCH(QString, message);
        QFETCH(QString, slot);
        QFETCH(int, index);
        QFETCH(QString, name);
        // The slots are seeded so that the clearing rows have something to remove and the refused
        // and unknown rows have something to keep. Without it, a message that did nothing would
        // pass the clearing rows.
        FillNextSlots(3);
        clsZNTItemInfo old;
        old.ItemName = "Old";
        QVERIFY(core().SetCurrentItem(&old, false));
        QVERIFY(core().SetComingSoonItem(&old, false));
        QVERIFY(Send(message));
        // Any slot word other than the first three, here "coming", selects the coming-soon item.
        // The index matters only for next and previous.
        const ItemInfoPtr item = slot == "current"    ? service().CurrentItem()
                                 : slot == "next"     ? service().NextItem(index)
                                 : slot == "previous" ? service().PreviousItem(index)
                                                      : service().ComingSoonItem();
        QVERIFY(item);
        QCOMPARE(item->ItemName, name);
        QCOMPARE(Pushes(), 0); // InstantUpdate is off: the timer pushes later
    }

    // The first item becomes current and the rest fill the next slots from 1: One is current, Two
    // and Three are next 1 and 2. Of the five seeded slots, 3 to 5 must be blanked, which leaves
    // two that are not blank. Unlike single item commands, a list pushes at once.
    void currentItemsList() {
        FillNextSlots(5);
        env->ClearLog();
        QVERIFY(Send("SET LOG CURRENTITEMS,ItemName=One,ItemName=Two,ItemName=Three"));
        QCOMPARE(service().CurrentItem()->ItemName, QString("One"));
        QCOMPARE(service().NextItem(1)->ItemName, QString("Two"));
        QCOMPARE(service().NextItem(2)->ItemName, QString("Three"));
        QCOMPARE(NonBlankNextSlots(), 2);
        QCOMPARE(Pushes(), 1);
        QCOMPARE(Panel("information"), QString());
        QVERIFY(env->LogLines().contains("Recieved 3 items"));
        // Row 52 of the grid shows next slot 1, and column 4 its name.
        QCOMPARE(core().grdItemInfo.TextMatrix(52, 4), QString("Two"));

        // The same list again changes nothing, so the count of pushes stays at 1 and no update is
        // left waiting for the timer.
        QVERIFY(Send("SET LOG CURRENTITEMS,ItemName=One,ItemName=Two,ItemName=Three"));
        QCOMPARE(Pushes(), 1);
        QVERIFY(!core().Information().Pending());
    }

    // Fifty items with notes make one line of some 72 KB.
    void longCurrentItemsListArrivesIntact() {
        // One text is 17 or 18 characters plus 68 times 21, about 1,445, so fifty make some
        // 72,000. It ends in a space that the window does not keep, hence trimmed() in the
        // comparisons.
        const auto notesOf = [](int i) {
            return QStringLiteral("Notes of item %1: ").arg(i) +
                   QStringLiteral("words and more words ").repeated(68);
        };
        QString message = QStringLiteral("SET LOG CURRENTITEMS");
        for (int i = 1; i <= 50; ++i)
            message += QStringLiteral(",ItemName=Item%1 Notes=\"%2\"").arg(i).arg(notesOf(i));
        QVERIFY(message.size() > 70 * 1000);
        QVERIFY(Send(message));
        QCOMPARE(service().CurrentItem()->ItemName, QString("Item1"));
        QCOMPARE(service().CurrentItem()->Notes, notesOf(1).trimmed());
        for (int i = 1; i <= 49; ++i) {
            QCOMPARE(service().NextItem(i)->ItemName, QStringLiteral("Item%1").arg(i + 1));
            QCOMPARE(service().NextItem(i)->Notes, notesOf(i + 1).trimmed());
        }
        // The long line must not cost the controller its connection or its control.
        QCOMPARE(controller->Status(), steerlink::nccHasControl);
    }

    // A list longer than the slots: the current item and one item per next
    // slot are stored, and the items after them are counted but never read.
    // One that would empty the current slot if parsed ("Promote=CURRENT")
    // stands right after the last slot; no slot refusal is logged.
    void itemsPastTheSlotsAreNotRead_data() {
        QTest::addColumn<int>("items");
        QTest::newRow("one item per slot") << 51;
        QTest::newRow("one item past the slots") << 52;
        QTest::newRow("many items past the slots") << 5000;
    }
    void itemsPastTheSlotsAreNotRead() {
        QFETCH(int, items);
        QString message = QStringLiteral("SET LOG CURRENTITEMS");
        // Item 1 is current and items 2 to 51 fill next slots 1 to 50, so item 52 is the first
        // without a slot. With 51 items the Promote item is not in the message at all.
        for (int i = 1; i <= items; ++i) {
            message += i == 52 ? QStringLiteral(",Promote=CURRENT ItemName=Late")
                               : QStringLiteral(",ItemName=Item%1").arg(i);
        }
        env->ClearLog();
        QVERIFY(Send(message));
        QCOMPARE(service().CurrentItem()->ItemName, QString("Item1"));
        for (int i = 1; i <= 50; ++i)
            QCOMPARE(service().NextItem(i)->ItemName, QStringLiteral("Item%1").arg(i + 1));
        QCOMPARE(Pushes(), 1);
        QVERIFY(env->LogLines().contains(QStringLiteral("Recieved %1 items").arg(items)));
        // Comparing with an empty list, rather than testing for emptiness, prints the offending
        // log lines when it fails.
        QCOMPARE(env->LogLines().filter("Index Number Too High"), QStringList());
    }

    // LOG has to be in capitals, while the list name may be in either case. A list without items
    // keeps the current item but still empties the next slots. Four next slots are seeded, so 4
    // means the message was ignored.
    void currentItemsListForms_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("nonBlankNext");
        QTest::newRow("log in lower case: ignored") << "SET log CURRENTITEMS,ItemName=A"
                                                    << "Old" << 4;
        QTest::newRow("list name in lower case") << "SET LOG currentitems,ItemName=A,ItemName=B"
                                                 << "A" << 1;
        QTest::newRow("no items: next slots emptied") << "SET LOG CURRENTITEMS"
                                                      << "Old" << 0;
        QTest::newRow("other list: ignored") << "SET LOG OTHERITEMS,ItemName=A"
                                             << "Old" << 4;
        QTest::newRow("nothing after SET") << "SET"
                                           << "Old" << 4;
        // {22} is read as a double quote, character 22 in hexadecimal. The name becomes "A B" with
        // its space, and as the only item it leaves no next slot filled.
        QTest::newRow("escaped items decoded")
            << "SET LOG CURRENTITEMS,Reference={22}r1{22} ItemName={22}A B{22}"
            << "A B" << 0;
    }
    void currentItemsListForms() {
        QFETCH(QString, message);
        QFETCH(QString, current);
        QFETCH(int, nonBlankNext);
        FillNextSlots(4);
        clsZNTItemInfo old;
        old.ItemName = "Old";
        QVERIFY(core().SetCurrentItem(&old, false));
        QVERIFY(Send(message));
        QCOMPARE(service().CurrentItem()->ItemName, current);
        QCOMPARE(NonBlankNextSlots(), nonBlankNext);
    }

    // The rows show which field wins: PRESENTER, then REFERENCE, then LOGIN for a presenter, and
    // SHOW before REFERENCE for a show. A message without a name field gives an empty name.
    void presenterAndShow_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::newRow("presenter, not accepted")
            << "SET_PRESENTER PRESENTER=P1 FULLNAME=\"Jo Bloggs\"" << false << "P1"
            << "Jo Bloggs";
        QTest::newRow("presenter, accepted")
            << "SET_PRESENTER PRESENTER=P1 FULLNAME=\"Jo Bloggs\"" << true << "P1"
            << "Jo Bloggs";
        QTest::newRow("reference fallback") << "SET_PRESENTER REFERENCE=R2 LOGIN=L2" << true << "R2"
                                            << "";
        QTest::newRow("login fallback") << "SET_LOGIN LOGIN=L3 FULLNAME=Sam" << true << "L3"
                                        << "Sam";
        QTest::newRow("show hour and description")
            << "SET_SHOW HOUR=H7 DESCRIPTION=Morning" << true << "H7"
            << "Morning";
        QTest::newRow("show, not accepted")
            << "SET_HOUR SHOW=S1 TITLE=Drive REFERENCE=X" << false << "S1"
            << "Drive";
        QTest::newRow("show reference fallback") << "SET_SHOW REFERENCE=X9" << true << "X9"
                                                 << "";
    }
    void presenterAndShow() {
        QFETCH(QString, message);
        QFETCH(bool, accepting);
        QFETCH(QString, reference);
        QFETCH(QString, name);
        const bool show = message.contains("_SHOW") || message.contains("_HOUR");
        service().ProcessPresenterUpdates = accepting;
        service().ProcessShowUpdates = accepting;
        QVERIFY(Send(message));
        // Reference and name are stored whether or not the service accepts such updates. The
        // accepting flag decides only the rest: a pending update, the grid row and the panel text.
        QCOMPARE(show ? service().ShowReference : service().PresenterReference, reference);
        QCOMPARE(show ? service().ShowTitle : service().PresenterFullName, name);
        QCOMPARE(core().Information().Pending(), accepting);
        // Row 104 is the show and 103 the presenter. Accepted, the first presenter reads "Jo
        // Bloggs (P1)"; not accepted, the row stays at its blank form " ()" although the service
        // holds the new values.
        const QString row = core().grdItemInfo.TextMatrix(show ? 104 : 103, 4);
        QCOMPARE(row, accepting ? name + " (" + reference + ")" : QString(" ()"));
        QCOMPARE(Panel("information"),
                 accepting ? QString("Information Update recieved, waiting..") : QString());
    }

    void clearNextItemsPushesNothing() {
        FillNextSlots(50);
        QVERIFY(Send("CLEAR_NEXT_ITEMS"));
        QCOMPARE(NonBlankNextSlots(), 0);
        // Clearing blanks the item but leaves the slot its own number.
        QCOMPARE(service().NextItem(50)->ItemIndexNumber, qint16(50));
        QVERIFY(!core().Information().Pending());
        QCOMPARE(core().grdItemInfo.TextMatrix(52, 4), QString());
        // The clock is moved by hand and the timer routine called directly, so nothing waits in
        // real time. updateStampsOnly() gets its push after 1500 ms, so 5000 ms is ample to show
        // that none is due here.
        env->clock.advanceMs(5000);
        core().tmrUpdateOutputs_Timer();
        QCOMPARE(Pushes(), 0);
    }

    // UPDATE marks an update as pending and pushes nothing itself; the push comes from the timer
    // routine once the clock has moved on.
    void updateStampsOnly() {
        QVERIFY(Send("UPDATE"));
        QVERIFY(core().Information().Pending());
        QCOMPARE(Panel("information"), QString("Forcing Information Update, waiting.."));
        QCOMPARE(Pushes(), 0);
        env->clock.advanceMs(1500);
        core().tmrUpdateOutputs_Timer();
        QCOMPARE(Pushes(), 1);
    }

    void nearEndPreCues() {
        QVERIFY(Send("CURRENTITEM_NEAREND"));
        // The doubled backslashes match the journal's written-out \r\n, not real line ends. If the
        // serial entry were absent, indexOf() would give -1 and the second check would fail, so it
        // proves both presence and order: encoder first.
        QVERIFY(env->journal.indexOf("Encoder1 script CMD SAE\\r\\n") >= 0);
        QVERIFY(env->journal.indexOf("Serial1 send SAE\\r\\n") >
                env->journal.indexOf("Encoder1 script CMD SAE\\r\\n"));
    }

    void helpAndStatusReplies_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("help") << QByteArray("HELP\r") << QByteArray("-Castrel Control Commands:");
        QTest::newRow("status") << QByteArray("STATUS?\r")
                                << QByteArray("-Service Name       : Radio One FM\r\n");
    }
    // A plain socket that does not ask for control gets its answer while the controller from
    // init() still holds it. Connecting can block, as the listening port completes it without the
    // event loop; the reply needs the loop, and may come in pieces, so it is gathered and
    // searched.
    void helpAndStatusReplies() {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, expected);
        QTcpSocket peer;
        QByteArray reply;
        connect(&peer, &QTcpSocket::readyRead, this, [&] { reply += peer.readAll(); });
        peer.connectToHost(QHostAddress::LocalHost, quint16(6900 + port));
        QVERIFY(peer.waitForConnected(kit::kWaitMs));
        peer.write(query);
        QVERIFY(QTest::qWaitFor([&] { return reply.contains(expected); }, kit::kWaitMs));
        // A query from another connection is not a controller message.
        QCOMPARE(env->LogLines().count("Finished MessageFromController"), 0);
    }

    void messageBeforeLoadDoesNothing() {
        // This second window is built but not loaded, and gets the message by a direct call
        // because it has no connection. The log is cleared after it is built, so any line found
        // comes from the call.
        kit::Window other(*env, 2);
        env->ClearLog();
        other.core.SetZNTInformation("SET_CURRENT_ITEM ItemName=Alpha");
        QCOMPARE(other.core.ServiceInfo().CurrentItem()->ItemName, QString());
        QVERIFY(env->LogLines().isEmpty());
    }
};

QTEST_MAIN(ControllerCommandsTest)
#include "tst_controllercommands.moc"
