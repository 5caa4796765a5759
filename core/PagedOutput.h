#pragma once

#include <QString>
#include <functional>

class QPdfWriter;

// Every document the programs write as PDF goes through here: one creator name, the document's
// title, and the file written beside its target and moved over it only once complete, so that a
// failed write keeps the previous file. `paint` sets the page layout it needs and draws every
// page; it returns false, with the reason, when it could not.
using PdfPainter = std::function<bool(QPdfWriter& pdf, QString* why)>;
bool writePdf(const QString& path, const QString& title, const PdfPainter& paint,
              QString* error = nullptr);

// The name the PDF files carry as their creator.
QString pdfCreator();
