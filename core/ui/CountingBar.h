#pragma once

class QScrollBar;

// Turns a vertical scroll bar into an up/down counter: its minimum sits at the bottom, and the
// upper arrow, the Up key, a click above the handle and the wheel turned away all count up.
// A plain vertical bar lowers its value for each of these.
void makeCountingBar(QScrollBar* bar);
