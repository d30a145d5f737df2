/*
 * Drives a ScrollDisplay without a window: each test builds its own display, feeds it texts and
 * steps, and reads back positions, captions and the last drawing. A position is the left edge of a
 * text in twips, so it falls from the area width towards minus the text width as the text moves
 * left. Services are numbered from 1, and 0 means that there is none. setUp gives the measure and
 * the area width before it adds services, because a new service stands at that width until its
 * text is first drawn.
 */
#include "lumacast/ScrollDisplay.h"

#include <QtTest>

// The display state: texts, scroll steps, switching services and captions.
// Texts are measured at 100 twips a character.
class ScrollDisplayTest : public QObject {
    Q_OBJECT

private:
    static constexpr int kArea = 7755;

    // Measuring by character count keeps widths free of fonts: "Now playing" has 11 characters and
    // is 1100 twips wide.
    static void setUp(ScrollDisplay& display, int services) {
        display.setMeasure([](const QString& text) { return int(text.size()) * 100; });
        display.setAreaWidth(kArea);
        for (int i = 0; i < services; ++i)
            display.addService();
    }

private slots:
    void newServicesEnterFromTheRight() {
        ScrollDisplay display;
        // Without services the current number is 0. The first addService makes service 1 current,
        // and the second leaves it so.
        QCOMPARE(display.current(), 0);
        setUp(display, 2);
        QCOMPARE(display.current(), 1);
        QCOMPARE(display.position(1), kArea);
        QCOMPARE(display.position(2), kArea);
        QCOMPARE(display.caption(2), QStringLiteral("Tolvane Ltd. DAB Server"));
        QVERIFY(!display.drawing().present);
    }

