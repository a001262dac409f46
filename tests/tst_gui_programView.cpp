// The batch programming view: words, colours and Done per state, and the counts across drivers.
#include "dialogs/programView.h"
#include "support-gui/Find.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <climits>

class ProgramViewTest : public QObject
{
    Q_OBJECT

private:
    // Reads the text of the label with the given object name.
    static QString text(QWidget &view, const char *name) { return Find::child<QLabel>(view, name)->text(); }

    // States are applied in order, and the view keeps its success, failure and retry counts
    // between calls, so each sequence below is traced from a fresh view.
    static void run(programView &view, const QList<int> &states)
    {
        for (int state : states)
            view.setState(state);
    }

    // Done is checked to be enabled first, because a click on a disabled button does nothing; a
    // failed QVERIFY here returns only from this helper.
    static void clickDone(programView &view)
    {
        QPushButton *done = Find::child<QPushButton>(view, "doneBtn");
        QVERIFY(done->isEnabled());
        QTest::mouseClick(done, Qt::LeftButton);
    }

    // Everything setState may touch, to prove that a value outside the table touches nothing.
    static QStringList snapshot(programView &view)
    {
        // The two enabled states are written as words, so one list comparison covers all seven
        // values.
        return {text(view, "titleLabel"), text(view, "subTitleLabel"), text(view, "successLabel"),
                text(view, "failLabel"), Find::child<QWidget>(view, "colorWidget")->styleSheet(),
                Find::child<QPushButton>(view, "doneBtn")->isEnabled() ? "done on" : "done off",
                Find::child<QPushButton>(view, "loadProfileBtn")->isEnabled() ? "load on" : "load off"};
    }

private Q_SLOTS:
    // Before any state arrives, both counters show ------ and the band has the same colour that
    // state 1 sets.
    void startsWithTheFormTexts()
    {
        programView view;
        QCOMPARE(view.windowTitle(), QString("Dialog"));
        QCOMPARE(view.minimumSize(), QSize(550, 130));
        QCOMPARE(view.maximumSize(), QSize(550, 130));
        QCOMPARE(text(view, "titleLabel"), QString("Start Programming LED Driver ......"));
        QCOMPARE(text(view, "successTitleLabel"), QString("Prog. Success :"));
        QCOMPARE(text(view, "failTitleLabel"), QString("Prog. Failure :"));
        QCOMPARE(text(view, "successLabel"), QString("------"));
        QCOMPARE(text(view, "failLabel"), QString("------"));
        QCOMPARE(text(view, "subTitleLabel"), QString("** Connect the next LED driver **"));
        QCOMPARE(Find::child<QWidget>(view, "colorWidget")->styleSheet(),
                 QString("background-color: rgb(170, 255, 127);\n"));
        QVERIFY(Find::child<QWidget>(view, "titleLabel")->styleSheet().contains("font: 24px \"Futura Md BT\";"));
    }

    // The load button is never visible, even after show and a full program cycle, though
    // eachStateShowsItsWordsColourAndDone shows that its enabled state follows Done.
    void loadProfileButtonStaysHidden()
    {
        programView view;
        view.show();
        run(view, {0, 1, 4});
        auto *load = Find::child<QPushButton>(view, "loadProfileBtn");
        QVERIFY(!load->isVisible());
        QCOMPARE(load->text(), QString("Load Profile"));
        QCOMPARE(load->iconSize(), QSize(20, 20));
        QVERIFY(!load->icon().isNull());
    }

