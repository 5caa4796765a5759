#pragma once

#include <QString>
#include <QVector>

constexpr int kTemplateValues = 600;
constexpr int kTemplateTextLength = kTemplateValues * 5;

// A fingerprint template of 600 Int16 as 3,000 characters: four hexadecimal digits and a sign
// mark per value ("00FF+"; a negative value as its bitwise complement with "-").
QString TemplateToText(const QVector<qint16>& values);
QVector<qint16> TextToTemplate(const QString& text);
