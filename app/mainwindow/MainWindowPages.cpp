// Page switching, the processing view with its stop/back button, the status
// bar and snackbar messages, the animations and the debug page arrows.
#include "MainWindow.h"

#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "LabelMovie.h"
#include "ModelTable.h"
#include "OV300.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

namespace {

// The last device page: the pages are the device indices.
int LastPage()
{
    // Starts at 1 so that the idle page 0 and the processing page 1 stay in range even with no
    // models; otherwise the highest model index wins, e.g. models indexed 2 to 20 give 20.
    int last = 1;
    for (const ModelFacts& model : AllModels())
        last = qMax(last, model.index);
    return last;
}

// Stop button colours: kRunningColor while it reads "stop", kIdleColor once it reads "back".
const char kRunningColor[] = "#BD3B33";
const char kIdleColor[] = "#7FB7F8";

// Scales the label's movie to the label, keeping the movie's aspect ratio.
void FitMovie(QMovie* movie, const QLabel* label)
{
    if (!movie)
        return;
    // The size comes from the movie's file, so it is the unscaled size whatever frame size was set
    // before; an unreadable file gives an empty size and the movie is left as it is.
    const QSize native = QImageReader(movie->fileName()).size();
    if (native.isEmpty())
        return;
    // E.g. a 400x300 movie in a 200x200 label becomes 200x150.
    const QSize target = native.scaled(label->size(), Qt::KeepAspectRatio);
    if (!target.isEmpty())
        SetMovieFrameSize(movie, target);
}

} // namespace

// A page with no model table entry, or whose entry has no background, gets the plain white style;
// otherwise the background image fills the window with white behind it.
QString MainWindow::PageStyleSheet(int page)
{
    const ModelFacts* facts = FindModel(page);
    if (!facts || !facts->background)
        return QStringLiteral("QMainWindow {background-color:rgb(255, 255, 255)}");
    return QStringLiteral("#MainWindow{border-image:url(:/pic_src/%1);background-color:rgb(255, 255, 255)}")
        .arg(QLatin1String(facts->background));
}

void MainWindow::UISwitching(int page)
{
    // Only announced switches close the wifi window; clearing the pointer keeps a later switch
    // from closing it again.
    if (wifiWindow) {
        wifiWindow->close();
        wifiWindow.clear();
    }
    SwitchPage(page, true);
}

void MainWindow::UISwitchingQuiet(int page)
{
    SwitchPage(page, false);
}

void MainWindow::SwitchPage(int page, bool announce)
{
    // Out-of-range pages are ignored, which makes a bad index from any caller harmless.
    if (page < 0 || page > LastPage())
        return;
    // Leaving the processing page moves an end message the user has not yet acknowledged into the
    // snackbar; switching to page 1 itself keeps it.
    if (page != 1)
        CarryEndText();
    ui->tabWidget->setCurrentIndex(page);
    // Both movies are refitted to their labels' sizes on every switch.
    UIGifResize();

    // The idle page resumes serial scanning; an announced return also closes the general dialog,
    // queued, but only while it is visible and enabled.
    if (page == 0) {
        SetSerialScan(true);
        setStyleSheet(PageStyleSheet(0));
        if (announce && generalDialog && generalDialog->isVisible() && generalDialog->isEnabled())
            QMetaObject::invokeMethod(
                generalDialog.data(), [dialog = generalDialog.data()] { dialog->close(); }, Qt::QueuedConnection);
    } else if (page == 1) {
        setStyleSheet(PageStyleSheet(1));
        SetUI_TRButton_Running(true);
    } else {
        // A device page stops serial scanning, since one device is current.
        SetSerialScan(false);
        setStyleSheet(PageStyleSheet(page));
        if (announce)
            snackbar->addInstantMessage(tr("%1 已连接").arg(GetDeviceName(page)));
    }
}

void MainWindow::UISwitching_Procressing()
{
    // A new operation takes the page.
    unreadEndText.clear();
    // Cleared before the switch so that CarryEndText has nothing left to show.
    UISwitching(1);
}

void MainWindow::ShowOperationBar(const QString& text, int ms)
{
    // Remembered so that ShowOperationEnd clears only this message, not one shown after it.
    operationBarText = text;
    PrintBar(text, ms);
}

void MainWindow::ShowOperationEnd(const QString& text)
{
    ReviewQuitQuestion();
    ui->lb_barstatus->setText(text);
    // What the operation said in the status bar ("uploading ...") is over.
    if (!operationBarText.isEmpty() && ui->statusbar->currentMessage() == operationBarText)
        ui->statusbar->clearMessage();
    operationBarText.clear();
    unreadEndText.clear();
    // The user's own stop needs no telling.
    if (text.isEmpty() || text == userStopText)
        return;
    // On the processing page the status label already shows the text, so it waits as unread until
    // the page is left; elsewhere it goes to the snackbar at once.
    if (ui->tabWidget->currentIndex() == 1)
        unreadEndText = text;
    else
        snackbar->addMessage(text);
}

