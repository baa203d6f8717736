#include "onlineDialog.h"

#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "Ui_onlineDialog.h"

#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTextBoundaryFinder>
#include <QThread>

namespace {

// The widest piece of the text that a line cannot break inside: a word, or
// one Han character, as the table's text layout breaks lines.
int WidestUnbreakable(const QFontMetrics& metrics, const QString& text)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int widest = 0;
    int start = 0;
    while (breaks.toNextBoundary() != -1) {
        const int end = breaks.position();
        widest = qMax(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
        start = end;
    }
    return widest;
}

} // namespace

onlineDialog::onlineDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_onlineDialog)
{
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(tr("在线固件列表"));
    ui->tw->setColumnHidden(Ui_onlineDialog::ColUrl, true);
    // A change of the table's width fits the columns and rows again.
    ui->tw->viewport()->installEventFilter(this);
    FitColumns();

    clientThread_ = new QThread();
    serverClient = new DeviceHttp();
    serverClient->testMode = debugMode;
    serverClient->moveToThread(clientThread_);
    // Deleted in its own thread once that thread's loop has ended.
    connect(clientThread_, &QThread::finished, serverClient, &QObject::deleteLater);
    clientThread_->start(QThread::InheritPriority);

    connect(serverClient, &DeviceHttp::FirmwareInfo, this, &onlineDialog::TW_AddingFirmware);
    connect(serverClient, &DeviceHttp::FirmwareInfo_Highest, this, &onlineDialog::TW_AddingFirmware_Highest);
    connect(serverClient, &DeviceHttp::FirmwareInfoTimeout, this, &onlineDialog::ShowListTimeout);
    connect(ui->pb_refresh, &QPushButton::clicked, this, &onlineDialog::Refresh);
}

onlineDialog::~onlineDialog()
{
    clientThread_->quit();
    if (clientThread_->wait(kThreadStopWaitMs))
        delete clientThread_;
    else
        qWarning() << "The firmware list client did not end in time; it is left running.";
    delete ui;
}

void onlineDialog::GetFirmwareInfo(int index, QString version)
{
    if (index == 0 || index == 1)
        return;
    ui->tw->setRowCount(0);
    ui->lb_payload->setText(GetDeviceName(index));
    ui->lb_payload_2->setText(tr("双击固件开始更新"));
    this->index = index;
    currentVersion = version;
    DeviceHttp* client = serverClient;
    QMetaObject::invokeMethod(client, [client, index] { client->GetFirmwareInfo(index); }, Qt::QueuedConnection);
}

void onlineDialog::Refresh()
{
    if (index == 0)
        return;
    qDebug() << "Refreshing";
    ui->tw->setRowCount(0);
    GetFirmwareInfo(index, currentVersion);
}

void onlineDialog::TW_AddingFirmware(T_FirmwareInfo info)
{
    if (currentVersion.isEmpty()) {
        qDebug().noquote() << tr("未获取当前版本号!");
        return;
    }
    // The device's own version and newer ones; every one in test mode.
    if (debugMode || VersionLessOrEqual(currentVersion, info.version))
        AppendRow(info);
}

void onlineDialog::TW_AddingFirmware_Highest(T_FirmwareInfo info)
{
    if (ui->tw->rowCount() > 0) {
        qDebug() << "Already has firmware, not adding highest version firmware";
        return;
    }
    // A device newer than everything on the server is still offered the
    // server's newest version; choosing it asks about the downgrade.
    qDebug().noquote() << "No higher firmware, adding highest firmware:" << info.version;
    ui->tw->setRowCount(1);
    FillRow(0, info);
}

void onlineDialog::ClearUI()
{
    ui->tw->setRowCount(0);
}

