// Language switching and the menu bar.
//
// Still to come here: the menu actions added to the form's menus, their
// handlers, the help documents and the About box.
#include "MainWindow.h"

void MainWindow::InitMenus()
{
}

void MainWindow::LanguageSetting()
{
}
