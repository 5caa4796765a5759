/*
 * Builds the fonts from a named family, or from the application's current font for sans, and
 * passes each by value through one helper, so the application font itself stays unchanged.
 */
#include "Fonts.h"

#include <QApplication>

namespace {
QFont sized(QFont f, double points, bool bold, bool italic)
{
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
} // namespace

QFont serifFont(double points, bool bold, bool italic)
{
    return sized(QFont(QStringLiteral("Liberation Serif")), points, bold, italic);
}

QFont sansFont(double points, bool bold)
{
    return sized(QApplication::font(), points, bold, false);
}

QFont monoFont(double points, bool bold)
{
    return sized(QFont(QStringLiteral("Liberation Mono")), points, bold, false);
}