void onlineDialog::on_tw_doubleClicked(QModelIndex modelIndex)
{
    const QTableWidgetItem* urlItem = ui->tw->item(modelIndex.row(), Ui_onlineDialog::ColUrl);
    const QTableWidgetItem* versionItem = ui->tw->item(modelIndex.row(), Ui_onlineDialog::ColVersion);
    if (!urlItem || !versionItem)
        return;
    const QString firmwareUrl = urlItem->text();
    const QString version = versionItem->text();
    if (!ContainsDevice(index))
        return;

    if (QMessageBox::question(this, tr("确认"), tr("确认为设备[%1]升级固件[%2]吗?").arg(GetDeviceName(index), version),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (currentVersion.isEmpty()) {
        qDebug().noquote() << tr("未获取当前版本号!");
        return;
    }
    if (!VersionLessOrEqual(currentVersion, version)
        && QMessageBox::question(this, tr("提示"),
                                 tr("目标固件\"%1\" 比当前固件\"%2\"版本更低，确认要降级吗？").arg(version, currentVersion),
                                 QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;

    emit OnlineUpdate(index, version, firmwareUrl);
    hide();
}

void onlineDialog::AppendRow(const T_FirmwareInfo& info)
{
    const int row = ui->tw->rowCount();
    ui->tw->insertRow(row);
    FillRow(row, info);
}

void onlineDialog::FillRow(int row, const T_FirmwareInfo& info)
{
    const QString texts[Ui_onlineDialog::ColumnCount] = {info.version, info.updateInfo, info.englishUpdateInfo,
                                                          info.createTime, info.firmwareUrl};
    for (int column = 0; column < Ui_onlineDialog::ColumnCount; ++column)
        ui->tw->setItem(row, column, new QTableWidgetItem(texts[column]));
    // The rows come one at a time, with no word of the last: each is fitted.
    FitColumns();
}

bool onlineDialog::eventFilter(QObject* watched, QEvent* event)
{
    // While the dialog is being shown the table may narrow its viewport
    // (the row header takes its width) without telling it a second time: the
    // width it has when it shows counts too.
    if (watched == ui->tw->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        FitColumns();
    return QDialog::eventFilter(watched, event);
}

void onlineDialog::FitColumns()
{
    // Fitting may itself change the viewport's width (a scroll bar comes or
    // goes); that change is fitted once this pass is done.
    if (fitting_) {
        refit_ = true;
        return;
    }
    fitting_ = true;
    for (int pass = 0; pass < 3; ++pass) {
        refit_ = false;
        FitColumnsOnce();
        if (!refit_)
            break;
    }
    fitting_ = false;
}

void onlineDialog::FitColumnsOnce()
{
    QTableWidget* tw = ui->tw;
    QStyle* style = tw->style();
    // A cell's text loses the grid line and the style's margin on each side.
    const int padding =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tw) + 1) + (tw->showGrid() ? 1 : 0);
    const QFontMetrics metrics(tw->font());

    // Version and time at least as wide as a text of their form, so that the
    // dialog opens as wide as it will be once the list has come.
    struct Sized { int column; QString sample; };
    const Sized sized[] = {{Ui_onlineDialog::ColVersion, QStringLiteral("00.00.00.00")},
                           {Ui_onlineDialog::ColTime, QStringLiteral("0000-00-00 00:00:00")}};
    int fixed = 0;
    for (const Sized& s : sized) {
        tw->resizeColumnToContents(s.column);
        tw->setColumnWidth(s.column, qMax(tw->columnWidth(s.column), metrics.horizontalAdvance(s.sample) + padding));
        fixed += tw->columnWidth(s.column);
    }

    const int notes[] = {Ui_onlineDialog::ColUpdateInfo, Ui_onlineDialog::ColEnglish};
    int least[2];
    for (int i = 0; i < 2; ++i) {
        int need = qMax(kNotesLeastChars * metrics.averageCharWidth() + padding,
                        tw->horizontalHeader()->sectionSizeHint(notes[i]));
        for (int row = 0; row < tw->rowCount(); ++row) {
            if (const QTableWidgetItem* item = tw->item(row, notes[i]))
                need = qMax(need, WidestUnbreakable(metrics, item->text()) + padding);
        }
        least[i] = need;
    }

    const int spare = qMax(0, tw->viewport()->width() - fixed - least[0] - least[1]);
    tw->setColumnWidth(notes[0], least[0] + spare / 2);
    tw->setColumnWidth(notes[1], least[1] + spare - spare / 2);
    // At once, rather than at the row header's next pass.
    tw->resizeRowsToContents();

    // Room for the columns, the row header, the frame and a vertical scroll
    // bar, but no wider than the screen lets the dialog be; beyond that the
    // table scrolls sideways.
    int wanted = fixed + least[0] + least[1] + tw->verticalHeader()->sizeHint().width() + 2 * tw->frameWidth()
                 + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tw);
    if (const QScreen* screen = this->screen()) {
        const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
        const int frame = frameGeometry().width() - width();
        wanted = qMin(wanted, screen->availableGeometry().width() - margins.left() - margins.right() - frame);
    }
    tw->setMinimumWidth(wanted);
}

void onlineDialog::ShowListTimeout()
{
    ui->lb_payload_2->setText(tr("获取固件列表超时，请刷新重试！"));
}
