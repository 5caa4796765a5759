/*
 * Drives the message dialog, window placement, the counting bar, the list helpers and the steps by
 * which a program opens its database. nShowMessage returns only when the dialog has closed, so the
 * dialog tests first queue an action with whileShown and then make the call. Where no dialog is
 * wanted, a MessageScript in scope records the messages and answers them, and FileDialog hands out
 * file names queued beforehand. Window places and the last database file go through the stored
 * settings, which outlive a single call, so the tests set the values they depend on first.
 */
#include "AuditSupport.h"
#include "CountingBar.h"
#include "Doubles.h"
#include "ListHelpers.h"
#include "OpenDatabase.h"
#include "Placement.h"
#include "Schema.h"
#include "SchemaText.h"
#include "Settings.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "VMessage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace {
// Acts on the message dialog once it is up.
void whileShown(std::function<void(frmVMessage*)> act)
{
    // The timer fires once an event loop runs, which is inside nShowMessage, so whileShown must be
    // called before it. The action is copied because it runs after this function has returned;
    // what it captures by reference must last until nShowMessage is done. A failed wait leaves
    // only this lambda, without running the action.
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(activeMessageDialog() && activeMessageDialog()->isVisible());
        act(activeMessageDialog());
    });
}
// A vertical bar that tells where its arrows are drawn.
class ArrowBar : public QScrollBar
{
public:
    ArrowBar() : QScrollBar(Qt::Vertical) {}
    QPoint arrow(QStyle::SubControl which) const
    {
        // initStyleOption is protected, which is why a subclass is needed. The style itself tells
        // where it draws the arrow, so a click on the middle of that area does not depend on how
        // wide or high the style makes it.
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, which, this).center();
    }
};
} // namespace

