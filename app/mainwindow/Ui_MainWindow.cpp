/*
 * Builds the main window's widget tree by hand: a stack of pages, a debug row, a device button,
 * the status bar and the menus, and then every visible text. FormBuilder, a friend of
 * Ui_MainWindow, creates each page straight into Ui_MainWindow's members and into the DevicePage
 * record of its model, and appends it to the stack. A page's index therefore follows call order:
 * the idle page is 0, the processing page is 1, and then come the device pages in AllModels()
 * order. setupUi drives the builder, collects the firmware and music buttons, and calls
 * retranslateUi, which only sets texts and can run again. Object names matter, because
 * connectSlotsByName and findChild look widgets up by them.
 */
#include "Ui_MainWindow.h"

#include "ModelTable.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Rounded one-pixel frame for each box made by GroupBox. The title is placed in the margin above
// the frame, and margin-top leaves room for it.
const char kGroupBoxStyle[] =
    "QGroupBox{border-radius:15px;border-width:1px;border-style:solid;"
    "border-color:#5297F7;margin-top:5px;}\n"
    "QGroupBox::title{subcontrol-origin:margin;padding:0 3px;margin-top:0px;}";

// Used only by the media lists of the music pages.
const char kMediaListStyle[] =
    "QListView{background-color:rgba(255,255,255,170);border:1px solid #dcdcdc;border-radius:8px;}";

// Only the flight-log table uses this, with its header, corner and vertical scroll bar; disabled
// items get a greyed look and a not-allowed cursor on hover.
const char kLogTableStyle[] =
    "QTableView{border:1px solid #dcdcdc;gridline-color:#dcdcdc;"
    "selection-background-color:#a8d1ff;selection-color:black;"
    "alternate-background-color:#f6f6f6;border-radius:8px;}\n"
    "QTableView::item:disabled{color:#a0a0a0;background:#f0f0f0;border:1px solid #e0e0e0;}\n"
    "QTableView::item:disabled:hover{background:#e8e8e8;cursor:not-allowed;}\n"
    "QHeaderView::section{background:#f0f0f0;border:1px solid #d0d0d0;padding:4px;border-radius:4px;}\n"
    "QTableCornerButton::section{background:#f0f0f0;border:1px solid #d0d0d0;}\n"
    "QScrollBar:vertical{background:#f0f0f0;width:12px;margin:0;border-radius:6px;}\n"
    "QScrollBar::handle:vertical{background:#c0c0c0;min-height:20px;border-radius:6px;}";

// The buttons in the group boxes grow with the window and may shrink below
// their one-line text width down to their minimum size hint, where the text
// breaks onto a second line: the English texts are longer than the Chinese
// ones, and the window keeps its width in both languages. (The other
// buttons keep their one-line width: their rows share the page by stretch
// factors, which would squeeze them even where there is room.)
constexpr QSizePolicy::Policy kButtonWidth = QSizePolicy::Preferred;

