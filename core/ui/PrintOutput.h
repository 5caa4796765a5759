#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// Printed pages, the same way for every window that prints: the print dialog first, then the
// pages on the printer chosen; or a preview window that draws them again whenever it needs.
// `paint` draws every page on the printer; it returns false when it could not.
using PrinterPainter = std::function<bool(QPrinter& printer)>;

enum class PrintOutcome
{
    Printed,
    Cancelled, // the user closed the print dialog
    Failed,    // the pages could not be drawn
};
PrintOutcome printPages(QPrinter& printer, QWidget* parent, const PrinterPainter& paint);

// The preview window, titled `title`, until the user closes it.
void previewPages(QPrinter& printer, QWidget* parent, const QString& title,
                  const PrinterPainter& paint);
