#pragma once

// The form of the main window, built in code: one builder per page kind
// (music, firmware and log, firmware-log-memory, firmware only, flight unit),
// the device pages in one loop over the model table, each by its model's
// interface group, with the page name, variant and model word of its row.
// Object names, classes, texts, fonts and the page order of `tabWidget` are
// interface: the main window and its workflows find widgets through them.
//
// Page order (stack index = device index): 0 page (idle), 1 page_2
// (processing), then one page per model in device index order.

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QPair>

class QAction;
class QGroupBox;
class QLabel;
class QListView;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QWidget;
class QtMaterialProgressOvu;
class QtMaterialRaisedButtonOvu;

// Gives a widget a font that sets only this point size; the rest comes from
// its parent, as with a designer form.
void SetPointSize(QWidget* widget, int points);

class Ui_MainWindow
{
    // The form's texts belong to the main window's translation context, as
    // those of a form made with Designer do.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // Builds the whole tree on `window`, sets every text and shows page 0.
    void setupUi(QMainWindow* window);
    // Writes every text of the form again from the current translation.
    void retranslateUi(QMainWindow* window);

    QAction* ac_language_ch = nullptr;
    QAction* ac_language_en = nullptr;
    QAction* ac_rndischeck = nullptr;
    QAction* ac_about = nullptr;
    QAction* ac_updateCheck = nullptr;
    QAction* ac_html_use = nullptr;
    QAction* ac_html_drive = nullptr;
    QAction* ac_html_drive_yq6 = nullptr;

    QWidget* centralwidget = nullptr;
    QStackedWidget* tabWidget = nullptr;

    // 0: idle page
    QWidget* page = nullptr;
    QLabel* lb_gif = nullptr;

    // 1: processing page
    QWidget* page_2 = nullptr;
    QLabel* lb_processingTitle = nullptr;
    QLabel* lb_gif_TR = nullptr;
    QLabel* lb_barstatus = nullptr;
    QtMaterialProgressOvu* workingBar = nullptr;
    QtMaterialRaisedButtonOvu* pb_stopprocessing = nullptr;

    // The widgets of one device page, by device index; null where the
    // page's kind has no such widget. Their object names end in the model's
    // word ("pb_sendfirmware_rx40").
    struct DevicePage
    {
        QWidget* page = nullptr;
        QGroupBox* gbFirmware = nullptr;
        QtMaterialRaisedButtonOvu* sendMusic = nullptr;
        QtMaterialRaisedButtonOvu* sendFirmware = nullptr;
        QtMaterialRaisedButtonOvu* online = nullptr;
        QGroupBox* gbLog = nullptr;
        QtMaterialRaisedButtonOvu* recvLog = nullptr;
        QLabel* memory = nullptr;
        QListView* list = nullptr;
        QtMaterialProgressOvu* listBar = nullptr;
        QtMaterialRaisedButtonOvu* recvList = nullptr;
        QtMaterialRaisedButtonOvu* deleteList = nullptr;
        bool music = false; // a music page (firmware and music in one box, media list)
    };
    QMap<int, DevicePage> devicePages;
    // The page of a device index; an empty one for any other number.
    DevicePage devicePage(int device) const { return devicePages.value(device); }

    // OV300's flight-log page, which no other model has.
    QWidget* page_17 = nullptr;
    QGroupBox* gb_firmware_ov300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_ov300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_ov300 = nullptr;
    QGroupBox* gb_log_ov300 = nullptr;
    QTableView* tv_loglist_ov300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvloglist_ov300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_downloadlog_ov300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deleteloglist_ov300 = nullptr;
    QLabel* lb_logtitle_ov300 = nullptr;
    QtMaterialProgressOvu* pb_loglist_ov300 = nullptr;
    // TZ210V's online upgrade button, which its DJI report shows or hides.
    QtMaterialRaisedButtonOvu* pb_online_tz210v = nullptr;

    // Below the pages.
    QPushButton* pb_debug_l = nullptr;
    QPushButton* pb_debug_r = nullptr;
    QLabel* lb_help = nullptr;
    QtMaterialRaisedButtonOvu* pb_dev_protobuf = nullptr;

    QStatusBar* statusbar = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* menu1 = nullptr;
    QMenu* menu1_1 = nullptr;
    QMenu* menu = nullptr;

    // Widget groups that the form and the window both go through, in device
    // index order; filled by setupUi.
    QList<QtMaterialRaisedButtonOvu*> firmwareButtons;
    QList<QtMaterialRaisedButtonOvu*> musicButtons;

private:
    // Fixed captions of the memory rows, with their source texts.
    QList<QPair<QLabel*, const char*>> captions_;
    int labelCount_ = 0;

    friend class FormBuilder;
};
