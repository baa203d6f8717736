#pragma once

// The form of the music upload window, built in code. Object names are
// interface: tests and the window find the widgets by them.

#include <QCoreApplication>

class QHBoxLayout;
class QListWidget;
class QVBoxLayout;
class QWidget;
class QtMaterialRaisedButtonOvu;

class Ui_musicUploadWidget
{
    // The form's texts belong to the window's translation context, as those
    // of a form made with Designer do.
    Q_DECLARE_TR_FUNCTIONS(musicUploadWidget)

public:
    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);

    QVBoxLayout* verticalLayout = nullptr;
    QListWidget* musicList = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QtMaterialRaisedButtonOvu* pb_delete = nullptr;
    QtMaterialRaisedButtonOvu* pb_addsong = nullptr;
    QtMaterialRaisedButtonOvu* pb_start = nullptr;
};
