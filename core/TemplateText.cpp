/*
 * Converts fingerprint templates to text and back in groups of five characters, so that a value is
 * found by its position alone.
 */
#include "TemplateText.h"

QString TemplateToText(const QVector<qint16>& values)
{
    QString out;
    out.reserve(kTemplateTextLength);
    for (int i = 0; i < kTemplateValues; ++i) {
        const qint16 v = i < values.size() ? values[i] : qint16(0);
        const bool negative = v < 0;
        // -1 becomes "0000-" and -32768 becomes "7FFF-", so four digits are enough for the lowest
        // value too.
        const int magnitude = negative ? ~int(v) : int(v); // -v-1 for negatives: 0..7FFF
        out += QStringLiteral("%1").arg(magnitude, 4, 16, QLatin1Char('0')).toUpper();
        out += negative ? QLatin1Char('-') : QLatin1Char('+');
    }
    return out;
}

QVector<qint16> TextToTemplate(const QString& text)
{
    QVector<qint16> out(kTemplateValues, 0);
    // An incomplete last group is ignored, and values the text does not reach stay 0.
    for (int k = 0; k < kTemplateValues && (k + 1) * 5 <= text.size(); ++k) {
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int code = text.at(k * 5 + i).unicode();
            // Expects upper-case digits, as TemplateToText writes them: 'A' is 65 and gives 10.
            v = v * 16 + (code <= 64 ? code - 48 : code - 55);
        }
        quint16 bits = quint16(v);
        if (text.at(k * 5 + 4) == QLatin1Char('-'))
            bits = quint16(~bits);
        out[k] = qint16(bits);
    }
    return out;
}