    void newText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Now playing"
                               << "Now playing";
        // Breaks are dropped and no blank takes their place, so the two words join into 11
        // characters.
        QTest::newRow("CR LF run together") << "Artist\r\nTitle"
                                            << "ArtistTitle";
        QTest::newRow("lone breaks") << "\na\rb\n"
                                     << "ab";
    }
    void newText() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        ScrollDisplay display;
        setUp(display, 1);
        display.newText(1, text, true);
        QCOMPARE(display.text(1), stored);
        // The width belongs to the stored text, not the one passed in: "\na\rb\n" has 5
        // characters, but "ab" remains and measures 200.
        QCOMPARE(display.textWidth(1), int(stored.size()) * 100);
        // Drawn once, one step in from the right edge.
        QCOMPARE(display.position(1), kArea - ScrollDisplay::kStepTwips);
        QCOMPARE(display.drawing().text, stored);
        QCOMPARE(display.drawing().position, kArea - ScrollDisplay::kStepTwips);
    }

    void newTextKeepsPositionUnlessReset() {
        ScrollDisplay display;
        setUp(display, 1);
        display.newText(1, "abc", true);
        display.step();
        display.newText(1, "defg", false);
        // Three steps in all: newText with reset draws one step in, step() makes the second, and
        // newText without reset draws from where the text stands and makes the third.
        QCOMPARE(display.position(1), kArea - 3 * ScrollDisplay::kStepTwips);
        display.newText(1, "x", true);
        QCOMPARE(display.position(1), kArea - ScrollDisplay::kStepTwips);
    }

    void textOutsideTheServicesIsIgnored() {
        ScrollDisplay display;
        setUp(display, 1);
        // Numbers just below and just above the only service; neither may store or draw anything.
        display.newText(0, "a", true);
        display.newText(2, "a", true);
        QVERIFY(!display.drawing().present);
    }

    // The text leaves on the left, then comes back in at the right edge.
    void wrapsOnceTheTextHasLeft() {
        ScrollDisplay display;
        setUp(display, 1);
        display.newText(1, "ab", true); // width 200
        // Counting starts at 1 because newText has already moved the text one step. The limit of
        // 1000 ends the test if the display stops moving.
        int steps = 1;
        while (display.position(1) + display.textWidth(1) >= 0) {
            QVERIFY(display.step());
            QVERIFY(++steps < 1000);
        }
        const int gone = display.position(1);
        // The loop ends at the first position below -200, where the right edge has passed 0. The
        // position before it was at least -200, so the lower bound holds for steps of up to 50
        // twips. The return to the right edge comes only with the next step.
        QVERIFY(gone < -200 && gone >= -250);
        QVERIFY(display.step());
        QCOMPARE(display.position(1), kArea - ScrollDisplay::kStepTwips);
    }

    void nothingDrawnWithoutText() {
        ScrollDisplay display;
        setUp(display, 2);
        QVERIFY(!display.step());
        display.newText(1, "first", true);
        // An empty text gives the display nothing to draw, so step() returns false from here on.
        display.newText(1, "", true);
        QVERIFY(!display.step());
        // The area keeps the last drawing.
        QCOMPARE(display.drawing().text, QStringLiteral("first"));
        QVERIFY(!ScrollDisplay().step());
    }

    void textForAHiddenServiceWaits() {
        ScrollDisplay display;
        setUp(display, 2);
        display.newText(1, "one", true);
        display.newText(2, "two", true);
        QCOMPARE(display.drawing().text, QStringLiteral("one"));
        // Service 2 is not shown, so its text is stored without the first step that newText makes
        // for the shown service.
        QCOMPARE(display.position(2), kArea);
        // Moves service 1 only: after show(2) the next step still draws "two" just one step in
        // from the edge.
        display.step();
        display.show(2);
        QVERIFY(display.step());
        QCOMPARE(display.drawing().text, QStringLiteral("two"));
        QCOMPARE(display.drawing().position, kArea - ScrollDisplay::kStepTwips);
    }

    void arrowsWrapAndTakeThePosition_data() {
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("shown");
        QTest::newRow("next") << 3 << true << 2;
        // From service 1 of 3, the previous one is 3. With a single service both arrows lead back
        // to 1, which keeps its position.
        QTest::newRow("previous wraps to the last") << 3 << false << 3;
        QTest::newRow("one service, next") << 1 << true << 1;
        QTest::newRow("one service, previous") << 1 << false << 1;
    }
    void arrowsWrapAndTakeThePosition() {
        QFETCH(int, services);
        QFETCH(bool, next);
        QFETCH(int, shown);
        ScrollDisplay display;
        setUp(display, services);
        display.newText(1, "text", true);
        display.step();
        const int taken = display.position(1);
        // Gives the target a caption that differs from the plain one of the service it takes over
        // from.
        if (shown != 1)
            display.setConnected(shown, true, "10.0.0.1", "Studio");
        next ? display.showNext() : display.showPrevious();
        QCOMPARE(display.current(), shown);
        QCOMPARE(display.position(shown), taken);
        QCOMPARE(display.windowCaption(), display.caption(shown));
    }

    void popupChoiceKeepsOwnPositionAndCaption() {
        ScrollDisplay display;
        setUp(display, 2);
        display.setConnected(2, true, "a", "b");
        // Puts the plain caption back in the window after service 2's connection had changed it.
        // The choice of service 2 below leaves it there, unlike the arrows, and does not hand over
        // service 1's position either.
        display.setConnected(1, false, "", "");
        display.newText(1, "text", true);
        display.show(2);
        QCOMPARE(display.current(), 2);
        QCOMPARE(display.position(2), kArea);
        QCOMPARE(display.windowCaption(), QStringLiteral("Tolvane Ltd. DAB Server"));
        // There is no service 5, so the choice is ignored and service 2 stays.
        display.show(5);
        QCOMPARE(display.current(), 2);
    }

    void captions() {
        ScrollDisplay display;
        setUp(display, 2);
        // The "%1" in the name must come through as it is; filling in name and host one after the
        // other would put the host in its place.
        display.setConnected(2, true, "127.0.0.1", "ZNT %1");
        QCOMPARE(display.caption(2),
                 QStringLiteral("Tolvane Ltd. DAB Server - ZNT %1(127.0.0.1) connected"));
        // The window shows it, though service 1 is the one shown.
        QCOMPARE(display.windowCaption(), display.caption(2));
        QCOMPARE(display.current(), 1);
        display.setDisconnected(2);
        QCOMPARE(display.caption(2), ScrollDisplay::kCaption);
        QCOMPARE(display.windowCaption(), ScrollDisplay::kCaption);
        display.setConnected(2, true, "h", "c");
        // A false flag gives the plain caption even when a host and a name come with it, just as
        // setDisconnected does.
        display.setConnected(2, false, "h", "c");
        QCOMPARE(display.windowCaption(), ScrollDisplay::kCaption);
    }

    // A smaller area keeps positions inside it and puts the others at its
    // edge; widths stay as measured.
    void smallerAreaClampsPositions() {
        ScrollDisplay display;
        setUp(display, 2);
        display.newText(1, "abc", true);
        for (int i = 0; i < 70; ++i)
            display.step();
        const int inside = display.position(1);
        // newText and the loop make 71 steps, so the text has to be more than 2955 twips in from
        // 7755 to lie inside the new width before the area shrinks.
        QVERIFY(inside < 4800);
        display.setAreaWidth(4800);
        QCOMPARE(display.position(1), inside);
        // Service 2 had no text and still stood at 7755, outside the new area, so it moves to the
        // new edge.
        QCOMPARE(display.position(2), 4800);
        QCOMPARE(display.textWidth(1), 300);
    }
};

QTEST_GUILESS_MAIN(ScrollDisplayTest)
#include "tst_scrolldisplay.moc"
