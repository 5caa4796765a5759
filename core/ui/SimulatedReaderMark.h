#pragma once

class QLabel;
class QWidget;

// The permanent warning a window carries while the simulated fingerprint reader serves: anyone
// at the screen can place any enrolled finger through its panel. Null when another reader (or
// none) is in use.
QLabel* createSimulatedReaderMark(QWidget* parent);
