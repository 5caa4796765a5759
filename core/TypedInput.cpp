/*
 * Reads typed dates and times into values and builds the matching display text. A date is tried
 * against the locale's short format with a four-digit year, then with a two-digit one, then as
 * bare numbers, and the first valid result wins. The message for an unreadable date uses the same
 * locale helpers as the parser, so its examples follow the accepted forms. Shift ends go through
 * the time-of-day parser, which reports failure as an empty optional.
 */
#include "TypedInput.h"

#include <QRegularExpression>
#include <algorithm>

int twoDigitYear(int yy)
{
    return yy < 70 ? 2000 + yy : 1900 + yy;
}

namespace {

// The order of day, month and year in the locale's short date, as three of 'd', 'M', 'y'.
QString fieldOrder(const QLocale& loc)
{
    const QString fmt = loc.dateFormat(QLocale::ShortFormat);
    // Sorting by position gives the order: "dd.MM.yy" has d at 0, M at 3 and y at 6, hence "dMy".
    // A letter the format lacks has position -1 and becomes a null character, which selects the
    // "Mdy" fallback.
    QList<std::pair<qsizetype, QChar>> at;
    for (QChar c : {QLatin1Char('d'), QLatin1Char('M'), QLatin1Char('y')})
        at.append({fmt.indexOf(c), c});
    std::sort(at.begin(), at.end());
    QString order;
    for (const auto& [pos, c] : at)
        order += pos < 0 ? QChar() : c;
    return order.size() == 3 && !order.contains(QChar()) ? order : QStringLiteral("Mdy");
}

QDate numericDate(const QString& s, const QLocale& loc)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,4})\\s*[/.\\-]\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,4})\\.?$"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return {};
    // Four leading digits can only be a year, so "2026-12-01" is read as ISO whatever the locale.
    const QString order = m.captured(1).size() == 4 ? QStringLiteral("yMd") : fieldOrder(loc);
    // Zero for day or month makes the date invalid. A three-digit year leaves -1, which QDate
    // accepts as a year, so the caller's 1900 limit is what rejects it.
    int day = 0, month = 0, year = -1;
    for (int i = 0; i < 3; ++i) {
        const QString part = m.captured(i + 1);
        const int n = part.toInt();
        switch (order.at(i).toLatin1()) {
        case 'd':
            day = part.size() <= 2 ? n : 0;
            break;
        case 'M':
            month = part.size() <= 2 ? n : 0;
            break;
        default:
            if (part.size() <= 2)
                year = twoDigitYear(n);
            else if (part.size() == 4)
                year = n;
            break;
        }
    }
    return QDate(year, month, day); // invalid for a day or month out of range
}

QString fourDigitFormat(const QLocale& loc)
{
    QString fmt = loc.dateFormat(QLocale::ShortFormat);
    // Without this check "yyyy" would itself be doubled, as it contains "yy" twice.
    if (!fmt.contains(QLatin1String("yyyy")))
        fmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return fmt;
}

} // namespace

std::optional<DateTime> parseTypedDate(const QString& text, const QLocale& loc)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const QString fmt4 = fourDigitFormat(loc);
    QDate d = loc.toDate(s, fmt4);
    if (!d.isValid()) {
        // The same order with a two-digit year.
        QString fmt2 = fmt4;
        fmt2.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        d = loc.toDate(s, fmt2);
        // Only the last two digits are kept, so the century comes from twoDigitYear: 1926 becomes
        // 2026.
        if (d.isValid())
            d = QDate(twoDigitYear(d.year() % 100), d.month(), d.day());
    }
    if (!d.isValid())
        d = numericDate(s, loc);
    if (!d.isValid() || d.year() < 1900)
        return std::nullopt;
    return DateTime::fromQDate(d);
}

QString unreadableDate(const QString& text, const DateTime& example, const QLocale& loc)
{
    QString numeric;
    const QDate d = example.date();
    for (QChar c : fieldOrder(loc)) {
        if (!numeric.isEmpty())
            numeric += QLatin1Char('/');
        numeric += QString::number(c == QLatin1Char('d')   ? d.day()
                                   : c == QLatin1Char('M') ? d.month()
                                                           : d.year());
    }
    // One call with all the arguments replaces the markers together, so a "%2" inside the typed
    // text stays as typed.
    return QStringLiteral("\"%1\" is not a date.  Type a date such as %2, %3 or %4.")
        .arg(text.trimmed(), loc.toString(d, fourDigitFormat(loc)), numeric,
             d.toString(Qt::ISODate));
}

std::optional<DateTime> parseTimeOfDay(const QString& text, ClockForm form)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})\\s*:\\s*(\\d{1,2})\\s*(?:([AaPp])\\s*[Mm]?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const QString ap = m.captured(3).toUpper();
    const bool twelve = !ap.isEmpty();
    if (min > 59 || (twelve && form == ClockForm::TwentyFour) ||
        (!twelve && form == ClockForm::TwelveHour))
        return std::nullopt;
    if (!twelve) {
        if (h > 23)
            return std::nullopt;
    } else {
        // A twelve-hour clock shows 12:xx, never 0:xx.
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12, 1 PM gives 13.
        h = h % 12 + (ap == QLatin1String("P") ? 12 : 0);
    }
    return DateTime::fromTime(h, min);
}

std::optional<int> parseShiftEnd(const QString& text, ClockForm form)
{
    static const QRegularExpression midnight(QStringLiteral("^\\s*24\\s*:\\s*0?0\\s*$"));
    // Tested first because parseTimeOfDay refuses hour 24.
    if (form != ClockForm::TwelveHour && midnight.match(text).hasMatch())
        return 1440;
    const std::optional<DateTime> t = parseTimeOfDay(text, form);
    if (!t)
        return std::nullopt;
    const int minutes = t->hour() * 60 + t->minute();
    return minutes == 0 ? 1440 : minutes;
}

QString shiftTimeText(int minutes, bool twentyFour)
{
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (twentyFour)
        return minutes >= 1440 ? QStringLiteral("24:00")
                               : two(minutes / 60) + QLatin1Char(':') + two(minutes % 60);
    // Minute 1440 wraps to hour 0 and shows as "12:00 AM"; 810 gives hour 13, "01:30 PM".
    const int h = minutes / 60 % 24;
    return two(h % 12 == 0 ? 12 : h % 12) + QLatin1Char(':') + two(minutes % 60) +
           (h < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
}
