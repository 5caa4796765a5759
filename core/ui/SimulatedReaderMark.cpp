/*
 * Builds a red banner label when the simulated fingerprint reader is in use, and nothing
 * otherwise.
 */
#include "SimulatedReaderMark.h"

#include "FingerprintReader.h"

#include <QLabel>

QLabel* createSimulatedReaderMark(QWidget* parent)
{
    if (!FingerprintReader::isSimulated())
        return nullptr;
    // Qt deletes the label with parent; the caller still has to position it.
    auto* mark =
        new QLabel(QStringLiteral("Simulated fingerprint reader \u2014 not secure"), parent);
    mark->setObjectName(QStringLiteral("lblSimulatedReader"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(
        QStringLiteral("color: white; background: #b00000; font-weight: bold; padding: 2px;"));
    return mark;
}