// Windows are really shown, because frames, focus and screen limits can only be checked on a
// visible window.
class TestUi : public QObject
{
    Q_OBJECT
private slots:
    void informCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("any key") << "key";
        QTest::newRow("click on the message") << "label";
        QTest::newRow("click on the background") << "background";
    }
    void informCloses()
    {
        QFETCH(QString, how);
        // The other rows get a minute, so it is the key or the click that ends the dialog and not
        // its timer. The answer is the same either way and could not tell them apart.
        const int timeout = how == QLatin1String("timeout") ? 150 : 60000;
        if (how == QLatin1String("timeout")) {
            // The caller's pause runs on the dialog's timer, driven here rather than waited for.
            whileShown([timeout](frmVMessage* d) {
                QVERIFY(d->tmrTimeOut->isActive());
                QCOMPARE(d->tmrTimeOut->interval(), timeout);
                // Fires the timer's signal directly, after the lines above have shown that it is
                // running with the caller's interval.
                QVERIFY(QMetaObject::invokeMethod(d->tmrTimeOut, "timeout"));
            });
        } else {
            whileShown([how](frmVMessage* d) {
                QCOMPARE(d->lblPrompt->text(), QStringLiteral("Press any key to continue"));
                // A plain message has no button; the prompt tells the user how to go on.
                QVERIFY(!d->cmd1->isVisible());
                if (how == QLatin1String("key"))
                    QTest::keyClick(d, Qt::Key_Q);
                else if (how == QLatin1String("label"))
                    QTest::mouseClick(d->lblMessage, Qt::LeftButton);
                else
                    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
            });
        }
        QCOMPARE(nShowMessage(QStringLiteral("Clocked IN Successfully!"),
                              QStringLiteral("Zelpunch"), kInform, nullptr, timeout),
                 int(kAnswerNone));
        // The dialog must be gone when the call returns, or the next whileShown could act on the
        // old one.
        QVERIFY(!activeMessageDialog());
    }

    void questions_data()
    {
        QTest::addColumn<int>("style");
        // Names what the queued action does: click a button, press Enter or Space with a button in
        // focus, or try the inputs that must not answer.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes") << int(kYesNo) << "cmd1" << int(kAnswerFirst);
        QTest::newRow("No") << int(kYesNo) << "cmd2" << int(kAnswerSecond);
        QTest::newRow("Retry by Enter") << int(kRetryCancel) << "enter1" << int(kAnswerFirst);
        QTest::newRow("Cancel by Space") << int(kRetryCancel) << "space2" << int(kAnswerSecond);
        // A question must not be answered by accident. Only its time-out ends this row, with an
        // answer of its own that is neither button's.
        QTest::newRow("text clicks and Esc ignored, then time-out")
            << int(kYesNo) << "ignored" << int(kAnswerTimedOut);
    }
    void questions()
    {
        QFETCH(int, style);
        QFETCH(QString, action);
        QFETCH(int, result);
        whileShown([style, action](frmVMessage* d) {
            QCOMPARE(d->cmd1->text(),
                     style == kYesNo ? QStringLiteral("Yes") : QStringLiteral("Retry"));
            QCOMPARE(d->cmd2->text(),
                     style == kYesNo ? QStringLiteral("No") : QStringLiteral("Cancel"));
            QVERIFY(d->lblPrompt->text().isEmpty());
            if (action == QLatin1String("cmd1"))
                QTest::mouseClick(d->cmd1, Qt::LeftButton);
            else if (action == QLatin1String("cmd2"))
                QTest::mouseClick(d->cmd2, Qt::LeftButton);
            else if (action == QLatin1String("enter1")) {
                // The key is sent to the dialog while the first button has the focus, and it must
                // count as that button.
                d->cmd1->setFocus();
                QTest::keyClick(d, Qt::Key_Return);
            } else if (action == QLatin1String("space2")) {
                // Here the key goes to the focused button itself.
                d->cmd2->setFocus();
                QTest::keyClick(d->cmd2, Qt::Key_Space);
            } else {
                QTest::mouseClick(d->lblMessage, Qt::LeftButton);
                QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
                QTest::keyClick(d, Qt::Key_Escape);
                // Still open after both clicks and Esc, so nothing but the time-out is left to
                // close it.
                QVERIFY(d->isVisible());
            }
        });
        // Only the "ignored" row needs a time-out to end. 300 ms leaves room for its clicks, which
        // have to come while the dialog is still open.
        const int timeout = action == QLatin1String("ignored") ? 300 : 0;
        QCOMPARE(
            nShowMessage(QStringLiteral("Replace template?"), QString(), style, nullptr, timeout),
            result);
    }

    // Centred over its owner, but never partly off the screen, even when the owner is.
    void placedOverOwnerOnScreen_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::newRow("owner on screen") << QRect(100, 80, 500, 400);
        QTest::newRow("owner off the top left") << QRect(-150, -100, 200, 120);
        // Far beyond an ordinary screen, so the dialog has to be pulled back to be seen at all.
        QTest::newRow("owner off the bottom right") << QRect(5000, 5000, 300, 200);
    }
    void placedOverOwnerOnScreen()
    {
        QFETCH(QRect, owner);
        QWidget w;
        w.setGeometry(owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QRect seen;
        whileShown([&](frmVMessage* d) {
            // Measured while the dialog is up, since it is gone once nShowMessage returns. The
            // frame is taken too, because the title bar must also stay on the screen.
            seen = d->frameGeometry();
            QTest::keyClick(d, Qt::Key_Space);
        });
        nShowMessage(QStringLiteral("Message"), QStringLiteral("T"), kInform, &w);
        const QRect area = w.screen()->availableGeometry();
        QVERIFY2(area.contains(seen), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(seen.left())
                                                     .arg(seen.top())
                                                     .arg(seen.width())
                                                     .arg(seen.height())));
        const QRect o = w.frameGeometry();
        // Exact centring can be asked for only when the owner is wholly on the screen; otherwise
        // the dialog has been moved to fit.
        if (area.contains(o)) {
            // With an owner at 100 that is 500 wide and a dialog 300 wide, the left edge belongs
            // at 100 + (500 - 300) / 2 = 200. One pixel is allowed for halving an odd difference.
            QVERIFY(qAbs(seen.left() - (o.left() + (o.width() - seen.width()) / 2)) <= 1);
            QVERIFY(qAbs(seen.top() - (o.top() + (o.height() - seen.height()) / 2)) <= 1);
        }
    }

    // A sentence stays on one line: the dialog widens before it wraps, up to two thirds of the
    // screen.
    void messageWidensBeforeWrapping()
    {
        const QString sentence = QStringLiteral("You Are Not Allowed To Clock In At This Time!");
        int lines = 0;
        whileShown([&](frmVMessage* d) {
            const QFontMetrics fm(d->lblMessage->font());
            // The height the text needs at the label's present width, divided by the height of a
            // line, gives the number of lines.
            lines = d->lblMessage->heightForWidth(d->lblMessage->width()) / fm.lineSpacing();
            QVERIFY(d->frameGeometry().width() <= d->screen()->availableGeometry().width());
            QTest::keyClick(d, Qt::Key_Space);
        });
        nShowMessage(sentence, QString(), kInform, nullptr);
        // The count starts at 0, so the test also fails if the action never ran.
        QCOMPARE(lines, 1);
    }

    // Any window placed over another stays inside the screen; larger than the area, its corner
    // does.
    void placementKeepsWindowsOnScreen_data()
    {
        // Given relative to the corner of the usable screen area, and moved there by the test.
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QSize>("size");
        QTest::newRow("fits, centred") << QRect(0, 0, 400, 300) << QSize(200, 100);
        // Centring alone would put the left edge at 50 - 150 = -100, so the window has to be
        // shifted to the right.
        QTest::newRow("wider than its owner at the left edge")
            << QRect(0, 0, 100, 100) << QSize(300, 100);
        QTest::newRow("larger than the screen") << QRect(0, 0, 100, 100) << QSize(9000, 9000);
    }
    void placementKeepsWindowsOnScreen()
    {
        QFETCH(QRect, over);
        QFETCH(QSize, size);
        QWidget owner;
        // The usable area need not begin at 0,0, for example where a panel takes the top of the
        // screen.
        owner.setGeometry(over.translated(owner.screen()->availableGeometry().topLeft()));
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QWidget w(&owner, Qt::Dialog);
        w.resize(size);
        w.show();
        // Called after show, because the size of the window frame is known only then.
        placeCentred(&w, &owner);
        const QRect area = owner.screen()->availableGeometry();
        const QRect f = w.frameGeometry();
        // Holds for all three rows: even a window too large for the screen keeps its title bar's
        // left end within reach.
        QVERIFY(area.contains(f.topLeft()));
        if (size.width() <= area.width() && size.height() <= area.height()) {
            QVERIFY(area.contains(f));
            const QRect o = owner.frameGeometry();
            // A window wider than its owner may have been shifted to stay on the screen, so its
            // centre is not compared.
            if (f.width() <= o.width())
                QVERIFY(qAbs(f.center().x() - o.center().x()) <= 1);
        }
    }

    // A window comes back where it was closed; closed maximised, it keeps its last normal
    // place; a stored value that makes no sense gives way to the default.
    void windowPlaceKept()
    {
        const QString app = QStringLiteral("ZelTest");
        const QString section = QStringLiteral("Window Position");
        // The second argument is put before each key, as in Probe_State and Probe_Width, which the
        // test reads and writes directly below.
        const WindowPlace place(app, QStringLiteral("Probe_"));
        QWidget w;
        w.setGeometry(
            QRect(w.screen()->availableGeometry().topLeft() + QPoint(60, 40), QSize(300, 200)));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        place.save(&w);
        QCOMPARE(Settings::read(app, section, QStringLiteral("Probe_State")), QStringLiteral("0"));
        const QPoint normalAt = w.frameGeometry().topLeft();
        const QSize normalSize = w.size();
        // The argument is what comes back when nothing usable is stored. Two pixels are allowed
        // for rounding.
        QVERIFY((place.topLeft({}) - normalAt).manhattanLength() <= 2);
        // The fallback of 1 by 1 is so small that it could not pass for the saved size.
        const QSize back = place.size(1, 1);
        QVERIFY(qAbs(back.width() - normalSize.width()) <= 1 &&
                qAbs(back.height() - normalSize.height()) <= 1);

        w.setWindowState(Qt::WindowMaximized);
        place.save(&w);
        // The state says maximised, while the place and size stay those of the normal window, so
        // it has somewhere to return to.
        QCOMPARE(place.state(), 2);
        QVERIFY((place.topLeft({}) - normalAt).manhattanLength() <= 2);
        QVERIFY(qAbs(place.size(1, 1).width() - normalSize.width()) <= 1);

        // The place alone, for a window whose state is not kept.
        w.setWindowState(Qt::WindowNoState);
        // Cleared first, so that a state written by savePlace would show.
        Settings::write(app, section, QStringLiteral("Probe_State"), {});
        place.savePlace(&w);
        QVERIFY(Settings::read(app, section, QStringLiteral("Probe_State")).isEmpty());

        // One value of each bad kind: a size that is not a number, a size of zero and a position
        // that is not a number.
        Settings::write(app, section, QStringLiteral("Probe_Width"), QStringLiteral("abc"));
        Settings::write(app, section, QStringLiteral("Probe_Height"), QStringLiteral("0"));
        Settings::write(app, section, QStringLiteral("Probe_Left"), QStringLiteral("x"));
        // The fallback size is given in twips and comes back in pixels.
        QCOMPARE(place.size(1500, 3000), QSize(twipsToPixels(1500), twipsToPixels(3000)));
        // Only the left edge was spoiled. The stored top is still good, so y is not compared with
        // the fallback.
        QCOMPARE(place.topLeft({7, 8}).x(), 7);
        // The state was cleared above, and an empty value reads as a normal window.
        QCOMPARE(place.state(), 0);
    }

    // An ordinary vertical scroll bar grows downwards. Here the upper arrow, the Up key and the
    // wheel turned away must raise the value by one.
    void countingBarCountsUp_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::newRow("upper arrow") << "upper" << 5 << 6;
        QTest::newRow("lower arrow") << "lower" << 5 << 4;
        // At either end of the range 1 to 9 the value stays where it is and does not wrap round.
        QTest::newRow("upper arrow at the top") << "upper" << 9 << 9;
        QTest::newRow("lower arrow at the bottom") << "lower" << 1 << 1;
        QTest::newRow("Up key") << "keyUp" << 5 << 6;
        QTest::newRow("Down key") << "keyDown" << 5 << 4;
        QTest::newRow("wheel away") << "wheelAway" << 5 << 6;
    }

    void countingBarCountsUp()
    {
        QFETCH(QString, input);
        QFETCH(int, start);
        QFETCH(int, expected);
        ArrowBar bar;
        bar.setRange(1, 9);
        bar.setPageStep(1);
        bar.setFixedHeight(34);
        // Converted before the value is set, so start and expected are both read on the finished
        // bar.
        makeCountingBar(&bar);
        bar.setValue(start);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // On a vertical bar SubLine is the upper arrow and AddLine the lower one.
        if (input == "upper")
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.arrow(QStyle::SC_ScrollBarSubLine));
        else if (input == "lower")
            QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.arrow(QStyle::SC_ScrollBarAddLine));
        else if (input == "keyUp")
            QTest::keyClick(&bar, Qt::Key_Up);
        else if (input == "keyDown")
            QTest::keyClick(&bar, Qt::Key_Down);
        else {
            const QPointF at(bar.width() / 2.0, bar.height() / 2.0);
            // An angle of 120 is one notch of an ordinary wheel, and positive means away from the
            // user.
            QWheelEvent wheel(at, bar.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            // Delivered at once and not queued, so the value can be read on the next line.
            QApplication::sendEvent(&bar, &wheel);
        }
        QCOMPARE(bar.value(), expected);
    }

    // The dialog's styles and answers keep the numbers its callers have always compared.
    void answerValuesKeepTheirNumbers()
    {
        // Renumbering the names would still compile everywhere, but would fail here.
        QCOMPARE(int(kYesNo), 4);
        QCOMPARE(int(kRetryCancel), 8);
        QCOMPARE(int(kAnswerFirst), 6);
        QCOMPARE(int(kAnswerSecond), 7);
        QCOMPARE(int(kAnswerTimedOut), 2);
    }

    void scriptAnswersWithoutDialog()
    {
        MessageScript script;
        // One answer for three messages: the first question uses it up, the second gets the
        // script's default, the second button, and the plain message gets none.
        script.answer(kAnswerFirst);
        QCOMPARE(nShowMessage(QStringLiteral("Q1"), QStringLiteral("T"), kYesNo, nullptr, 3000),
                 int(kAnswerFirst));
        QCOMPARE(nShowMessage(QStringLiteral("Q2"), QStringLiteral("T"), kRetryCancel, nullptr),
                 int(kAnswerSecond));
        QCOMPARE(nShowMessage(QStringLiteral("Info"), QStringLiteral("T"), kInform, nullptr),
                 int(kAnswerNone));
        QCOMPARE(script.texts(), (QStringList{"Q1", "Q2", "Info"}));
        // The time-out is recorded and not waited for.
        QCOMPARE(script.shown[0].timeoutMs, 3000);
    }

    void listHelpers()
    {
        ScratchDatabase scratch;
        auto db = scratch.open();
        // The middle row has a Null description, to show that it is neither skipped nor moved.
        QVERIFY(db->execute(
            QStringLiteral("INSERT INTO CustomPersonalFields (PersonalInfoId, Description) VALUES "
                           "(1, 'Badge'), (2, NULL), (3, 'Monday shift')")));
        auto rs = db->openSet(
            QStringLiteral("SELECT * FROM CustomPersonalFields ORDER BY PersonalInfoId"));
        QListWidget list;
        QCOMPARE(FillListFromColumn(*rs, QStringLiteral("Description"), &list), 3);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(1)->text(), QString()); // Null keeps its row
        // A set without rows gives a count of 0.
        auto empty = db->openSet(QStringLiteral("SELECT * FROM Reports"));
        QCOMPARE(FillListFromColumn(*empty, QStringLiteral("ReportName"), &list), 0);

        QComboBox days;
        FillListFromArray({"Sunday", "Monday", "Tuesday"}, &days);
        // The start of an item is enough, so "Mon" finds Monday. Upper and lower case count unless
        // the third argument is false.
        QVERIFY(bSelectListItem(&days, QStringLiteral("Mon")));
        QCOMPARE(days.currentIndex(), 1);
        QVERIFY(!bSelectListItem(&days, QStringLiteral("mon")));
        QVERIFY(bSelectListItem(&days, QStringLiteral("tue"), false));
        QCOMPARE(days.currentIndex(), 2);
        // The item must begin with the text and not the other way round. A failed search leaves
        // the earlier choice in place.
        QVERIFY(!bSelectListItem(&days, QStringLiteral("Mondays")));
        QCOMPARE(days.currentIndex(), 2);
        // Every item begins with the empty text, so the first one is taken; an empty box below has
        // none to take.
        QVERIFY(bSelectListItem(&days, QString()));
        QCOMPARE(days.currentIndex(), 0);
        QComboBox none;
        QVERIFY(!bSelectListItem(&none, QString()));

        // Each source item takes the first target item that begins with it.
        QListWidget target;
        // The longer name stands first on purpose: "Abbott, Mara" removes "Abbott, Maraline",
        // which also begins with it, and the exact match stays. "Nobody" matches nothing and
        // removes nothing.
        target.addItems({"Abbott, Maraline", "Abbott, Mara", "Baptiste"});
        QListWidget source;
        source.addItems({"Abbott, Mara", "Nobody"});
        RemoveListedItems(&target, &source);
        QCOMPARE(target.count(), 2);
        QCOMPARE(target.item(0)->text(), QStringLiteral("Abbott, Mara"));

        QWidget window;
        window.resize(100, 80);
        QWidget frame(&window);
        frame.resize(300, 200);
        // Unlike a window placed on the screen, a frame larger than its parent is not held inside
        // it: (100 - 300) / 2 and (80 - 200) / 2 are both negative.
        CenterFrame(&frame, &window);
        QVERIFY(frame.x() < 0);
        QVERIFY(frame.y() < 0);

        QListWidget fields;
        FillListWithFieldNames(*db, QStringLiteral("CustomPersonalData"), &fields);
        // Each name carries its table in front.
        QCOMPARE(fields.item(0)->text(), QStringLiteral("CustomPersonalData.UserId"));
        QCOMPARE(fields.count(), 3);
    }

    // One run through the stages of a first start. The steps share the program folder and the
    // stored settings, and each leaves what the next one needs, so they cannot be reordered or run
    // alone.
    void openFlows()
    {
        QTemporaryDir programDir;
        QTemporaryDir data;
        const DatabaseProfile station = DatabaseProfile::station();
        const DatabaseProfile admin = DatabaseProfile::admin();
        // An earlier run may have left a file name behind, and the first start below must find
        // none.
        Settings::write(station.app, QStringLiteral("General"), QStringLiteral("FileName"),
                        QString());
        Settings::write(admin.app, QStringLiteral("General"), QStringLiteral("FileName"),
                        QString());

        // An installation that is not set up: the program ends at once, naming the missing file
        // and the commands that set it up; then the same for the account file alone.
        const auto notSetUp = [&](const QString& file) {
            // A script of its own for each call, so that it holds only the messages of this
            // attempt.
            MessageScript script;
            QVERIFY(!OpenDatabaseFile(station, programDir.path()));
            QCOMPARE(script.shown.size(), 1);
            const QString text = script.shown[0].text;
            QVERIFY2(text.startsWith(QStringLiteral("Zelmora is not set up on this computer: ")) &&
                         text.contains(QDir(programDir.path()).filePath(file)) &&
                         text.contains(QLatin1String("setup zelmora")) &&
                         text.contains(QLatin1String("start Zelpunch again")),
                     qPrintable(text));
            QCOMPARE(script.shown[0].title, QStringLiteral("Error!"));
        };
        // The settings file is looked for first. Once it has been saved, the same check must name
        // the account file instead.
        notSetUp(InstallSettings::fileName());
        InstallSettings install;
        install.databaseUser = QStringLiteral("zelmora");
        install.databasePassword = QStringLiteral("s3cret");
        QVERIFY(install.save(programDir.path()));
        notSetUp(AccountFile::fileName());
        // Both files are there now but their passwords differ. That ends the start with one
        // message, before any file is asked for.
        QVERIFY(AccountFile::write(programDir.path(), QStringLiteral("zelmora"),
                                   QStringLiteral("other")));
        {
            MessageScript script;
            QVERIFY(!OpenDatabaseFile(station, programDir.path()));
            QCOMPARE(script.texts(), QStringList{QStringLiteral(
                                         "Invalid username or password for this database.")});
        }
        QVERIFY(AccountFile::write(programDir.path(), QStringLiteral("zelmora"),
                                   QStringLiteral("s3cret")));

        // First start: the dialog comes first; a bad choice is remembered, refused, and the dialog
        // comes again; cancelling it ends the program.
        const QString bad = data.filePath(QStringLiteral("notes.zmr"));
        // Creates an empty file; the temporary QFile closes it at the end of the statement.
        QFile(bad).open(QIODevice::WriteOnly);
        {
            MessageScript script;
            // Two answers for two dialogs: the bad file first, then an empty name, which stands
            // for Cancel.
            FileDialog::setNextFileName(bad);
            FileDialog::setNextFileName(QString());
            QVERIFY(!OpenDatabaseFile(station, programDir.path()));
            QCOMPARE(script.texts(),
                     (QStringList{
                         bad + QStringLiteral(" is not an Zelmora file or file does not exist!"),
                         QStringLiteral("Without a Zelmora Database Zelpunch can't be run.")}));
            // The choice is stored even though it was refused.
            QCOMPARE(
                Settings::read(station.app, QStringLiteral("General"), QStringLiteral("FileName")),
                bad);
            // Both answers were used, so the dialog came exactly twice and nothing is left over
            // for the next block.
            QVERIFY(!FileDialog::hasQueued());
        }
        // A stored file that was moved away: the message, then the dialog, then a good file opens.
        const QString good = data.filePath(QStringLiteral("site.zmr"));
        QVERIFY(createDatabaseFile(good));
        // The remembered name points to a file that does not exist, as after a move.
        Settings::write(admin.app, QStringLiteral("General"), QStringLiteral("FileName"),
                        data.filePath(QStringLiteral("moved.zmr")));
        {
            MessageScript script;
            FileDialog::setNextFileName(good);
            auto db = OpenDatabaseFile(admin, programDir.path());
            QVERIFY(db);
            QCOMPARE(script.texts(), QStringList{QStringLiteral(
                                         "Cannot Locate Database or Database is read only.")});
            QCOMPARE(script.shown[0].title, QStringLiteral("Norvane Time and Attendance"));
            // The good file has replaced the lost one as the remembered name.
            QCOMPARE(
                Settings::read(admin.app, QStringLiteral("General"), QStringLiteral("FileName")),
                good);
        }
        // The next start opens the remembered file without asking.
        {
            MessageScript script;
            // No file name is queued and no message may appear: the stored name alone must do.
            QVERIFY(OpenDatabaseFile(admin, programDir.path()));
            QVERIFY(script.shown.isEmpty());
        }
    }

    // Goes from a wrong password through a login with too many rights to the station's own login,
    // all against one scratch server database.
    void openServerDatabase()
    {
        if (!ScratchDatabase::postgresConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDatabase server(QStringLiteral("postgresql"));
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // A server site has no account file: the installation account is the server login.
        QTemporaryDir programDir;
        InstallSettings install;
        // The right user with a wrong password, so the login is what fails and not the address.
        install.databaseUser = QUrl(server.location()).userName();
        install.databasePassword = QStringLiteral("wrong");
        QVERIFY(install.save(programDir.path()));
        const DatabaseProfile station = DatabaseProfile::station();
        Settings::write(station.app, QStringLiteral("General"), QStringLiteral("FileName"),
                        server.location());
        {
            MessageScript script;
            FileDialog::setNextFileName(QString());
            QVERIFY(!OpenDatabaseFile(station, programDir.path()));
            QCOMPARE(script.shown.size(), 2); // refused login, then the dialog was cancelled
            QVERIFY(script.shown[0].text.contains(QStringLiteral("is not an Zelmora file")));
        }
        // The password is right from here on, so the next refusals are about the rights of the
        // login.
        install.databasePassword = ScratchDatabase::serverPassword();
        QVERIFY(install.save(programDir.path()));
        // The login that owns the tables is refused by both programs, each naming its role.
        const DatabaseProfile admin = DatabaseProfile::admin();
        for (const auto& [profile, role] :
             {std::pair{station, "zelmora_station"}, std::pair{admin, "zelmora_admin"}}) {
            Settings::write(profile.app, QStringLiteral("General"), QStringLiteral("FileName"),
                            server.location());
            MessageScript script;
            QVERIFY(!OpenDatabaseFile(profile, programDir.path()));
            // A single message: this refusal ends the start without going on to the file dialog.
            // No file name is queued for it either.
            QCOMPARE(script.shown.size(), 1);
            QVERIFY2(script.shown[0].text.contains(QLatin1String("owns the Zelmora tables")) &&
                         script.shown[0].text.contains(QLatin1String(role)),
                     qPrintable(script.shown[0].text));
        }
        // The station's own login opens it.
        QString error;
        // The roles must be set up before a login can be put in one of them.
        QVERIFY2(server.runAsServerAdmin(serverRolesScript(), &error), qPrintable(error));
        const QString login = auditsupport::loginName(QStringLiteral("zt_uistation"));
        QVERIFY2(
            auditsupport::createLogin(server, login, QStringLiteral("zelmora_station"), &error),
            qPrintable(error));
        QUrl url(server.location());
        // The saved installation settings still name the owner of the tables. That the database
        // opens without the owner message shows that the user in the stored address is the one who
        // logs in.
        url.setUserName(login);
        Settings::write(station.app, QStringLiteral("General"), QStringLiteral("FileName"),
                        url.toString());
        {
            MessageScript script;
            auto db = OpenDatabaseFile(station, programDir.path());
            QVERIFY(db);
            QCOMPARE(db->engine(), Engine::PostgreSQL);
            // On failure the messages themselves are printed, which tell why the login was turned
            // away.
            QVERIFY2(script.shown.isEmpty(), qPrintable(script.texts().join(QLatin1Char('\n'))));
        }
        // The block above has closed the connection by now. The role belongs to the whole server,
        // so it is dropped by name.
        QVERIFY2(server.runAsServerAdmin(QStringLiteral("DROP ROLE %1;").arg(login), &error),
                 qPrintable(error));
    }
};

ZEL_TEST_MAIN(TestUi)
#include "tst_ui.moc"