void MainWindow::CarryEndText()
{
    if (unreadEndText.isEmpty())
        return;
    snackbar->addMessage(unreadEndText);
    unreadEndText.clear();
}

void MainWindow::SetUI_TRButton_Running(bool running)
{
    isRunning = running;
    // isRunning changes at once, so a click sees the new state; the button's look follows 50 ms
    // later. Through SetUI_TRButton_Running_Enable the look changes 100 + 50 = 150 ms after the
    // signal.
    QTimer::singleShot(50, this, [this, running] { RefreshStopButton(running); });
}

void MainWindow::SetUI_TRButton_Running_Enable()
{
    QTimer::singleShot(100, this, [this] { SetUI_TRButton_Running(false); });
}

void MainWindow::RefreshStopButton(bool running)
{
    ui->pb_stopprocessing->setText(running ? tr("停止") : tr("返回"));
    ui->pb_stopprocessing->setBackgroundColor(
        QColor(QString::fromLatin1(running ? kRunningColor : kIdleColor)));
}

void MainWindow::OnStopProcessingClicked()
{
    // While idle the button means "back": it returns quietly to the current device's page, with no
    // "connected" notice.
    if (!isRunning) {
        // Read: the page shows it until now.
        unreadEndText.clear();
        UISwitchingQuiet(currentDevice);
        // A rebooting OV300 is gone from the port; end its session now rather
        // than when its link reports it.
        if (currentDevice == int(E_OVUDevice::OV300) && ov300 && ov300->IsRebooting())
            emit ov300->ConnectStatus(false, QString(), QString());
        return;
    }

    DeviceController* device = GetDeviceObject(currentDevice);
    if (!device)
        return;
    // Debug mode stops without asking.
    if (!debugMode) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), tr("确认要停止传输吗？"),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    const QString stopped = tr("传输已停止");
    // Remembered so that ShowOperationEnd stays silent when the controller ends with this text;
    // the stop itself runs queued in the controller's thread.
    userStopText = stopped;
    QMetaObject::invokeMethod(device, [device, stopped] { device->StopProcess(stopped); }, Qt::QueuedConnection);
    SetUI_TRButton_Running(false);
}

void MainWindow::PrintBar(QString str, int ms)
{
    ui->statusbar->showMessage(str, ms);
}

void MainWindow::SnakeMessage(QString text)
{
    // An outcome the user must read: it keeps its time on screen.
    snackbar->addMessage(text);
    // The snackbar has now shown it, so leaving the processing page does not show it a second
    // time.
    if (text == unreadEndText)
        unreadEndText.clear();
}

void MainWindow::TimeoutErrorHandle(int type)
{
    // An unknown type is named "invalid"; known names are translated in the "QObject" context.
    const auto name = timeoutTypeNames.constFind(type);
    const QString operation = name == timeoutTypeNames.constEnd()
                                  ? QStringLiteral("invalid")
                                  : QCoreApplication::translate("QObject", name->toUtf8().constData());
    snackbar->addInstantMessage(tr("%1 %2请求超时").arg(GetDeviceName(currentDevice), operation));
}

void MainWindow::UIMainWindowGifSet(int index)
{
    // Index 1 picks the waiting movie, 0 the default one; any other index changes nothing.
    QMovie* movie = index == 1 ? lazyWaitingMovie : index == 0 ? lazyMovie : nullptr;
    if (!movie)
        return;
    // The movie it replaces rests where it was until it is shown again.
    QMovie* previous = ui->lb_gif->movie();
    if (previous && previous != movie && previous->state() == QMovie::Running)
        previous->setPaused(true);
    ui->lb_gif->setMovie(movie);
    FitMovie(movie, ui->lb_gif);
    ui->lb_gif->setMovie(movie);
    PlayLabelMovie(ui->lb_gif);
}

void MainWindow::UIGifResize()
{
    FitMovie(ui->lb_gif->movie(), ui->lb_gif);
    FitMovie(ui->lb_gif_TR->movie(), ui->lb_gif_TR);
}

void MainWindow::ShowPreviousPage()
{
    const int index = ui->tabWidget->currentIndex();
    // The arrows wrap: back from page 0 goes to the last page, forward from the last goes to 0.
    UISwitchingQuiet(index <= 0 ? LastPage() : index - 1);
}

void MainWindow::ShowNextPage()
{
    const int index = ui->tabWidget->currentIndex();
    UISwitchingQuiet(index >= LastPage() ? 0 : index + 1);
}

void MainWindow::ShowHelpTip(bool inside)
{
    qDebug() << (inside ? "true" : "false");
    tipsLabel->setVisible(inside);
    // Stopping first makes every entry restart the tip movie from its first frame.
    tipsMovie->stop();
    if (inside)
        tipsMovie->start();
}
