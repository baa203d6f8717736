// Files dragged onto the window or pasted into it, as a shortcut for the two
// transfer buttons of the shown device page: one firmware file starts the
// offline upgrade, audio files go to the music upload window. While a drag
// is over a device page its firmware boxes and buttons light up and say
// where to drop.
#include "MainWindow.h"

#include "DeviceRegistry.h"
#include "DroppedFiles.h"
#include "FirmwareNameCheck.h"
#include "QtMaterialFlatButton.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"
#include "musicUploadWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QMimeData>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>

namespace {

const char kHighlightGroupStyle[] =
    "QGroupBox{background-color: #B4D0EF;border-radius: 15px;border-width: 1px;border-style: solid;"
    "border-color: #5297F7;margin-top: 5px;} QGroupBox::title{subcontrol-origin: margin;padding: 0 3px;"
    "margin-top: 0px;}";
const char kPlainGroupStyle[] =
    "QGroupBox{border-radius: 15px;border-width: 1px;border-style: solid;border-color: #5297F7;"
    "margin-top: 5px;} QGroupBox::title{subcontrol-origin: margin;padding: 0 3px;margin-top: 0px;}";

const char kGreen[] = "#80C342";
const char kRed[] = "#FB4F6D";
const char kBlue[] = "#7FB7F8";
constexpr int kTranslucent = 178;

QColor Colour(const char* name, int alpha = 255)
{
    QColor colour{QLatin1String(name)};
    colour.setAlpha(alpha);
    return colour;
}

void SetStyles(const QList<QWidget*>& widgets, const char* style)
{
    for (QWidget* widget : widgets)
        widget->setStyleSheet(QLatin1String(style));
}

void SetColour(const QList<QWidget*>& buttons, const QColor& colour)
{
    for (QWidget* widget : buttons) {
        if (auto* button = qobject_cast<QtMaterialFlatButton*>(widget))
            button->setBackgroundColor(colour);
    }
}

void SetLook(const QList<QWidget*>& buttons, const QString& text, const QColor& colour)
{
    for (QWidget* widget : buttons) {
        if (auto* button = qobject_cast<QtMaterialFlatButton*>(widget)) {
            button->setText(text);
            button->setBackgroundColor(colour);
        }
    }
}

// The name a dropped file goes by: that of its local path.
QString DroppedFileName(const QUrl& url)
{
    return QFileInfo(LocalPathOfUrl(url)).fileName();
}

} // namespace

bool MainWindow::IsDevicePageShown() const
{
    const int page = ui->tabWidget->currentIndex();
    return page != 0 && page != 1;
}

void MainWindow::RestoreDragLooks()
{
    SetStyles(firmwareGroups, kPlainGroupStyle);
    SetLook(firmwareButtons, tr("离线升级"), Colour(kBlue, kTranslucent));
    SetLook(musicButtons, tr("音乐传输"), Colour(kBlue, kTranslucent));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Nothing can be dropped on the idle and processing pages.
    if (!IsDevicePageShown()) {
        event->ignore();
        return;
    }
    SetStyles(firmwareGroups, kHighlightGroupStyle);
    SetColour(firmwareButtons, Colour(kGreen));
    SetColour(musicButtons, Colour(kGreen));
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!IsDevicePageShown())
        return;
    QWidget* target = childAt(event->pos());
    if (firmwareButtons.contains(target))
        SetLook(firmwareButtons, tr("松开上传"), Colour(kGreen, kTranslucent));
    else
        SetLook(firmwareButtons, tr("固件置此"), Colour(kRed, kTranslucent));
    if (musicButtons.contains(target))
        SetLook(musicButtons, tr("松开上传"), Colour(kGreen, kTranslucent));
    else
        SetLook(musicButtons, tr("音频置此"), Colour(kRed, kTranslucent));
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event)
    if (IsDevicePageShown())
        RestoreDragLooks();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!IsDevicePageShown())
        return;
    RestoreDragLooks();
    QWidget* target = childAt(event->pos());
    const QMimeData* data = event->mimeData();
    const QList<QUrl> urls = data->urls();

    if (firmwareButtons.contains(target)) {
        // A device without a firmware name check takes any file here.
        if (data->hasUrls() && SelectDroppedFirmware(urls, true))
            AcceptDropAsCopy(event);
        return;
    }
    if (IsMusicDevice(currentDevice) && musicButtons.contains(target)) {
        // The window counts what is no audio.
        musicWindow->deviceIndex = currentDevice;
        musicWindow->raise();
        HandOverMusicDrop(urls);
        AcceptDropAsCopy(event);
        return;
    }
    if (!firmwareGroups.contains(target) || !data->hasUrls())
        return;

    // On the group box the file names decide: firmware or audio, not both.
    bool firmware = false;
    bool audio = false;
    for (const QUrl& url : urls) {
        const QString name = DroppedFileName(url);
        if (name.endsWith(QLatin1String(".bin"), Qt::CaseSensitive))
            firmware = true;
        else if (HasAudioExtension(name))
            audio = true;
    }
    qDebug() << "Dropped firmware:" << firmware << "audio:" << audio;
    if (firmware && !audio) {
        if (SelectDroppedFirmware(urls, false))
            AcceptDropAsCopy(event);
    } else if (audio && !firmware && IsMusicDevice(currentDevice)) {
        musicWindow->deviceIndex = currentDevice;
        HandOverMusicDrop(urls);
        AcceptDropAsCopy(event);
    }
}

