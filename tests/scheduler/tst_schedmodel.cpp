// The quarter-hour model: ranges, rounding, grid slots, the four time fields, week cells.
#include "SchedulerModel.h"
#include "TypedInput.h"

#include <QTest>

namespace {

// "8=6 9=15": the non-zero hours of a row.
QString rowText(const QuarterMatrix::Row& row)
{
    // The loop runs up to and including kHours, so a bit set in the entry past hour 23 would show
    // up in the text. An empty row gives an empty string, which compares equal to the QString()
    // used for untouched rows.
    QStringList parts;
    for (int h = 0; h <= kHours; ++h)
        if (row[std::size_t(h)])
            parts << QStringLiteral("%1=%2").arg(h).arg(row[std::size_t(h)]);
    return parts.join(QLatin1Char(' '));
}

// Turns "08:07" into 8 and 7 from the first two and last two characters, so the text needs
// two-digit hours and minutes. An empty text becomes noTime, which stands for an unset field.
DateTime hm(const QString& text)
{
    if (text.isEmpty())
        return DateTime::noTime();
    return DateTime::fromTime(text.left(2).toInt(), text.right(2).toInt());
}

// Midnight prints as "00:00" here, so an unset field must come out as an empty text to stay
// distinct from it.
QString fieldText(const DateTime& t)
{
    return t.isNoTime() ? QString() : DateFormat::hhmm24(t);
}

// "08:00-14:00 / -" : the four fields as PutTimeInTextField fills them.
QString fieldsText(const TimeFields& f)
{
    // The start alone decides whether a pair counts as empty. A start without an end would print
    // as "08:00-", so a half-filled pair is not hidden behind the dash.
    auto pair = [](const DateTime& a, const DateTime& b) {
        return a.isNoTime() ? QStringLiteral("-") : fieldText(a) + QLatin1Char('-') + fieldText(b);
    };
    return pair(f.from1, f.to1) + QStringLiteral(" / ") + pair(f.from2, f.to2);
}

// Gives the seconds since midnight, as a ShiftRecord holds them: "08:07:45" becomes 8 * 3600 + 7 *
// 60 + 45 = 29265. An empty text gives no value, which is different from "00:00:00", whose value
// is 0.
std::optional<int> secs(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The parse result is used without a check, so a mistyped time in the data table must not get
    // this far.
    return int(DateTime::parse(QStringLiteral("1899-12-30 ") + text)->secondsOfDay());
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so a new case
// usually needs a row and no code.
class TestSchedModel : public QObject
{
    Q_OBJECT
private slots:
    // An hour is a four-bit number with the first quarter in the highest bit: :00 is 8, :15 is 4,
    // :30 is 2 and :45 is 1. A full hour is therefore 15.
    void hourToMatrix_data()
    {
        QTest::addColumn<int>("sh");
        QTest::addColumn<int>("sm");
        QTest::addColumn<int>("eh");
        QTest::addColumn<int>("em");
        QTest::addColumn<QString>("expected");
        QTest::newRow("08:00-08:15") << 8 << 0 << 8 << 15 << "8=8";
        // The quarters starting at 08:15 and 08:30 are covered, so the value is 4 + 2 = 6.
        QTest::newRow("08:15-08:45") << 8 << 15 << 8 << 45 << "8=6";
        QTest::newRow("08:30-08:45") << 8 << 30 << 8 << 45 << "8=2";
        QTest::newRow("08:30-08:30") << 8 << 30 << 8 << 30 << "";
        // The first hour lacks its first quarter (4 + 2 + 1 = 7), the middle hour is full, and the
        // last one holds :00 and :15 (8 + 4 = 12).
        QTest::newRow("08:15-10:30") << 8 << 15 << 10 << 30 << "8=7 9=15 10=12";
        // The end is exclusive: hour 9 gets no bit although the shift ends at 09:00.
        QTest::newRow("08:45-09:00") << 8 << 45 << 9 << 0 << "8=1";
        // An end of 0:00 is taken as the end of the day, with the same result as 24:00 in the next
        // row. Without that rule it would count as reversed, like 16:00-08:00 below.
        QTest::newRow("22:00-00:00 ends at midnight") << 22 << 0 << 0 << 0 << "22=15 23=15";
        QTest::newRow("22:00-24:00") << 22 << 0 << 24 << 0 << "22=15 23=15";
        QTest::newRow("reversed sets nothing") << 16 << 0 << 8 << 0 << "";
    }
    void hourToMatrix()
    {
        QFETCH(int, sh);
        QFETCH(int, sm);
        QFETCH(int, eh);
        QFETCH(int, em);
        QFETCH(QString, expected);
        // Row 1 lies between two other rows, so a write that strays to either side is caught by
        // the checks on rows 0 and 2.
        QuarterMatrix m(3);
        HourToMatrix(m, 1, sh, sm, eh, em);
        QCOMPARE(rowText(m.row(1)), expected);
        QCOMPARE(rowText(m.row(0)), QString());
        QCOMPARE(rowText(m.row(2)), QString());
    }

    // Rows come in pairs on both sides of a rounding limit: minutes 7 and 8, 22 and 23, 37 and 38,
    // 52 and 53. The lower one goes down to the quarter, the upper one goes up.
    void adjustMinutes_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");
        QTest::newRow("08:07") << 8 << 7 << "08:00";
        QTest::newRow("08:08") << 8 << 8 << "08:15";
        QTest::newRow("08:22") << 8 << 22 << "08:15";
        QTest::newRow("08:23") << 8 << 23 << "08:30";
        QTest::newRow("08:37") << 8 << 37 << "08:30";
        QTest::newRow("08:38") << 8 << 38 << "08:45";
        QTest::newRow("08:52") << 8 << 52 << "08:45";
        // Rounding up from the last quarter carries into the hour: 08:53 becomes 09:00, not 08:60.
        QTest::newRow("08:53") << 8 << 53 << "09:00";
        QTest::newRow("23:53 wraps to midnight") << 23 << 53 << "00:00";
        QTest::newRow("hour 24") << 24 << 0 << "00:00";
    }
    void adjustMinutes()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        // The minute comes before the hour. Both are plain ints, so swapping them would compile
        // without complaint.
        const DateTime t = dAdjustMinutes(minute, hour);
        // 23:53 must wrap to midnight of the same day number 0. Rolling over to day 1 would still
        // print "00:00", so the text comparison below could not tell the difference.
        QCOMPARE(t.dayNumber(), qint64(0));
        QCOMPARE(DateFormat::hhmm24(t), expected);
    }

