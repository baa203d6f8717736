#pragma once

// The form of the online firmware list, built in code. Object names are
// interface: the dialog connects its slots to them by name.

#include <QCoreApplication>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

class Ui_onlineDialog
{
    // The form's texts belong to the dialog's translation context, as those
    // of a form made with Designer do.
    Q_DECLARE_TR_FUNCTIONS(onlineDialog)

public:
    // Columns of `tw`.
    enum Column { ColVersion = 0, ColUpdateInfo, ColEnglish, ColTime, ColUrl, ColumnCount };

    // Builds the form on the dialog, sets its texts and connects the
    // dialog's on_<object>_<signal> slots by name.
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* lb_payload = nullptr;
    QPushButton* pb_refresh = nullptr;
    QTableWidget* tw = nullptr;
    QLabel* lb_payload_2 = nullptr;
};
