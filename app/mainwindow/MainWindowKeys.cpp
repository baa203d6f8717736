// The main window's keys: paste, on every page, and the test-mode tools.
#include "MainWindow.h"

#include <QKeyEvent>

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Paste, in every mode and on every page (handlePaste decides).
    if (event->matches(QKeySequence::Paste)) {
        handlePaste();
        event->accept();
        return;
    }
    HandleDebugKey(event);
    QMainWindow::keyPressEvent(event);
}
