/*
 * Turns a week's schedule into what a viewer draws: day names, dates, shift texts and bars on an
 * hour grid. SetHours and SetMatrix read the week from the database and pass it to shiftTexts and
 * matrixOf, which work on a WeekSchedule alone; barRect then reads the matrix that matrixOf
 * filled. Day 0 is Sunday throughout. A week that can't be read gives blank texts or a zero
 * matrix, not an error.
 */
#include "ScheduleView.h"

#include "TimeCalc.h"

namespace ScheduleView {

QStringList SetDays()
{
    return {QStringLiteral("Sunday"),    QStringLiteral("Monday"),   QStringLiteral("Tuesday"),
            QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
            QStringLiteral("Saturday")};
}

QStringList SetDates(const DateTime& shownWeek)
{
    const DateTime sunday = dSundayOfWeek(shownWeek);
    QStringList dates;
    for (int d = 0; d < 7; ++d)
        dates << DateFormat::shortDate(sunday.addDays(d));
    return dates;
}

QString formatTime(const DateTime& t, const QString& sTimeFormat)
{
    // The format is compared as a whole, leading blanks included; any other text falls through to
    // the am/pm form.
    if (sTimeFormat == kFormat24)
        return QStringLiteral("  ") + DateFormat::hhmm24(t);
    return DateFormat::hhmmAP(t);
}

QStringList shiftTexts(const WeekSchedule& week, int shift, const QString& sTimeFormat)
{
    // Every shift number other than 2 selects the first shift.
    const auto& ins = shift == 2 ? week.in2 : week.in1;
    const auto& outs = shift == 2 ? week.out2 : week.out1;
    QStringList texts;
    for (int d = 0; d < 7; ++d) {
        // The in time alone decides whether the day has a shift; the text stays in the list so
        // that index and weekday keep matching.
        if (ins[size_t(d)].isNoTime())
            texts << QString();
        else
            texts << formatTime(ins[size_t(d)], sTimeFormat) + QStringLiteral(" - ") +
                         formatTime(outs[size_t(d)], sTimeFormat);
    }
    return texts;
}

QStringList SetHours(Database& db, const QString& userId, const DateTime& shownWeek, int shift,
                     const QString& sTimeFormat)
{
    // Asked with the week's Sunday, so that one parity decides all seven days.
    WeekSchedule week;
    if (!bGetWeekSchedule(db, userId, dSundayOfWeek(shownWeek), week))
        return QStringList(7, QString());
    return shiftTexts(week, shift, sTimeFormat);
}

ScheduleMatrix matrixOf(const WeekSchedule& week)
{
    ScheduleMatrix m{};
    for (size_t d = 0; d < 7; ++d) {
        // An empty result leaves the day's pair at the zeros set when m was created.
        const std::optional<ShiftMinutes> shifts[2] = {shiftMinutes(week.in1[d], week.out1[d]),
                                                       shiftMinutes(week.in2[d], week.out2[d])};
        for (size_t s = 0; s < 2; ++s) {
            if (!shifts[s])
                continue;
            // Shift 1 fills columns 0 and 1, shift 2 columns 2 and 3. A first shift from 480 to
            // 990 minutes becomes 8.0 and 16.5.
            m[d][s * 2] = shifts[s]->start / 60.0;
            m[d][s * 2 + 1] = shifts[s]->end / 60.0; // a shift ending at midnight runs to 24
        }
    }
    return m;
}

ScheduleMatrix SetMatrix(Database& db, const QString& userId, const DateTime& shownWeek)
{
    WeekSchedule week;
    if (!bGetWeekSchedule(db, userId, dSundayOfWeek(shownWeek), week))
        return ScheduleMatrix{};
    return matrixOf(week);
}

// Expects day 0 to 6 and shift 1 or 2. A first shift from 8.0 to 16.5 on day 2 gives the corners
// (8, 2) and (16.5, 3); an absent shift gives a bar of no width at hour 0.
QRectF barRect(const ScheduleMatrix& m, int day, int shift)
{
    const auto& row = m[size_t(day)];
    const double start = row[size_t((shift - 1) * 2)];
    const double end = row[size_t((shift - 1) * 2 + 1)];
    return QRectF(QPointF(start, day), QPointF(end, day + 1));
}

QString hourCaption(int i)
{
    return i % 12 == 0 ? QStringLiteral("12") : QString::number(i % 12);
}

} // namespace ScheduleView