bool MainWindow::SelectDroppedFirmware(const QList<QUrl>& urls, bool acceptedWithoutCheck)
{
    const DeviceRecord record = deviceRegistry.value(currentDevice);
    QStringList kept;
    for (const QUrl& url : urls) {
        const QString path = LocalPathOfUrl(url);
        if (path.isEmpty())
            continue;
        bool accepted = acceptedWithoutCheck;
        if (record.firmwareCheck) {
            bool callMade = false;
            accepted = ControllerAcceptsName(record.device, QFileInfo(path).fileName(), &callMade);
        }
        if (accepted)
            kept.append(path);
    }
    if (kept.isEmpty()) {
        snackbar->addInstantMessage(tr("固件格式不正确！"));
        return false;
    }
    if (kept.size() > 1) {
        snackbar->addInstantMessage(tr("固件数量太多！ %1").arg(kept.size()));
        return false;
    }
    // Queued, so that the confirmation comes once the drop has ended and the
    // program the file came from is not held in its drag meanwhile.
    const QString path = kept.first();
    QMetaObject::invokeMethod(this, [this, path] { StartSendFirmware(path); }, Qt::QueuedConnection);
    return true;
}

void MainWindow::HandOverMusicDrop(const QList<QUrl>& urls)
{
    // Queued: the window's questions come after the drop has ended.
    QPointer<musicUploadWidget> window = musicWindow;
    QMetaObject::invokeMethod(
        musicWindow,
        [window, urls] {
            if (window)
                window->HandleMainwindowDrop(urls);
        },
        Qt::QueuedConnection);
}

void MainWindow::handlePaste()
{
    const int page = ui->tabWidget->currentIndex();
    if (page < 2 || page > 20 || page != currentDevice)
        return;
    const QStringList lines = ClipboardFileLines(QApplication::clipboard()->text(QClipboard::Clipboard));

    if (IsMusicDevice(currentDevice)
        && std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) { return HasAudioExtension(line); })) {
        // The window reads the clipboard again and takes every file line.
        musicWindow->deviceIndex = currentDevice;
        musicWindow->handlePaste();
        ShowOverWindow(musicWindow);
        return;
    }

    // Whatever the firmware check flag says: only a file the model takes
    // as its firmware starts anything, and only one alone.
    DeviceController* controller = GetDeviceObject(currentDevice);
    QStringList accepted;
    for (const QString& line : lines) {
        const QString path = LocalPathOfUrl(QUrl(line));
        const QString name = QFileInfo(path).fileName();
        qDebug().noquote() << "文件名:" << name;
        bool callMade = false;
        if (!path.isEmpty() && ControllerAcceptsName(controller, name, &callMade))
            accepted.append(path);
    }
    if (accepted.size() == 1)
        StartSendFirmware(accepted.first());
}
