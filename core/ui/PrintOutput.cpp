/*
 * Runs a caller's page-drawing function against a printer, either once after the print dialog is
 * accepted or on each repaint of a preview.
 */
#include "PrintOutput.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

PrintOutcome printPages(QPrinter& printer, QWidget* parent, const PrinterPainter& paint)
{
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return PrintOutcome::Cancelled;
    if (!paint(printer))
        return PrintOutcome::Failed;
    return PrintOutcome::Printed;
}

void previewPages(QPrinter& printer, QWidget* parent, const QString& title,
                  const PrinterPainter& paint)
{
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // Capturing paint by reference holds because exec() returns only after the preview has closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* p) { paint(*p); });
    preview.exec();
}
