#include "RecordsText.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace RecordsText {

QStringList entryTypes()
{
    return {QStringLiteral("Work"), QStringLiteral("Vacation"), QStringLiteral("Holiday"),
            QStringLiteral("Sick"), QStringLiteral("Personal"), QStringLiteral("Other")};
}

QString entryType(int type)
{
    const QStringList t = entryTypes();
    return type >= 0 && type < t.size() ? t.at(type) : QString();
}

QString shortDate(const DateTime& d)
{
    return DateFormat::shortDate(d);
}

int twoDigitYear(int yy)
{
    return yy < 70 ? 2000 + yy : 1900 + yy;
}

namespace {

// The order of day, month and year in the locale's short date, as three of 'd', 'M', 'y'.
QString fieldOrder(const QLocale& loc)
{
    const QString fmt = loc.dateFormat(QLocale::ShortFormat);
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
    const QString order = m.captured(1).size() == 4 ? QStringLiteral("yMd") : fieldOrder(loc);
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

} // namespace

std::optional<DateTime> parseShortDate(const QString& text, const QLocale& loc)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    QString fmt = loc.dateFormat(QLocale::ShortFormat);
    QString fmt4 = fmt;
    if (!fmt4.contains(QLatin1String("yyyy")))
        fmt4.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QDate d = loc.toDate(s, fmt4);
    if (!d.isValid()) {
        // The same order with a two-digit year.
        QString fmt2 = fmt4;
        fmt2.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        d = loc.toDate(s, fmt2);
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
    QString fmt = loc.dateFormat(QLocale::ShortFormat);
    if (!fmt.contains(QLatin1String("yyyy")))
        fmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QStringLiteral("\"%1\" is not a date.  Type a date such as %2, %3 or %4.")
        .arg(text.trimmed(), loc.toString(d, fmt), numeric, d.toString(Qt::ISODate));
}

std::optional<DateTime> parseTimeOfDay(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})\\s*:\\s*(\\d{1,2})\\s*(?:([AaPp])\\s*[Mm]?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    if (min > 59)
        return std::nullopt;
    const QString ap = m.captured(3).toUpper();
    if (ap.isEmpty()) {
        if (h > 23)
            return std::nullopt;
    } else {
        if (h > 12)
            return std::nullopt;
        if (h == 12)
            h = 0;
        if (ap == QLatin1String("P"))
            h += 12;
    }
    return DateTime::fromTime(h, min);
}

QString formatTime(const DateTime& t, bool twentyFourHour)
{
    return twentyFourHour ? DateFormat::hhmm24(t) : DateFormat::hhmmAmPm(t);
}

std::optional<double> parseNumber(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = s.toDouble(&ok);
    if (!ok)
        v = QLocale::system().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace RecordsText
