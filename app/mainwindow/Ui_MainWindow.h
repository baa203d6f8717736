#pragma once

// The form of the main window, built in code: one builder per page kind
// (music, firmware and log, firmware-log-memory, firmware only, flight unit).
// Object names, classes, texts, fonts and the page order of `tabWidget` are
// interface: the main window and its workflows find widgets through them.
//
// Page order (stack index = device index):
//   0 page (idle)   1 page_2 (processing)
//   2 page_3 RX55   3 page_5 TZ30   4 page_6 RX40   5 page_7 HB70
//   6 page_8 HB90Mini   7 page_9 YQ6   8 page_10 DW51   9 page_12 NK80
//   10 page_13 DW52   11 page_14 TZ210   12 page_15 HB70V2   13 page_16 TZ210V
//   14 page_4 ZE70   15 page_11 TZ230Pro   16 page_17 OV300   17 page_18 QJ70
//   18 page_19 RX40-K4   19 page_20 ZOR300   20 page_21 RX40-K30

#include <QCoreApplication>
#include <QList>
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

    // 2: RX55, page kind A
    QWidget* page_3 = nullptr;
    QGroupBox* gb_firmware_rx55 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_rx55 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_rx55 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_rx55 = nullptr;
    QGroupBox* gb_log_rx55 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_rx55 = nullptr;
    QLabel* lb_memory_rx55 = nullptr;
    QListView* lv_list_rx55 = nullptr;
    QtMaterialProgressOvu* pb_medialist_rx55 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_rx55 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_rx55 = nullptr;
    // 3: TZ30, page kind A
    QWidget* page_5 = nullptr;
    QGroupBox* gb_firmware_tz30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_tz30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_tz30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_tz30 = nullptr;
    QGroupBox* gb_log_tz30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_tz30 = nullptr;
    QLabel* lb_memory_tz30 = nullptr;
    QListView* lv_list_tz30 = nullptr;
    QtMaterialProgressOvu* pb_medialist_tz30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_tz30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_tz30 = nullptr;
    // 4: RX40, page kind A
    QWidget* page_6 = nullptr;
    QGroupBox* gb_firmware_rx40 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_rx40 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_rx40 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_rx40 = nullptr;
    QGroupBox* gb_log_rx40 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_rx40 = nullptr;
    QLabel* lb_memory_rx40 = nullptr;
    QListView* lv_list_rx40 = nullptr;
    QtMaterialProgressOvu* pb_medialist_rx40 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_rx40 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_rx40 = nullptr;
    // 5: HB70, page kind B
    QWidget* page_7 = nullptr;
    QGroupBox* gb_firmware_hb70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_hb70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_hb70 = nullptr;
    QGroupBox* gb_log_hb70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_hb70 = nullptr;
    // 6: HB90Mini, page kind B
    QWidget* page_8 = nullptr;
    QGroupBox* gb_firmware_hb90mini = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_hb90mini = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_hb90mini = nullptr;
    QGroupBox* gb_log_hb90mini = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_hb90mini = nullptr;
    // 7: YQ6, page kind B
    QWidget* page_9 = nullptr;
    QGroupBox* gb_firmware_yq6 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_yq6 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_yq6 = nullptr;
    QGroupBox* gb_log_yq6 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_yq6 = nullptr;
    // 8: DW51, page kind B
    QWidget* page_10 = nullptr;
    QGroupBox* gb_firmware_dw51 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_dw51 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_dw51 = nullptr;
    QGroupBox* gb_log_dw51 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_dw51 = nullptr;
    // 9: NK80, page kind B
    QWidget* page_12 = nullptr;
    QGroupBox* gb_firmware_nk80 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_nk80 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_nk80 = nullptr;
    QGroupBox* gb_log_nk80 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_nk80 = nullptr;
    // 10: DW52, page kind B
    QWidget* page_13 = nullptr;
    QGroupBox* gb_firmware_dw52 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_dw52 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_dw52 = nullptr;
    QGroupBox* gb_log_dw52 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_dw52 = nullptr;
    // 11: TZ210, page kind A
    QWidget* page_14 = nullptr;
    QGroupBox* gb_firmware_tz210 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_tz210 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_tz210 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_tz210 = nullptr;
    QGroupBox* gb_log_tz210 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_tz210 = nullptr;
    QLabel* lb_memory_tz210 = nullptr;
    QListView* lv_list_tz210 = nullptr;
    QtMaterialProgressOvu* pb_medialist_tz210 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_tz210 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_tz210 = nullptr;
    // 12: HB70V2, page kind C
    QWidget* page_15 = nullptr;
    QGroupBox* gb_firmware_hb70v2 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_hb70v2 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_hb70v2 = nullptr;
    QGroupBox* gb_log_hb70v2 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_hb70v2 = nullptr;
    QLabel* lb_memory_hb70v2 = nullptr;
    // 13: TZ210V, page kind A
    QWidget* page_16 = nullptr;
    QGroupBox* gb_firmware_tz210v = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_tz210v = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_tz210v = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_tz210v = nullptr;
    QGroupBox* gb_log_tz210v = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_tz210v = nullptr;
    QLabel* lb_memory_tz210v = nullptr;
    QListView* lv_list_tz210v = nullptr;
    QtMaterialProgressOvu* pb_medialist_tz210v = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_tz210v = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_tz210v = nullptr;
    // 14: ZE70, page kind D
    QWidget* page_4 = nullptr;
    QGroupBox* gb_firmware_ze70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_ze70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_ze70 = nullptr;
    // 15: TZ230Pro, page kind A
    QWidget* page_11 = nullptr;
    QGroupBox* gb_firmware_tz230pro = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_tz230pro = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_tz230pro = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_tz230pro = nullptr;
    QGroupBox* gb_log_tz230pro = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_tz230pro = nullptr;
    QLabel* lb_memory_tz230pro = nullptr;
    QListView* lv_list_tz230pro = nullptr;
    QtMaterialProgressOvu* pb_medialist_tz230pro = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_tz230pro = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_tz230pro = nullptr;
    // 16: OV300, page kind E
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
    // 17: QJ70, page kind D
    QWidget* page_18 = nullptr;
    QGroupBox* gb_firmware_qj70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_qj70 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_qj70 = nullptr;
    // 18: RX40-K4, page kind A
    QWidget* page_19 = nullptr;
    QGroupBox* gb_firmware_rx40k4 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_rx40k4 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_rx40k4 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_rx40k4 = nullptr;
    QGroupBox* gb_log_rx40k4 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_rx40k4 = nullptr;
    QLabel* lb_memory_rx40k4 = nullptr;
    QListView* lv_list_rx40k4 = nullptr;
    QtMaterialProgressOvu* pb_medialist_rx40k4 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_rx40k4 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_rx40k4 = nullptr;
    // 19: ZOR300, page kind C
    QWidget* page_20 = nullptr;
    QGroupBox* gb_firmware_zor300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_zor300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_zor300 = nullptr;
    QGroupBox* gb_log_zor300 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_zor300 = nullptr;
    QLabel* lb_memory_zor300 = nullptr;
    // 20: RX40-K30, page kind A
    QWidget* page_21 = nullptr;
    QGroupBox* gb_firmware_rx40k30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendmusic_rx40k30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_sendfirmware_rx40k30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_online_rx40k30 = nullptr;
    QGroupBox* gb_log_rx40k30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlog_rx40k30 = nullptr;
    QLabel* lb_memory_rx40k30 = nullptr;
    QListView* lv_list_rx40k30 = nullptr;
    QtMaterialProgressOvu* pb_medialist_rx40k30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_recvlist_rx40k30 = nullptr;
    QtMaterialRaisedButtonOvu* pb_deletelist_rx40k30 = nullptr;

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
    QList<QLabel*> memoryLabels;

private:
    // Fixed captions of the memory rows, with their source texts.
    QList<QPair<QLabel*, const char*>> captions_;
    int labelCount_ = 0;

    friend class FormBuilder;
};