    // A slot counts from midnight in steps of 1/perHour hour. The hour is slot / perHour, and the
    // remainder picks the part of that hour: slot 17 at 2 per hour is hour 8, second half, bits 2
    // + 1 = 3.
    void setBit_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("perHour");
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("after");
        QTest::newRow("1 per hour") << 8 << 1 << true << 0 << 8 << 15;
        QTest::newRow("2 per hour, first half") << 16 << 2 << true << 0 << 8 << 12;
        QTest::newRow("2 per hour, second half") << 17 << 2 << true << 0 << 8 << 3;
        QTest::newRow("4 per hour, :00") << 32 << 4 << true << 0 << 8 << 8;
        QTest::newRow("4 per hour, :15") << 33 << 4 << true << 0 << 8 << 4;
        // Slot 35 is hour 8, remainder 3, so bit 1 is added to the 2 already there and gives 3.
        // Setting a slot must keep its neighbours.
        QTest::newRow("4 per hour, :45") << 35 << 4 << true << 2 << 8 << 3;
        QTest::newRow("clear second half") << 17 << 2 << false << 15 << 8 << 12;
        // Slot 34 is the :30 quarter with bit 2, and clearing it takes 15 to 13.
        QTest::newRow("clear one quarter") << 34 << 4 << false << 15 << 8 << 13;
        // At one slot per hour clearing removes the four bits together, including those that were
        // not set before (6 becomes 0).
        QTest::newRow("clear whole hour") << 8 << 1 << false << 6 << 8 << 0;
        // The upper limit of the grid: 95 = 23 * 4 + 3, the :45 quarter of hour 23.
        QTest::newRow("last slot of the day") << 95 << 4 << true << 0 << 23 << 1;
    }
    void setBit()
    {
        QFETCH(int, slot);
        QFETCH(int, perHour);
        QFETCH(bool, set);
        QFETCH(int, before);
        QFETCH(int, hour);
        QFETCH(int, after);
        QuarterMatrix m(2);
        // The old value goes in directly, so the result depends on SetBit alone and not on another
        // function that fills the matrix.
        m.at(hour, 1) = quint8(before);
        SetBit(m, slot, 1, perHour, set);
        QCOMPARE(int(m.at(hour, 1)), after);
        QCOMPARE(rowText(m.row(0)), QString());
    }

    // The four time fields applied to a row that held 10:00-11:00, and what a refill shows.
    void textToMatrix_data()
    {
        QTest::addColumn<QStringList>("fields"); // from1, to1, from2, to2; "" = unset
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("shifts");
        // Both pairs are set as bits in one row, so 11:00-12:00 is covered twice but stored once.
        // Reading back finds one unbroken run from 08:00 to 14:00.
        QTest::newRow("overlap merges")
            << QStringList{"08:00", "12:00", "11:00", "14:00"} << true << "08:00-14:00 / -" << 1;
        QTest::newRow("second earlier is shown first")
            << QStringList{"13:00", "17:00", "08:00", "12:00"} << true
            << "08:00-12:00 / 13:00-17:00" << 2;
        // No free quarter lies between the two pairs, so the row cannot show where one ended and
        // the other began. They come back as a single shift.
        QTest::newRow("touching pairs merge")
            << QStringList{"08:00", "12:00", "12:00", "16:00"} << true << "08:00-16:00 / -" << 1;
        // When neither pair can be used the function returns false and the old 10:00-11:00 stays
        // in the row.
        QTest::newRow("reversed pair ignored")
            << QStringList{"17:00", "08:00", "", ""} << false << "10:00-11:00 / -" << 1;
        QTest::newRow("to midnight accepted")
            << QStringList{"17:00", "00:00", "", ""} << true << "17:00-00:00 / -" << 1;
        QTest::newRow("rounded both ways")
            << QStringList{"08:07", "12:53", "", ""} << true << "08:00-13:00 / -" << 1;
        QTest::newRow("to rounding up to midnight")
            << QStringList{"23:00", "23:53", "", ""} << true << "23:00-00:00 / -" << 1;
        // 23:55 rounds to 00:00, which as a start would mean the beginning of the day instead of
        // its end. The pair is refused, not turned into a different shift.
        QTest::newRow("from rounding to midnight refused")
            << QStringList{"23:55", "00:00", "", ""} << false << "10:00-11:00 / -" << 1;
        QTest::newRow("zero length after rounding refused")
            << QStringList{"08:05", "08:06", "", ""} << false << "10:00-11:00 / -" << 1;
        // The end is 00:00 only after rounding down, so it must not be read as the end of the day.
        // Otherwise five typed minutes would fill the whole day.
        QTest::newRow("five minutes after midnight refused")
            << QStringList{"00:00", "00:05", "", ""} << false << "10:00-11:00 / -" << 1;
        // A valid second pair is enough. It replaces the old shift and moves up to the first two
        // fields on a refill.
        QTest::newRow("only the second pair")
            << QStringList{"", "", "06:00", "07:00"} << true << "06:00-07:00 / -" << 1;
        // One valid pair makes the call return true, and the reversed pair beside it is dropped
        // without a sign in the result.
        QTest::newRow("first pair kept, reversed second ignored")
            << QStringList{"08:00", "12:00", "15:00", "13:00"} << true << "08:00-12:00 / -" << 1;
        QTest::newRow("incomplete pair ignored")
            << QStringList{"08:00", "", "", ""} << false << "10:00-11:00 / -" << 1;
    }
    void textToMatrix()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, applied);
        QFETCH(QString, shown);
        QFETCH(int, shifts);
        QuarterMatrix m(2);
        // The row starts with a shift of its own, so a refused entry (old shift still there) can
        // be told from one that cleared the row.
        HourToMatrix(m, 0, 10, 0, 11, 0);
        const TimeFields f{hm(fields[0]), hm(fields[1]), hm(fields[2]), hm(fields[3])};
        QCOMPARE(TextToMatrix(0, m, f), applied);
        QCOMPARE(fieldsText(PutTimeInTextField(m, 0, kHours)), shown);
        QCOMPARE(nTimesInRow(m, 0, kHours), shifts);
        QCOMPARE(rowText(m.row(1)), QString());
        // A shift up to midnight fills hour 23 and must leave the entry at kHours at zero.
        QCOMPARE(int(m.at(kHours, 0)), 0);
    }

    // Four fields can hold two shifts. With three in the row the first and the last are shown and
    // 09:00-10:00 is left out, so nTimesInRow is what reveals the missing one.
    void threeShiftsShowFirstAndLast()
    {
        QuarterMatrix m(1);
        HourToMatrix(m, 0, 6, 0, 7, 0);
        HourToMatrix(m, 0, 9, 0, 10, 0);
        HourToMatrix(m, 0, 20, 0, 0, 0);
        QCOMPARE(nTimesInRow(m, 0, kHours), 3);
        QCOMPARE(fieldsText(PutTimeInTextField(m, 0, kHours)),
                 QStringLiteral("06:00-07:00 / 20:00-00:00"));
    }

    // The two cells of a day, judged once the editor leaves the day: ordered, never merged.
    void checkShifts_data()
    {
        QTest::addColumn<QString>("cell1");
        QTest::addColumn<QString>("cell2");
        QTest::addColumn<QString>("out1");
        QTest::addColumn<QString>("out2");
        QTest::addColumn<QString>("clash"); // a word the message holds, or "" for none
        // On a clash the function returns false and leaves both cells as typed. This differs from
        // TextToMatrix, which joins overlapping pairs.
        QTest::newRow("overlap kept as typed") << "08:00 - 12:00"
                                               << "10:30 - 14:30"
                                               << "08:00 - 12:00"
                                               << "10:30 - 14:30"
                                               << "overlap";
        QTest::newRow("earlier second swaps") << "08:00 - 12:00"
                                              << "06:00 - 07:00"
                                              << "06:00 - 07:00"
                                              << "08:00 - 12:00"
                                              << "";
        // Shifts that merely meet are refused too. The message is expected to name the single
        // shift they would form, 08:00 - 16:00.
        QTest::newRow("touching ones meet") << "08:00 - 12:00"
                                            << "12:00 - 16:00"
                                            << "08:00 - 12:00"
                                            << "12:00 - 16:00"
                                            << "08:00 - 16:00";
        QTest::newRow("contained") << "08:00 - 16:00"
                                   << "09:00 - 10:00"
                                   << "08:00 - 16:00"
                                   << "09:00 - 10:00"
                                   << "overlap";
        QTest::newRow("midnight end overlaps") << "08:00 - 12:00"
                                               << "10:00 - 24:00"
                                               << "08:00 - 12:00"
                                               << "10:00 - 24:00"
                                               << "overlap";
        QTest::newRow("midnight shift sorts last") << "20:00 - 24:00"
                                                   << "08:00 - 12:00"
                                                   << "08:00 - 12:00"
                                                   << "20:00 - 24:00"
                                                   << "";
        // Ordering comes before the overlap check, so the cells stay swapped even though the call
        // then returns false.
        QTest::newRow("swapped, then found to overlap") << "10:00 - 14:00"
                                                        << "08:00 - 11:00"
                                                        << "08:00 - 11:00"
                                                        << "10:00 - 14:00"
                                                        << "overlap";
        QTest::newRow("apart stay apart") << "08:00 - 12:00"
                                          << "13:00 - 17:00"
                                          << "08:00 - 12:00"
                                          << "13:00 - 17:00"
                                          << "";
        // A lone shift in the second cell moves to the first, so an empty first cell means the day
        // has no shift.
        QTest::newRow("empty first takes the second") << ""
                                                      << "13:00 - 17:00"
                                                      << "13:00 - 17:00"
                                                      << ""
                                                      << "";
    }
    void checkShifts()
    {
        QFETCH(QString, cell1);
        QFETCH(QString, cell2);
        QFETCH(QString, out1);
        QFETCH(QString, out2);
        QFETCH(QString, clash);
        QString why;
        // Both cells are passed in and rewritten in place. The fetched values are local copies, so
        // the data table keeps its original texts.
        QCOMPARE(CheckShifts(cell1, cell2, &why), clash.isEmpty());
        QCOMPARE(cell1, out1);
        QCOMPARE(cell2, out2);
        if (!clash.isEmpty())
            QVERIFY2(why.contains(clash), qPrintable(why));
    }

    void weekCellEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("cell"); // or, when not valid, a word of the message
        QTest::newRow("24:00 is midnight") << "16:00 - 24:00" << true << "16:00 - 24:00";
        // Either spelling of midnight is accepted as an end, but the cell gets 24:00. This gives
        // one text for one shift.
        QTest::newRow("00:00 is midnight, shown 24:00")
            << "16:00 - 00:00" << true << "16:00 - 24:00";
        // A shift across midnight does not fit in one day's cell. It is refused with a message
        // that spells out the two halves to enter.
        QTest::newRow("night shift says how")
            << "22:00 - 06:00" << false << "22:00 - 24:00 on this day and 00:00 - 06:00";
        QTest::newRow("rounded") << "08:07 - 12:53" << true << "08:00 - 13:00";
        QTest::newRow("zero length after rounding") << "08:05 - 08:06" << false << "quarter";
        // The start rounds up to the end of the day and leaves nothing to work. In the next row
        // the same rounding is fine, because there it moves the end.
        QTest::newRow("start rounds to midnight") << "23:55 - 00:00" << false << "end of the day";
        QTest::newRow("end rounds to midnight") << "22:00 - 23:58" << true << "22:00 - 24:00";
        QTest::newRow("not a time") << "25:00 - 26:00" << false << "is not a time";
        QTest::newRow("minutes past 59") << "08:61 - 12:00" << false << "is not a time";
        // 24:00 is valid as an end but not as a start, so the complaint is about the time itself
        // and not about the zero length.
        QTest::newRow("24:00 is no start") << "24:00 - 24:00" << false << "is not a time";
    }
    void weekCellEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, cell);
        QString out;
        QString problem;
        QCOMPARE(bWeekCellEntry(typed, out, &problem), valid);
        // The output starts empty, so on a refusal any text written to it fails the test along
        // with a wrong message.
        if (valid)
            QCOMPARE(out, cell);
        else
            QVERIFY2(out.isEmpty() && problem.contains(cell), qPrintable(problem));
    }

    // The four fields read together, as the template and day editors apply them.
    void typedFields_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("twentyFour");
        QTest::addColumn<QString>("shifts"); // "08:00-12:00 13:00-17:00", or a word of the problem
        QTest::addColumn<int>("field");      // the field the problem points at, -1 when applied
        QTest::newRow("two shifts") << QStringList{"08:00", "12:00", "12:30", "16:30"} << true
                                    << "08:00-12:00 12:30-16:30" << -1;
        QTest::newRow("ordered") << QStringList{"13:00", "17:00", "08:00", "12:00"} << true
                                 << "08:00-12:00 13:00-17:00" << -1;
        // An untouched input mask ("__:__" or blanks around the colon) counts as empty. Four empty
        // fields are a valid entry with no shifts, not an error.
        QTest::newRow("all empty removes")
            << QStringList{"__:__", "", "  :  ", ""} << true << "" << -1;
        QTest::newRow("24:00 ends the day")
            << QStringList{"17:00", "24:00", "", ""} << true << "17:00-24:00" << -1;
        QTest::newRow("00:00 as an end ends the day")
            << QStringList{"17:00", "00:00", "", ""} << true << "17:00-24:00" << -1;
        // In 12-hour mode 12:00 AM as an end plays the part of 24:00, so the shift runs from 17:00
        // to the end of the day.
        QTest::newRow("12:00 AM ends the day")
            << QStringList{"05:00 PM", "12:00 AM", "", ""} << false << "17:00-24:00" << -1;
        QTest::newRow("12-hour rounding")
            << QStringList{"08:07 AM", "12:53 PM", "", ""} << false << "08:00-13:00" << -1;
        // Fields are numbered 0 to 3 in the order from1, to1, from2, to2. A clash between the two
        // shifts points at 2, the start of the second one.
        QTest::newRow("overlap refused")
            << QStringList{"08:00", "12:00", "10:30", "14:30"} << true << "overlap" << 2;
        QTest::newRow("meeting refused") << QStringList{"08:00", "12:00", "12:00", "16:00"} << true
                                         << "one shift, 08:00 - 16:00" << 2;
        QTest::newRow("night shift explained")
            << QStringList{"22:00", "06:00", "", ""} << true << "00:00 - 06:00 on the next" << 1;
        // The explanation uses the clock style the user typed in, so midnight reads 12:00 AM here
        // and not 24:00.
        QTest::newRow("night shift, 12-hour")
            << QStringList{"10:00 PM", "06:00 AM", "", ""} << false << "10:00 PM - 12:00 AM" << 1;
        QTest::newRow("hour 25") << QStringList{"25:00", "", "", ""} << true << "\"25:00\" is not"
                                 << 0;
        QTest::newRow("minute 61")
            << QStringList{"08:00", "08:61", "", ""} << true << "\"08:61\" is not" << 1;
        QTest::newRow("24:00 is no start")
            << QStringList{"24:00", "24:00", "", ""} << true << "is not a time" << 0;
        // The index names the field that is empty, not the one that was filled: the end here, the
        // second start in the next row.
        QTest::newRow("To missing")
            << QStringList{"08:00", "", "", ""} << true << "first shift needs both" << 1;
        QTest::newRow("From missing")
            << QStringList{"08:00", "12:00", "", "16:00"} << true << "second shift needs both" << 2;
        QTest::newRow("rounds to nothing")
            << QStringList{"08:05", "08:06", "", ""} << true << "quarter" << 1;
        // The start causes the refusal by rounding to the end of the day, yet the reported field
        // is 1, the end.
        QTest::newRow("starts at the day's end")
            << QStringList{"23:55", "24:00", "", ""} << true << "end of the day" << 1;
    }
    void typedFields()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, twentyFour);
        QFETCH(QString, shifts);
        QFETCH(int, field);
        // The leading :: is needed because this slot has the same name as the function under test
        // and would hide it.
        const TypedDay day = ::typedFields({texts[0], texts[1], texts[2], texts[3]}, twentyFour);
        QCOMPARE(day.ok, field < 0);
        QCOMPARE(day.field, field);
        // For a refused entry the shifts column holds a part of the message, so the test stops
        // here and does not compare shifts.
        if (field >= 0) {
            QVERIFY2(day.problem.contains(shifts), qPrintable(day.problem));
            return;
        }
        QStringList got;
        // Shift limits are counted in quarters, so times 15 gives minutes: 32 is 480 or 08:00, and
        // 96 is 1440 or 24:00. The 24-hour style is fixed here, so 12-hour rows can use the same
        // expected text.
        for (const Shift& s : day.shifts)
            got << shiftTimeText(s.start * 15, true) + QLatin1Char('-') +
                       shiftTimeText(s.end * 15, true);
        QCOMPARE(got.join(QLatin1Char(' ')), shifts);
    }

    // Stored columns that are not on the quarter hour or not a shift load rounded, ordered and
    // merged, the same in the day row and the week cells; nothing outside the day is touched.
    void storedDay_data()
    {
        QTest::addColumn<QStringList>("columns"); // in1, out1, in2, out2 ("" = Null)
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("row");
        QTest::newRow("plain") << QStringList{"08:00:00", "16:30:00", "", ""} << "08:00 - 16:30 |"
                               << "8=15 9=15 10=15 11=15 12=15 13=15 "
                                  "14=15 15=15 16=12";
        QTest::newRow("ends at midnight")
            << QStringList{"22:00:00", "00:00:00", "", ""} << "22:00 - 24:00 |"
            << "22=15 23=15";
        // Seconds are dropped before rounding: 08:07:45 counts as 08:07 and goes down to 08:00,
        // although with its seconds it is nearer to 08:15. 09:08 goes up to 09:15, which leaves
        // one quarter (8) in hour 9.
        QTest::newRow("off the quarter, seconds")
            << QStringList{"08:07:45", "09:08:00", "", ""} << "08:00 - 09:15 |"
            << "8=15 9=8";
        QTest::newRow("in after out") << QStringList{"16:00:00", "08:00:00", "", ""} << " |"
                                      << "";
        QTest::newRow("out missing") << QStringList{"08:00:00", "", "", ""} << " |"
                                     << "";
        QTest::newRow("second before first")
            << QStringList{"13:00:00", "14:00:00", "06:00:00", "07:00:00"}
            << "06:00 - 07:00 | 13:00 - 14:00"
            << "6=15 13=15";
        QTest::newRow("overlapping")
            << QStringList{"08:00:00", "12:00:00", "11:00:00", "14:00:00"} << "08:00 - 14:00 |"
            << "8=15 9=15 10=15 11=15 12=15 13=15";
        QTest::newRow("start rounding to midnight")
            << QStringList{"23:55:00", "00:00:00", "", ""} << " |"
            << "";
    }
    void storedDay()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, cells);
        QFETCH(QString, row);
        ShiftRecord r;
        // The first index is the weekday, with Sunday as 0, and the second is the shift, 1 or 2.
        // Weekday 2 is Tuesday, whose week cells are columns 2 * 2 = 4 and 5.
        r.in(2, 1) = secs(columns[0]);
        r.out(2, 1) = secs(columns[1]);
        r.in(2, 2) = secs(columns[2]);
        r.out(2, 2) = secs(columns[3]);
        WeekCellTable table(2);
        TableToWeekMatrix(table, 1, 2, r);
        // Both sides are trimmed because an empty second cell leaves a blank after the bar that
        // the expected text does not have.
        QCOMPARE((table.cell(1, 4) + QStringLiteral(" | ") + table.cell(1, 5)).trimmed(),
                 cells.trimmed());
        for (int c = 0; c < kWeekColumns; ++c) {
            QCOMPARE(table.cell(0, c), QString());
            if (c != 4 && c != 5)
                QCOMPARE(table.cell(1, c), QString());
        }
        QuarterMatrix m(3);
        TableToDayMatrix(m, 1, 2, r, 2);
        QCOMPARE(rowText(m.row(1)), row);
        // The day row and the two week cells are loaded by separate functions. Converting the
        // cells back to a row proves that both views hold the same quarters.
        QCOMPARE(m.row(1), cellsRow(table.cell(1, 4), table.cell(1, 5)));
        // The same record read for weekday 3 must give an empty row, since its columns were never
        // filled.
        TableToDayMatrix(m, 2, 2, r, 3);
        QCOMPARE(rowText(m.row(2)), QString());
    }

    // A row written into a record and read back: midnight is stored as 00:00 and reads as the
    // end of the day; a day's other columns are emptied first.
    void matrixToHoursRoundTrip()
    {
        QuarterMatrix m(1);
        HourToMatrix(m, 0, 6, 15, 10, 0);
        HourToMatrix(m, 0, 22, 0, 24, 0);
        ShiftRecord r;
        r.in(1, 2) = 3600; // a stale second shift on Monday
        r.in(2, 1) = 7200; // Tuesday stays
        MatrixToHours(m, r, 0, 1, kHours);
        QCOMPARE(r.in(1, 1), std::optional<int>(6 * 3600 + 15 * 60));
        QCOMPARE(r.out(1, 1), std::optional<int>(10 * 3600));
        QCOMPARE(r.in(1, 2), std::optional<int>(22 * 3600));
        // Midnight is stored as the value 0. An empty optional would mean that the end is missing,
        // and the shift would be lost on reading.
        QCOMPARE(r.out(1, 2), std::optional<int>(0));
        QCOMPARE(r.in(2, 1), std::optional<int>(7200));
        QuarterMatrix back(1);
        TableToDayMatrix(back, 0, 2, r, 1);
        QCOMPARE(back.row(0), m.row(0));

        // The record still holds both Monday shifts from the write above, so storing an empty row
        // must remove their four values.
        QuarterMatrix empty(1);
        MatrixToHours(empty, r, 0, 1, kHours);
        for (int k = 1; k <= 2; ++k) {
            QVERIFY(!r.in(1, k));
            QVERIFY(!r.out(1, k));
        }
    }

    void weekStartDate_data()
    {
        QTest::addColumn<DateTime>("date");
        QTest::addColumn<DateTime>("sunday");
        // Three days back from 1 March 2000 crosses 29 February and lands on the 27th. The time
        // 14:30 must be gone from the result.
        QTest::newRow("Wednesday 1 March 2000")
            << DateTime::fromDate(2000, 3, 1, 14, 30) << DateTime::fromDate(2000, 2, 27);
        QTest::newRow("a Sunday") << DateTime::fromDate(2026, 12, 27, 8, 0)
                                  << DateTime::fromDate(2026, 12, 27);
        // Saturday is the last day of its week, so six days are subtracted and the result falls in
        // the previous year.
        QTest::newRow("Saturday across the year")
            << DateTime::fromDate(2027, 1, 2) << DateTime::fromDate(2026, 12, 27);
    }
    void weekStartDate()
    {
        QFETCH(DateTime, date);
        QFETCH(DateTime, sunday);
        QCOMPARE(dWeekStartDate(date), sunday);
    }
};

// This main creates no GUI application, so the tests run without a display. Tests added here must
// not create widgets.
QTEST_GUILESS_MAIN(TestSchedModel)
#include "tst_schedmodel.moc"
