/*
 * Hands the caller's painter a QPdfWriter that writes into a QSaveFile, so the target path changes
 * only when the commit succeeds.
 */
#include "PagedOutput.h"

#include <QPdfWriter>
#include <QSaveFile>

QString pdfCreator()
{
    return QStringLiteral("Zelmora");
}

bool writePdf(const QString& path, const QString& title, const PdfPainter& paint, QString* error)
{
    QSaveFile file(path);
    // Shared by the failure paths. The reason is built before cancelWriting runs, so it still
    // holds the file's own error text, and the false goes straight back to the caller.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    {
        // Finished (its last page flushed) when it goes out of scope, before the commit.
        QPdfWriter pdf(&file);
        pdf.setTitle(title);
        pdf.setCreator(pdfCreator());
        QString why;
        if (!paint(pdf, &why))
            return fail(why.isEmpty() ? QStringLiteral("The PDF could not be finished.") : why);
    }
    if (!file.commit())
        return fail(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    return true;
}
