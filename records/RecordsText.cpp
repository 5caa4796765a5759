#include "RecordsText.h"

#include <QLocale>
#include <QRegularExpression>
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

std::optional<DateTime> parseShortDate(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const QLocale loc = QLocale::system();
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
        d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid() || d.year() < 1900)
        return std::nullopt;
    return DateTime::fromQDate(d);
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
