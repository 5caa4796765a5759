#pragma once

#include <QFont>

// The fonts the windows name: "Times New Roman" is drawn with Liberation Serif, "Courier New"
// with Liberation Mono, "MS Sans Serif" with the desktop's own sans font.
QFont serifFont(double points, bool bold = false, bool italic = false);
QFont sansFont(double points, bool bold = false);
QFont monoFont(double points, bool bold = false);
