#pragma once

class QWidget;

// Where the programs' own windows open: centred over the window that opens them (or over the
// screen when none does), and never partly off the screen's available area. Call from a
// showEvent, once the window has its final size.
void placeCentred(QWidget* window, const QWidget* over);
// Moves a shown window back inside the available area of its screen; a window larger than the
// area keeps its top-left corner inside it.
void keepOnScreen(QWidget* window);