// The spacer keeps its width as a minimum but is Expanding vertically, so it takes a share of
// spare height and may shrink below the requested height. For example, VSpacer(20, 40) asks for 40
// pixels, not exactly 40.
QSpacerItem* VSpacer(int width, int height)
{
    return new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

void SetPointSize(QWidget* widget, int points)
{
    // A font that sets nothing but the size, as a designer form writes it:
    // Qt's font resolution then replaces whatever font the widget set for
    // itself (the material buttons' upper-case Roboto) with the window's
    // font at this size.
    QFont font;
    font.setPointSize(points);
    widget->setFont(font);
}

// Builds the widgets of one form; friend of Ui_MainWindow for its captions and
// label numbering.
class FormBuilder
{
public:
    // Holds a reference, so the builder must not outlive the form passed in; every widget it
    // creates is stored in that form's members.
    explicit FormBuilder(Ui_MainWindow& ui)
        : ui_(ui)
    {
    }

    // Appending makes the page's stack index equal to the number of pages built before it. The
    // page is created without a parent, and addWidget reparents it to the stack.
    QWidget* Page(const QString& name)
    {
        auto* page = new QWidget();
        page->setObjectName(name);
        ui_.tabWidget->addWidget(page);
        return page;
    }

    // Page 0, the page setupUi shows first. It holds only a label with a 300-pixel minimum height,
    // whose text retranslateUi sets to empty.
    void IdlePage()
    {
        ui_.page = Page(QStringLiteral("page"));
        auto* grid = new QGridLayout(ui_.page);
        grid->setContentsMargins(48, 30, 48, 65);
        ui_.lb_gif = new QLabel(ui_.page);
        ui_.lb_gif->setObjectName(QStringLiteral("lb_gif"));
        ui_.lb_gif->setMinimumSize(0, 300);
        ui_.lb_gif->setStyleSheet(QString());
        grid->addWidget(ui_.lb_gif, 0, 0);
    }

    void ProcessingPage()
    {
        // Page 1. The column's items are, in order: title, lb_gif_TR, status label, bar row,
        // button row and spacer. The setStretch indices at the end refer to this order.
        QWidget* page = ui_.page_2 = Page(QStringLiteral("page_2"));
        auto* column = new QVBoxLayout(page);
        column->setSpacing(0);

        ui_.lb_processingTitle = new QLabel(page);
        ui_.lb_processingTitle->setObjectName(QStringLiteral("lb_processingTitle"));
        SetPointSize(ui_.lb_processingTitle, 24);
        ui_.lb_processingTitle->setAlignment(Qt::AlignCenter);
        column->addWidget(ui_.lb_processingTitle);

        ui_.lb_gif_TR = new QLabel(page);
        ui_.lb_gif_TR->setObjectName(QStringLiteral("lb_gif_TR"));
        column->addWidget(ui_.lb_gif_TR);

        ui_.lb_barstatus = new QLabel(page);
        ui_.lb_barstatus->setObjectName(QStringLiteral("lb_barstatus"));
        SetPointSize(ui_.lb_barstatus, 16);
        ui_.lb_barstatus->setAlignment(Qt::AlignCenter);
        column->addWidget(ui_.lb_barstatus);

        auto* barRow = new QHBoxLayout();
        barRow->setContentsMargins(40, 0, 40, 0);
        ui_.workingBar = new QtMaterialProgressOvu(page);
        ui_.workingBar->setObjectName(QStringLiteral("workingBar"));
        ui_.workingBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ui_.workingBar->setStyleSheet(QStringLiteral("QProgressBar { height: 80px; }"));
        ui_.workingBar->setValue(0);
        barRow->addWidget(ui_.workingBar);
        column->addLayout(barRow);

        auto* buttonRow = new QHBoxLayout();
        buttonRow->setSpacing(6);
        // Side margins of 285 pixels each squeeze the stop button into the middle of the row.
        buttonRow->setContentsMargins(285, 0, 285, 0);
        ui_.pb_stopprocessing = new QtMaterialRaisedButtonOvu(page);
        ui_.pb_stopprocessing->setObjectName(QStringLiteral("pb_stopprocessing"));
        // The kit's own size, in the window's mixed-case font like every
        // other button of the window.
        SetPointSize(ui_.pb_stopprocessing, 12);
        buttonRow->addWidget(ui_.pb_stopprocessing);
        column->addLayout(buttonRow);

        column->addItem(VSpacer(20, 40));
        // Height is shared 4:16:3:2:3 among title, picture, status, bar row and button row. The
        // picture label gets about four times the title's share, and the trailing spacer keeps
        // stretch 0.
        column->setStretch(0, 4);
        column->setStretch(1, 16);
        column->setStretch(2, 3);
        column->setStretch(3, 2);
        column->setStretch(4, 3);
    }

    // Kind A: firmware and music on the left, the media list on the right.
    void MusicPage(const QString& pageName, const QString& m, const PageVariant& v, Ui_MainWindow::DevicePage& r)
    {
        // retranslateUi reads this flag to give the firmware box the title that includes music.
        r.music = true;
        QWidget* page = r.page = Page(pageName);
        auto* pageRow = new QHBoxLayout(page);
        pageRow->setSpacing(15);
        pageRow->setContentsMargins(35, 30, 35, 10);

        auto* left = new QVBoxLayout();
        // The spacings and flags come from the model's PageVariant, so music pages differ only in
        // these values.
        left->setContentsMargins(0, v.leftTopMargin, 0, 15);

        r.gbFirmware = GroupBox(page, QStringLiteral("gb_firmware_") + m);
        auto* firmwareRow = new QHBoxLayout(r.gbFirmware);
        firmwareRow->setSpacing(10);
        firmwareRow->setContentsMargins(5, 12, 5, 12);
        r.sendMusic = GroupButton(r.gbFirmware, QStringLiteral("pb_sendmusic_") + m);
        firmwareRow->addLayout(CentredColumn(r.sendMusic, v.musicSpacerHeight, true));
        // Fixed 10×20 gap between the music button and the firmware buttons. It is made with
        // Label, so it takes the next label number.
        QLabel* gap = Label(r.gbFirmware);
        gap->setFixedSize(10, 20);
        firmwareRow->addWidget(gap);
        r.sendFirmware = GroupButton(r.gbFirmware, QStringLiteral("pb_sendfirmware_") + m);
        r.online = GroupButton(r.gbFirmware, QStringLiteral("pb_online_") + m);
        // On tallListBar pages the two firmware buttons switch from GroupButton's Expanding height
        // to Preferred. They stop growing at their size hint, and their column spacers take the
        // spare height.
        if (v.tallListBar) {
            r.sendFirmware->setSizePolicy(kButtonWidth, QSizePolicy::Preferred);
            r.online->setSizePolicy(kButtonWidth, QSizePolicy::Preferred);
        }
        firmwareRow->addLayout(CentredColumn(r.sendFirmware, 50, true));
        firmwareRow->addLayout(CentredColumn(r.online, 50, true));
        left->addWidget(r.gbFirmware);

        left->addItem(VSpacer(20, 20));

        r.gbLog = GroupBox(page, QStringLiteral("gb_log_") + m);
        auto* logColumn = new QVBoxLayout(r.gbLog);
        logColumn->setContentsMargins(9, 20, 9, 9);
        r.recvLog = GroupButton(r.gbLog, QStringLiteral("pb_recvlog_") + m);
        logColumn->addItem(VSpacer(20, 50));
        logColumn->addWidget(r.recvLog);
        logColumn->addItem(VSpacer(20, 50));
        left->addWidget(r.gbLog);

        // The audioMemoryCaption flag picks which caption text the memory row gets; the value
        // label is written into r.memory.
        left->addLayout(MemoryRow(page, m, v.audioMemoryCaption, v.captionStretch, v.valueStretch, 6, 0, r.memory));
        // The indices are firmware box, spacer, log box and memory row. The two boxes share spare
        // height equally, the memory row takes a quarter of a box's share, and the spacer takes
        // none.
        left->setStretch(0, 4);
        left->setStretch(1, 0);
        left->setStretch(2, 4);
        left->setStretch(3, 1);

        auto* right = new QVBoxLayout();
        right->setSpacing(4);
        right->setContentsMargins(6, 10, 6, v.rightBottomMargin);
        r.list = new QListView(page);
        r.list->setObjectName(QStringLiteral("lv_list_") + m);
        // The page stack is transparent; a light frame keeps the list
        // readable over the page's background picture.
        r.list->setStyleSheet(QString::fromUtf8(kMediaListStyle));
        right->addWidget(r.list);
        r.listBar = new QtMaterialProgressOvu(page);
        r.listBar->setObjectName(QStringLiteral("pb_medialist_") + m);
        r.listBar->setValue(0);
        // There are three cases. tallListBar sets a 20-pixel minimum height. Otherwise a page with
        // the plain memory caption caps the bar at 20 pixels. A page with the audio caption and no
        // tallListBar leaves the bar's height free.
        if (v.tallListBar)
            r.listBar->setMinimumHeight(20);
        else if (!v.audioMemoryCaption)
            r.listBar->setMaximumHeight(20);
        right->addWidget(r.listBar);
        auto* listRow = new QHBoxLayout();
        listRow->setSpacing(20);
        listRow->setContentsMargins(10, 0, 10, 0);
        r.recvList = ListRowButton(page, QStringLiteral("pb_recvlist_") + m);
        r.deleteList = ListRowButton(page, QStringLiteral("pb_deletelist_") + m);
        r.deleteList->setEnabled(false);
        // The refresh button is capped at 40 pixels instead of ListRowButton's 50, and the delete
        // button loses its 40-pixel minimum, so both may be shorter than usual.
        if (v.shortListButtons) {
            r.recvList->setMaximumHeight(40);
            r.deleteList->setMinimumHeight(0);
        }
        listRow->addWidget(r.recvList);
        listRow->addWidget(r.deleteList);
        right->addLayout(listRow);
        right->addItem(VSpacer(20, 50));
        // The list takes ten times the button row's share of height; the bar and the trailing
        // spacer get no stretch.
        right->setStretch(0, 10);
        right->setStretch(1, 0);
        right->setStretch(2, 1);

        // The width is split 19:8 between the left column and the media list column.
        pageRow->addLayout(left, 19);
        pageRow->addLayout(right, 8);
    }

    // Kind B: the firmware box above the log box.
    void FirmwareLogPage(const QString& pageName, const QString& m, Ui_MainWindow::DevicePage& r)
    {
        QWidget* page = r.page = Page(pageName);
        auto* column = new QVBoxLayout(page);
        column->setSpacing(40);
        column->setContentsMargins(25, 45, 25, 45);
        // FirmwareBox and LogBox fill r's pointers through reference parameters.
        FirmwareBox(page, m, r.gbFirmware, r.sendFirmware, r.online);
        column->addWidget(r.gbFirmware);
        LogBox(page, m, r.gbLog, r.recvLog);
        column->addWidget(r.gbLog);
    }

    // Kind C: as kind B, with the free memory underneath.
    void MemoryPage(const QString& pageName, const QString& m, Ui_MainWindow::DevicePage& r)
    {
        QWidget* page = r.page = Page(pageName);
        auto* column = new QVBoxLayout(page);
        column->setSpacing(5);
        column->setContentsMargins(45, 40, 45, 15);
        FirmwareBox(page, m, r.gbFirmware, r.sendFirmware, r.online);
        column->addWidget(r.gbFirmware);
        column->addItem(VSpacer(20, 40));
        LogBox(page, m, r.gbLog, r.recvLog);
        column->addWidget(r.gbLog);
        // Plain memory caption, caption and value shared 1:7, 35-pixel spacing, and a caption at
        // least 100 pixels wide.
        column->addLayout(MemoryRow(page, m, false, 1, 7, 35, 100, r.memory));
        // Same index meaning as the music page's left column: the boxes get equal shares, and the
        // memory row gets a quarter of a box's share.
        column->setStretch(0, 4);
        column->setStretch(1, 0);
        column->setStretch(2, 4);
        column->setStretch(3, 1);
    }

    // Kind D: the firmware box alone.
    void FirmwarePage(const QString& pageName, const QString& m, Ui_MainWindow::DevicePage& r)
    {
        QWidget* page = r.page = Page(pageName);
        auto* column = new QVBoxLayout(page);
        column->setSpacing(40);
        // Top and bottom margins of 150 pixels hold the lone box near the middle of the page.
        column->setContentsMargins(25, 150, 25, 150);
        FirmwareBox(page, m, r.gbFirmware, r.sendFirmware, r.online);
        column->addWidget(r.gbFirmware);
    }

    // Kind E: the OV300 page with its flight-log table.
    void FlightUnitPage(const QString& pageName, Ui_MainWindow::DevicePage& r)
    {
        // The widgets of this page live in named members of the form, not only in r. Only r.page
        // and the firmware box and buttons are copied into r, at the end of this method.
        QWidget* page = r.page = ui_.page_17 = Page(pageName);
        auto* row = new QHBoxLayout(page);
        row->setSpacing(20);
        row->setContentsMargins(25, 35, 25, 40);

        ui_.gb_firmware_ov300 = GroupBox(page, QStringLiteral("gb_firmware_ov300"));
        auto* firmwareColumn = new QVBoxLayout(ui_.gb_firmware_ov300);
        firmwareColumn->setSpacing(50);
        firmwareColumn->setContentsMargins(10, 16, 10, 16);
        ui_.pb_sendfirmware_ov300 = GroupButton(ui_.gb_firmware_ov300, QStringLiteral("pb_sendfirmware_ov300"));
        ui_.pb_online_ov300 = GroupButton(ui_.gb_firmware_ov300, QStringLiteral("pb_online_ov300"));
        firmwareColumn->addItem(VSpacer(20, 40));
        firmwareColumn->addWidget(ui_.pb_sendfirmware_ov300);
        firmwareColumn->addItem(VSpacer(20, 40));
        firmwareColumn->addWidget(ui_.pb_online_ov300);
        firmwareColumn->addItem(VSpacer(20, 40));
        // The width is split 5:6 between the firmware box and the log box.
        row->addWidget(ui_.gb_firmware_ov300, 5);

        ui_.gb_log_ov300 = GroupBox(page, QStringLiteral("gb_log_ov300"));
        auto* logColumn = new QVBoxLayout(ui_.gb_log_ov300);
        logColumn->setContentsMargins(9, 30, 9, 0);

        QTableView* table = ui_.tv_loglist_ov300 = new QTableView(ui_.gb_log_ov300);
        table->setObjectName(QStringLiteral("tv_loglist_ov300"));
        // Editing starts only on a double-click or the edit key. MultiSelection with SelectRows
        // makes each click toggle a whole row without a modifier key.
        table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setWordWrap(false);
        table->setCornerButtonEnabled(false);
        table->horizontalHeader()->setCascadingSectionResizes(false);
        table->setStyleSheet(QString::fromUtf8(kLogTableStyle));
        logColumn->addWidget(table);

        auto* buttonRow = new QHBoxLayout();
        ui_.pb_recvloglist_ov300 = LogRowButton(ui_.gb_log_ov300, QStringLiteral("pb_recvloglist_ov300"));
        ui_.pb_downloadlog_ov300 = LogRowButton(ui_.gb_log_ov300, QStringLiteral("pb_downloadlog_ov300"));
        ui_.pb_downloadlog_ov300->setEnabled(false);
        ui_.pb_deleteloglist_ov300 = LogRowButton(ui_.gb_log_ov300, QStringLiteral("pb_deleteloglist_ov300"));
        buttonRow->addWidget(ui_.pb_recvloglist_ov300);
        buttonRow->addWidget(ui_.pb_downloadlog_ov300);
        buttonRow->addWidget(ui_.pb_deleteloglist_ov300);
        logColumn->addLayout(buttonRow);

        auto* progressRow = new QHBoxLayout();
        ui_.lb_logtitle_ov300 = new QLabel(ui_.gb_log_ov300);
        ui_.lb_logtitle_ov300->setObjectName(QStringLiteral("lb_logtitle_ov300"));
        // This label shows the download counter, which retranslateUi first sets to [0/0], beside
        // the log progress bar.
        SetPointSize(ui_.lb_logtitle_ov300, 11);
        ui_.pb_loglist_ov300 = new QtMaterialProgressOvu(ui_.gb_log_ov300);
        ui_.pb_loglist_ov300->setObjectName(QStringLiteral("pb_loglist_ov300"));
        ui_.pb_loglist_ov300->setValue(0);
        progressRow->addWidget(ui_.lb_logtitle_ov300);
        progressRow->addWidget(ui_.pb_loglist_ov300);
        logColumn->addLayout(progressRow);

        row->addWidget(ui_.gb_log_ov300, 6);

        // These copies let the loops over devicePages in setupUi and retranslateUi reach this
        // page's firmware box and buttons. The page's log box is titled separately.
        r.gbFirmware = ui_.gb_firmware_ov300;
        r.sendFirmware = ui_.pb_sendfirmware_ov300;
        r.online = ui_.pb_online_ov300;
    }

private:
    // Counts labels across the whole form in ui_.labelCount_. The label that brings the count to 1
    // is named "label", and the n-th is "label_n". For example, if a music page is built first,
    // its gap becomes "label" and its memory caption "label_2". Names therefore depend on the
    // order of AllModels.
    QLabel* Label(QWidget* parent)
    {
        auto* label = new QLabel(parent);
        ++ui_.labelCount_;
        label->setObjectName(ui_.labelCount_ == 1 ? QStringLiteral("label")
                                                  : QStringLiteral("label_%1").arg(ui_.labelCount_));
        return label;
    }

    // Every box gets a 15-point font, which is also its title font, and the shared frame style.
    QGroupBox* GroupBox(QWidget* parent, const QString& name)
    {
        auto* box = new QGroupBox(parent);
        box->setObjectName(name);
        SetPointSize(box, 15);
        box->setStyleSheet(QString::fromUtf8(kGroupBoxStyle));
        return box;
    }

    // A button inside a group box.
    QtMaterialRaisedButtonOvu* GroupButton(QWidget* parent, const QString& name)
    {
        auto* button = new QtMaterialRaisedButtonOvu(parent);
        button->setObjectName(name);
        SetPointSize(button, 14);
        button->setSizePolicy(kButtonWidth, QSizePolicy::Expanding);
        button->setMinimumHeight(50);
        return button;
    }

    // A button of a media-list row.
    QtMaterialRaisedButtonOvu* ListRowButton(QWidget* parent, const QString& name)
    {
        auto* button = new QtMaterialRaisedButtonOvu(parent);
        button->setObjectName(name);
        SetPointSize(button, 14);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        button->setMinimumHeight(40);
        button->setMaximumHeight(50);
        return button;
    }

    // A button under the flight-log table.
    QtMaterialRaisedButtonOvu* LogRowButton(QWidget* parent, const QString& name)
    {
        auto* button = new QtMaterialRaisedButtonOvu(parent);
        button->setObjectName(name);
        SetPointSize(button, 14);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        button->setMaximumHeight(50);
        return button;
    }

    // The button centred vertically between two expanding spacers.
    static QVBoxLayout* CentredColumn(QWidget* button, int spacerHeight, bool stretched)
    {
        auto* column = new QVBoxLayout();
        column->addItem(VSpacer(20, spacerHeight));
        column->addWidget(button);
        column->addItem(VSpacer(20, spacerHeight));
        if (stretched) {
            column->setStretch(0, 15);
            column->setStretch(1, 16);
            column->setStretch(2, 15);
        }
        return column;
    }

    // The box and buttons are returned through reference parameters into the caller's DevicePage
    // fields. The box expands vertically, so it takes spare height in its page's column.
    void FirmwareBox(QWidget* page, const QString& m, QGroupBox*& box,
                     QtMaterialRaisedButtonOvu*& sendFirmware, QtMaterialRaisedButtonOvu*& online)
    {
        box = GroupBox(page, QStringLiteral("gb_firmware_") + m);
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto* row = new QHBoxLayout(box);
        row->setSpacing(15);
        row->setContentsMargins(10, 16, 10, 16);
        sendFirmware = GroupButton(box, QStringLiteral("pb_sendfirmware_") + m);
        online = GroupButton(box, QStringLiteral("pb_online_") + m);
        row->addLayout(CentredColumn(sendFirmware, 40, false));
        row->addLayout(CentredColumn(online, 40, false));
    }

    void LogBox(QWidget* page, const QString& m, QGroupBox*& box, QtMaterialRaisedButtonOvu*& recvLog)
    {
        box = GroupBox(page, QStringLiteral("gb_log_") + m);
        auto* row = new QHBoxLayout(box);
        row->setSpacing(16);
        row->setContentsMargins(9, 16, 9, 16);
        recvLog = GroupButton(box, QStringLiteral("pb_recvlog_") + m);
        QVBoxLayout* column = CentredColumn(recvLog, 40, false);
        // Margins of 15 pixels on the left, top and right push the log button inward and down
        // within its box.
        column->setContentsMargins(15, 15, 15, 0);
        row->addLayout(column);
    }

    // The caption's untranslated text is stored in captions_, so each retranslateUi call sets it
    // in the current language. The value label is named lb_memory_ plus the model word. The row
    // has no parent, so the caller must add it to a layout.
    QHBoxLayout* MemoryRow(QWidget* page, const QString& m, bool audioMemory, int captionStretch,
                           int valueStretch, int spacing, int captionMinWidth, QLabel*& value)
    {
        auto* row = new QHBoxLayout();
        row->setSpacing(spacing);
        QLabel* caption = Label(page);
        SetPointSize(caption, 15);
        caption->setMinimumWidth(captionMinWidth);
        ui_.captions_.append({caption, audioMemory ? QT_TRANSLATE_NOOP("MainWindow", "音频剩余内存:")
                                              : QT_TRANSLATE_NOOP("MainWindow", "剩余内存:")});
        value = new QLabel(page);
        value->setObjectName(QStringLiteral("lb_memory_") + m);
        SetPointSize(value, 15);
        row->addWidget(caption, captionStretch);
        row->addWidget(value, valueStretch);
        return row;
    }

    Ui_MainWindow& ui_;
};

void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // Keeps a name the caller already gave the window.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(800, 700);
    window->setStyleSheet(QString());

    // Actions are parented to the window, so the window owns them and deletes them with itself.
    auto action = [window](const char* name) {
        auto* a = new QAction(window);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    ac_language_ch = action("ac_language_ch");
    ac_language_en = action("ac_language_en");
    ac_rndischeck = action("ac_rndischeck");
    ac_about = action("ac_about");
    ac_updateCheck = action("ac_updateCheck");
    ac_html_use = action("ac_html_use");
    ac_html_drive = action("ac_html_drive");
    ac_html_drive_yq6 = action("ac_html_drive_yq6");

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto* central = new QVBoxLayout(centralwidget);
    tabWidget = new QStackedWidget(centralwidget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setStyleSheet(QStringLiteral("background-color: transparent;"));

    // Order matters: the idle and processing pages must come first to take indexes 0 and 1; the
    // device pages follow in AllModels order.
    FormBuilder form(*this);
    form.IdlePage();
    form.ProcessingPage();

    for (const ModelFacts& model : AllModels()) {
        const QString pageName = QString::fromLatin1(model.pageName);
        const QString word = QString::fromLatin1(model.word);
        // The DevicePage record for the model is filled by the builder. Only the music kind uses
        // model.page, and the flight-unit kind ignores word because its names are fixed.
        DevicePage& page = devicePages[model.index];
        switch (model.group) {
        case InterfaceGroup::Music:
            form.MusicPage(pageName, word, model.page, page);
            break;
        case InterfaceGroup::Plain:
            form.FirmwareLogPage(pageName, word, page);
            break;
        case InterfaceGroup::MemoryOnly:
            form.MemoryPage(pageName, word, page);
            break;
        case InterfaceGroup::Serial:
            form.FirmwarePage(pageName, word, page);
            break;
        case InterfaceGroup::FlightUnit:
            form.FlightUnitPage(pageName, page);
            break;
        }
    }
    // TZ210V's online button, which its DJI report shows or hides.
    pb_online_tz210v = tabWidget->findChild<QtMaterialRaisedButtonOvu*>(QStringLiteral("pb_online_tz210v"));

    central->addWidget(tabWidget);

    auto* debugRow = new QHBoxLayout();
    // A left margin of 500 pixels pushes the debug arrows and help label toward the right edge.
    debugRow->setContentsMargins(500, 0, 30, 0);
    pb_debug_l = new QPushButton(centralwidget);
    pb_debug_l->setObjectName(QStringLiteral("pb_debug_l"));
    pb_debug_r = new QPushButton(centralwidget);
    pb_debug_r->setObjectName(QStringLiteral("pb_debug_r"));
    lb_help = new QLabel(centralwidget);
    lb_help->setObjectName(QStringLiteral("lb_help"));
    lb_help->setScaledContents(true);
    lb_help->setAlignment(Qt::AlignCenter);
    debugRow->addWidget(pb_debug_l);
    debugRow->addWidget(pb_debug_r);
    debugRow->addWidget(lb_help);
    central->addLayout(debugRow);

    auto* deviceRow = new QHBoxLayout();
    deviceRow->setContentsMargins(80, 0, 80, 0);
    // Starts disabled. Within its margined row, its stretch of 100 makes it take the row's width.
    pb_dev_protobuf = new QtMaterialRaisedButtonOvu(centralwidget);
    pb_dev_protobuf->setObjectName(QStringLiteral("pb_dev_protobuf"));
    pb_dev_protobuf->setEnabled(false);
    pb_dev_protobuf->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    pb_dev_protobuf->setMinimumHeight(39);
    pb_dev_protobuf->setMaximumHeight(50);
    SetPointSize(pb_dev_protobuf, 15);
    deviceRow->addWidget(pb_dev_protobuf, 100);
    central->addLayout(deviceRow);

    window->setCentralWidget(centralwidget);

    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    // setMenuBar lays out the bar itself, so this geometry matters only until then.
    menubar->setGeometry(QRect(0, 0, 800, 23));
    menu1 = new QMenu(menubar);
    menu1->setObjectName(QStringLiteral("menu1"));
    menu1_1 = new QMenu(menu1);
    menu1_1->setObjectName(QStringLiteral("menu1_1"));
    menu = new QMenu(menubar);
    menu->setObjectName(QStringLiteral("menu"));
    window->setMenuBar(menubar);

    // menu1 holds the language submenu, then the device manager check and the update check,
    // separated; menu holds the help entries.
    menubar->addAction(menu1->menuAction());
    menubar->addAction(menu->menuAction());
    menu1->addAction(menu1_1->menuAction());
    menu1->addSeparator();
    menu1->addAction(ac_rndischeck);
    menu1->addSeparator();
    menu1->addAction(ac_updateCheck);
    menu1_1->addAction(ac_language_ch);
    menu1_1->addAction(ac_language_en);
    menu->addAction(ac_html_use);
    menu->addSeparator();
    menu->addAction(ac_html_drive);
    menu->addAction(ac_html_drive_yq6);

    // The buttons are collected after every page exists and before retranslateUi, which sets their
    // texts through these lists. Only records with a music button add to musicButtons.
    for (const DevicePage& page : qAsConst(devicePages)) {
        firmwareButtons.append(page.sendFirmware);
        if (page.sendMusic)
            musicButtons.append(page.sendMusic);
    }

    // Must come after every widget is created, since retranslateUi dereferences them all.
    retranslateUi(window);
    // Index 0 is the idle page built first.
    tabWidget->setCurrentIndex(0);
    // Connects the window's slots named on_<objectName>_<signal> to children by object name.
    // Renaming a widget therefore silently breaks such a connection.
    QMetaObject::connectSlotsByName(window);
}

// Sets every visible text through tr and changes nothing else, so it can run again after the
// translator changes.
void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("MainWindow"));
    ac_language_ch->setText(tr("中文"));
    ac_language_en->setText(tr("English"));
    ac_rndischeck->setText(tr("设备管理器(驱动检查)"));
    ac_about->setText(tr("关于"));
    ac_updateCheck->setText(tr("官网检查更新"));
    ac_html_use->setText(tr("使用说明"));
    ac_html_drive->setText(tr("设备没有正常连接？"));
    ac_html_drive_yq6->setText(tr("设备没有正常连接？(YQ6)"));

    lb_gif->setText(QString());
    lb_processingTitle->setText(tr("Working Title"));
    lb_gif_TR->setText(QString());
    lb_barstatus->setText(tr("Status Wait"));
    pb_stopprocessing->setText(tr("停止"));

    for (const DevicePage& page : qAsConst(devicePages)) {
        // The music flag set by MusicPage picks the box title.
        page.gbFirmware->setTitle(page.music ? tr("音乐/固件传输升级") : tr("固件传输升级"));
        // Log boxes from the other page kinds share one title; the flight-log box gets its own
        // title after the loop.
        if (page.gbLog && page.gbLog != gb_log_ov300)
            page.gbLog->setTitle(tr("获取设备日志"));
        page.online->setText(tr("在线升级"));
        if (page.recvLog)
            page.recvLog->setText(tr("日志导出"));
        if (page.recvList)
            page.recvList->setText(tr("刷新目录"));
        if (page.deleteList)
            page.deleteList->setText(tr("删除选中"));
    }
    gb_log_ov300->setTitle(tr("获取日志"));

    // The lists were collected in setupUi, so every page's music button gets one caption and every
    // firmware button another.
    for (auto* button : qAsConst(musicButtons))
        button->setText(tr("音乐传输"));
    for (auto* button : qAsConst(firmwareButtons))
        button->setText(tr("离线升级"));
    // captions_ holds source texts, so tr looks each one up again in the current language on every
    // call.
    for (const auto& caption : qAsConst(captions_))
        caption.first->setText(tr(caption.second));

    // The second argument is a disambiguation, so translators can translate this refresh button
    // apart from the media-list refresh buttons with the same source text.
    pb_recvloglist_ov300->setText(tr("刷新目录", "OV300 log list"));
    pb_downloadlog_ov300->setText(tr("下载选中"));
    pb_deleteloglist_ov300->setText(tr("删除所有"));
    // Starting value of the download counter beside the log progress bar.
    lb_logtitle_ov300->setText(tr("[0/0]"));

    pb_debug_l->setText(tr("←"));
    pb_debug_r->setText(tr("→"));
    lb_help->setText(tr("Help"));
    pb_dev_protobuf->setText(tr("请连接设备"));

    menu1->setTitle(tr("设置(Setting)"));
    menu1_1->setTitle(tr("语言(Language)"));
    menu->setTitle(tr("帮助"));
}