    // Done is enabled only in states 1, 2 and 4; state 0 clears the subtitle, state 3 shows the
    // retry number, and the other states ask for the next driver.
    void eachStateShowsItsWordsColourAndDone_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("doneEnabled");
        QTest::addColumn<QString>("subTitle");
        const QString next = "** Connect the next LED driver **";
        QTest::newRow("0 programming") << 0 << "Start Programming LED Driver ......"
                                       << "background-color: rgb(255, 250, 205)" << false << "";
        QTest::newRow("1 succeeded") << 1 << "Programmed Successfully ....!"
                                     << "background-color: rgb(170, 255, 127)" << true << next;
        QTest::newRow("2 failed") << 2 << "Programmed Failed ....!"
                                  << "background-color: rgb(255, 170, 127)" << true << next;
        QTest::newRow("3 retrying") << 3 << "Programmed Failed ....!"
                                    << "background-color: rgb(255, 170, 127)" << false << "Retry 1 ......";
        QTest::newRow("4 waiting") << 4 << "Wait for LED Driver ....!"
                                   << "background-color: rgb(232, 232, 232)" << true << next;
    }

    void eachStateShowsItsWordsColourAndDone()
    {
        QFETCH(int, state);
        QFETCH(QString, title);
        QFETCH(QString, band);
        QFETCH(bool, doneEnabled);
        QFETCH(QString, subTitle);
        programView view;
        // Start from the opposite enabling so the state has to set it.
        view.setState(doneEnabled ? 0 : 4);
        view.setState(state);
        QCOMPARE(text(view, "titleLabel"), title);
        QCOMPARE(Find::child<QWidget>(view, "colorWidget")->styleSheet(), band);
        QCOMPARE(Find::child<QPushButton>(view, "doneBtn")->isEnabled(), doneEnabled);
        QCOMPARE(Find::child<QPushButton>(view, "loadProfileBtn")->isEnabled(), doneEnabled);
        QCOMPARE(text(view, "subTitleLabel"), subTitle);
    }

    // Tracing the run: the two 0, 1, 4 cycles count two successes, 0, 3, 1, 4 counts a third
    // because a retry is not a failure, and 0, 3, 3, 2 counts the one failure at state 2. Done
    // hides the view and resets both counters, so the next 1 shows 1 pcs while failures stay at
    // ------ until a 2 arrives.
    void threeSuccessesAndOneFailureAreCountedAndDoneClearsThem()
    {
        programView view;
        view.show();
        run(view, {0, 1, 4, 0, 1, 4, 0, 3, 1, 4, 0, 3, 3, 2});
        QCOMPARE(text(view, "successLabel"), QString("3 pcs"));
        QCOMPARE(text(view, "failLabel"), QString("1 pcs"));

        clickDone(view);
        QVERIFY(!view.isVisible());
        QCOMPARE(text(view, "successLabel"), QString("------"));
        QCOMPARE(text(view, "failLabel"), QString("------"));

        run(view, {0, 1});
        QCOMPARE(text(view, "successLabel"), QString("1 pcs"));
        QCOMPARE(text(view, "failLabel"), QString("------"));
        view.setState(2);
        QCOMPARE(text(view, "failLabel"), QString("1 pcs"));
    }

    // before is the last valid state set ahead of the out-of-range one; both extremes of int are
    // included.
    void statesOutsideTheTableChangeNothing_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("before");
        QTest::newRow("5 after success") << 5 << 1;
        QTest::newRow("5 while programming") << 5 << 0;
        QTest::newRow("-1 after retry") << -1 << 3;
        QTest::newRow("largest int while waiting") << INT_MAX << 4;
        QTest::newRow("smallest int after failure") << INT_MIN << 2;
    }

    void statesOutsideTheTableChangeNothing()
    {
        QFETCH(int, state);
        QFETCH(int, before);
        programView view;
        // This run leaves one success, one failure and retry 1; setting before then adds a second
        // of its own kind when it is 1, 2 or 3. The out-of-range state must leave the counters
        // alone, so the next retry is 2 or 3, and one more success and one more failure give 2 or
        // 3 pcs, with 3 only for the kind that before added.
        run(view, {0, 1, 0, 2, 0, 3});
        view.setState(before);
        const QStringList shown = snapshot(view);
        view.setState(state);
        QCOMPARE(snapshot(view), shown);
        // The counters did not move either: the next of each kind counts on from where it was.
        view.setState(3);
        QCOMPARE(text(view, "subTitleLabel"), QString("Retry %1 ......").arg(before == 3 ? 3 : 2));
        run(view, {1, 2});
        QCOMPARE(text(view, "successLabel"), QString("%1 pcs").arg(before == 1 ? 3 : 2));
        QCOMPARE(text(view, "failLabel"), QString("%1 pcs").arg(before == 2 ? 3 : 2));
    }

    // Returning to state 0 clears the subtitle but not the retry count, and even a failure and a
    // wait do not reset it, so the eleventh retry reads Retry 11.
    void retriesAreNumberedAcrossDrivers()
    {
        programView view;
        view.setState(0);
        for (int retry = 1; retry <= 10; ++retry) {
            view.setState(3);
            QCOMPARE(text(view, "subTitleLabel"), QString("Retry %1 ......").arg(retry));
            view.setState(0);
            QCOMPARE(text(view, "subTitleLabel"), QString());
        }
        run(view, {2, 4, 0});
        view.setState(3);
        QCOMPARE(text(view, "subTitleLabel"), QString("Retry 11 ......"));
    }

    // State 2 replaces the retry text with the next-driver text; after Done the first retry reads
    // Retry 1 again, so Done resets the retry count.
    void firstRetryAfterDoneIsNumberedOne()
    {
        programView view;
        view.show();
        run(view, {0, 3, 0, 3, 0, 3, 2});
        QCOMPARE(text(view, "subTitleLabel"), QString("** Connect the next LED driver **"));
        clickDone(view);
        view.show();
        run(view, {0, 3});
        QCOMPARE(text(view, "subTitleLabel"), QString("Retry 1 ......"));
    }

    // Done is disabled in states 0 and 3, so the click is ignored and the view stays visible.
    void doneCannotBeClickedWhileProgrammingOrRetrying()
    {
        programView view;
        view.show();
        auto *done = Find::child<QPushButton>(view, "doneBtn");
        for (int state : {0, 3}) {
            view.setState(state);
            QTest::mouseClick(done, Qt::LeftButton);
            QVERIFY(view.isVisible());
        }
    }
};

QTEST_MAIN(ProgramViewTest)
#include "tst_gui_programView.moc"
