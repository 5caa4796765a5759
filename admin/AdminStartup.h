#pragma once

class QApplication;

// The administration program from start to end: the database, the administrator password and
// the main window. Returns the program's exit code.
int runAdministration(QApplication& app);
