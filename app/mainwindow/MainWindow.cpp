// Construction, button styles and connections, closing and shutdown.
#include "MainWindow.h"

#include "AppSettings.h"
#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "HostUtils.h"
#include "InvokeAndWait.h"
#include "LabelMovie.h"
#include "ModelTable.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "SerialDetect.h"
#include "StartUp.h"
#include "Ui_MainWindow.h"
#include "mouseHover.h"
#include "musicUploadWidget.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMovie>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSslSocket>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>

MainWindow* mainWindowInstance = nullptr;

namespace {

// The screen the window is on (the primary one until it is shown).
QRect ScreenAreaOf(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// What window managers commonly put around a window (a title bar, thin
// borders), for the size before the first show; the real frame corrects it
// once known. A little more than most, so that the correction grows the
// window rather than pulls its edges back onto the screen.
const QMargins kLikelyFrame(6, 36, 6, 6);

// How long the window manager gets to frame the window after the first show
// before the window is taken as one that gets no frame (and keeps the size
// fitted with the likely frame).
constexpr int kFrameWaitMs = 5000;

} // namespace

QRect (*MainWindow::availableScreenArea)(const QWidget* window) = ScreenAreaOf;

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
{
    mainWindowInstance = this;
    snackbar = new QtMaterialSnackbar();

    if (debugMode && extendedDebugMode) {
        for (const ModelFacts& model : AllModels()) {
            if (model.extendedTestModeEnabled)
                deviceRegistry.setEnabled(model.index, true);
        }
    }

    ui->setupUi(this);
    InitNotices();
    setWindowTitle(QObject::tr("欧武助手"));
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("QMainWindow {background-color:rgb(255, 255, 255);}"));
    storedSize = AppSettings::StoredWindowSize(QStringLiteral("mainwindow_width"), QStringLiteral("mainwindow_height"),
                                               QSize(800, 700));
    FitToScreen(kLikelyFrame);

    ClearPctmpFolder();
    ClearStalePctmpFolders();
    InitButtonStyles();

    musicWindow = new musicUploadWidget();
    connect(musicWindow, &musicUploadWidget::PrintBar, this, &MainWindow::PrintBar);
    connect(musicWindow, &musicUploadWidget::StartUploadMusicList, this,
            &MainWindow::HandleStartUploadMusicList);
    connect(musicWindow, &musicUploadWidget::SongMoveTips, this, &MainWindow::HandleSongMoveTips);

    serialDetect = new SerialDetect();
    StartInOwnThread(serialDetect);
    connect(serialDetect, &SerialDetect::DetectNewSerial, this, &MainWindow::HandleSerialDetect);

    InitDevices();

    detectTimer = new QTimer(this);
    connect(detectTimer, &QTimer::timeout, this, &MainWindow::DetactForDevice);
    detectTimer->start(300);

    InitButtonConnections();
    InitMenus();
    InitAnimations();

    ChooseStartLanguage();
    // Connected only now, so that the automatic choice above never counts as
    // the user's. Either language the user picks holds at the next start,
    // Chinese on a system in another language as well.
    connect(ui->ac_language_en, &QAction::triggered, this, &MainWindow::DisableLanguageDetect);
    connect(ui->ac_language_ch, &QAction::triggered, this, &MainWindow::DisableLanguageDetect);

    ui->pb_dev_protobuf->setText(tr("请连接设备"));
    InitHelpTip();

    transferBox.setParent(this, transferBox.windowFlags());
    transferBox.setIcon(QMessageBox::Warning);
    transferBox.setWindowTitle(tr("提示"));
    transferBox.setWindowModality(Qt::ApplicationModal);

    // Serial detection on. Its port lists are still empty, so starting it
    // clears nothing.
    SetSerialScan(true);

    FindCommandLineFirmwareDevice();
    ReportCommandLineFirmware();
    ReportEnvironment();
}

MainWindow::~MainWindow()
{
    AppSettings::SetWriteFailureHandler(nullptr);
    AppSettings::SetReadFailureHandler(nullptr);
    StopThreads();
    delete musicWindow;
    delete wifiWindow.data();
    delete ui;
    if (mainWindowInstance == this)
        mainWindowInstance = nullptr;
}

void MainWindow::InitButtonStyles()
{
    snackbar->setParent(this);
    ui->workingBar->setProgressColor(QColor(QStringLiteral("#518DF6")));

    // The music pages' buttons share their row with more buttons and take
    // smaller icons.
    const QIcon music(QStringLiteral(":/pic_src/music.png"));
    const QIcon upgrade(QStringLiteral(":/pic_src/upgrade.png"));
    const QIcon online(QStringLiteral(":/pic_src/upgradeol.png"));
    const QIcon log(QStringLiteral(":/pic_src/log.png"));
    auto setIcon = [](QtMaterialRaisedButtonOvu* button, const QIcon& icon, int size) {
        if (!button)
            return;
        button->setIcon(icon);
        button->setIconSize(QSize(size, size));
    };
    for (const Ui_MainWindow::DevicePage& page : qAsConst(ui->devicePages)) {
        setIcon(page.sendMusic, music, 15);
        setIcon(page.sendFirmware, upgrade, page.music ? 15 : 25);
        setIcon(page.online, online, page.music ? 15 : 25);
        setIcon(page.recvLog, log, page.music ? 20 : 25);
    }
}

void MainWindow::InitButtonConnections()
{
    connect(ui->pb_stopprocessing, &QPushButton::clicked, this, &MainWindow::OnStopProcessingClicked);
    connect(ui->pb_dev_protobuf, &QPushButton::clicked, this, &MainWindow::OnDeviceButtonClicked);
    connect(ui->pb_debug_l, &QPushButton::clicked, this, &MainWindow::ShowPreviousPage);
    connect(ui->pb_debug_r, &QPushButton::clicked, this, &MainWindow::ShowNextPage);

    for (QtMaterialRaisedButtonOvu* button : qAsConst(ui->firmwareButtons))
        firmwareButtons.append(button);
    for (QtMaterialRaisedButtonOvu* button : qAsConst(ui->musicButtons))
        musicButtons.append(button);
    for (const Ui_MainWindow::DevicePage& page : qAsConst(ui->devicePages))
        firmwareGroups.append(page.gbFirmware);
}

void MainWindow::InitAnimations()
{
    ui->lb_gif->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lazyMovie = new QMovie(QStringLiteral(":/lazy.gif"), QByteArray(), this);
    lazyMovie->setSpeed(100);
    KeepMovieFrames(lazyMovie);
    lazyWaitingMovie = new QMovie(QStringLiteral(":/lazy_waiting.gif"), QByteArray(), this);
    lazyWaitingMovie->setSpeed(70);
    KeepMovieFrames(lazyWaitingMovie);
    ui->lb_gif->setAlignment(Qt::AlignCenter);
    ui->lb_gif->setScaledContents(false);
    UIMainWindowGifSet(0);

    ui->lb_gif_TR->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    transMovie = new QMovie(QStringLiteral(":/trans.gif"), QByteArray(), this);
    transMovie->setSpeed(90);
    KeepMovieFrames(transMovie);
    ui->lb_gif_TR->setAlignment(Qt::AlignCenter);
    ui->lb_gif_TR->setScaledContents(false);
    ui->lb_gif_TR->setMovie(transMovie);
    PlayLabelMovie(ui->lb_gif_TR);

    ui->page->layout()->activate();
    ui->page_2->layout()->activate();
    UIGifResize();

    raise();
    SetUI_TRButton_Running(false);
}

void MainWindow::ChooseStartLanguage()
{
    if (AppSettings::Value(QStringLiteral("languageDetact"), 1).toInt() != 0)
        qDebug().noquote() << "Language Auto Detect:" << QLocale::languageToString(QLocale::system().language());
    // LanguageSetting, behind the action, records the choice.
    if (StartsInEnglish())
        ui->ac_language_en->trigger();
}

void MainWindow::DisableLanguageDetect()
{
    AppSettings::SetValue(QStringLiteral("languageDetact"), 0);
}

void MainWindow::InitHelpTip()
{
    tipsLabel = new QLabel(ui->centralwidget);
    tipsLabel->setText(QStringLiteral("Hello, QLabel!"));
    tipsLabel->setAlignment(Qt::AlignCenter);
    tipsLabel->setGeometry(175, 75, 450, 450);
    tipsLabel->setStyleSheet(QStringLiteral("QLabel { background-color : yellow; }"));
    const QPixmap question(QStringLiteral(":/pic_src/question2.png"));
    if (!question.isNull())
        tipsLabel->setPixmap(question.scaled(450, 450, Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation));
    tipsLabel->hide();
    tipsMovie = new QMovie(QStringLiteral(":/tips.gif"), QByteArray(), this);
    KeepMovieFrames(tipsMovie);
    tipsMovie->setScaledSize(tipsLabel->size());
    tipsLabel->setMovie(tipsMovie);
    PlayLabelMovie(tipsLabel);

    helpHover = new mouseHover(this);
    connect(helpHover, &mouseHover::MouseInside, this, &MainWindow::ShowHelpTip, Qt::DirectConnection);
    if (!question.isNull())
        ui->lb_help->setPixmap(question.scaled(ui->lb_help->size(), Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation));
    ui->lb_help->installEventFilter(helpHover);
    ui->lb_help->hide();
}

void MainWindow::FindCommandLineFirmwareDevice()
{
    if (cmdLineFirmwarePath.isEmpty())
        return;
    const QString fileName = QFileInfo(cmdLineFirmwarePath).fileName();
    // A model without a fixed firmware prefix judges names by a rule of its
    // own, which may take every name (OV300's does). Asked in index order it
    // would take the files of the models after it, whose upgrade would then
    // never start; so such models are asked last.
    QList<int> indices;
    QList<int> ownRule;
    for (const ModelFacts& model : AllModels())
        (model.firmwarePrefix ? indices : ownRule).append(model.index);
    indices += ownRule;
    for (int index : indices) {
        bool accepted = false;
        DeviceController* controller = GetDeviceObject(index);
        if (InvokeAndWait(controller, [&] { accepted = controller->AcceptsFirmwareName(fileName); })
            && accepted) {
            autoUpgradeIndex = index;
            return;
        }
    }
}

void MainWindow::ReportEnvironment()
{
    if (debugMode) {
        qDebug().noquote() << "QSslSocket=" << QSslSocket::sslLibraryBuildVersionString()
                           << "OpenSSL支持情况:" << (QSslSocket::supportsSsl() ? "true" : "false");
    } else {
        ui->pb_debug_l->hide();
        ui->pb_debug_r->hide();
    }

    // Only asks the system's proxy settings; nothing is sent.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(QUrl(QStringLiteral("https://www.qt.io/"))));
    if (!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy) {
        qDebug().noquote() << "System is using a proxy:"
                           << proxies.first().hostName() + QStringLiteral(":")
                                  + QString::number(proxies.first().port());
    } else {
        qDebug().noquote() << "No proxy is being used.";
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    constexpr int kOV300 = int(E_OVUDevice::OV300);
    const auto logsRun = [this] { return currentDevice == kOV300 && OV300IsDownloadingLogs(); };
    // A question whose transfer ends while it is open goes unanswered, and
    // the window stays, unless a question about a transfer that still runs
    // gets a Yes.
    bool withdrawn = false;
    bool logsConfirmed = false;
    for (;;) {
        if (!logsConfirmed && logsRun()) {
            const QuitAnswer answer = AskQuit(tr("%1 正在下载日志 确认退出吗？").arg(GetDeviceName(kOV300)), logsRun);
            if (answer == QuitAnswer::Withdrawn) {
                withdrawn = true;
                continue;
            }
            if (answer == QuitAnswer::No) {
                event->ignore();
                return;
            }
            logsConfirmed = true;
            withdrawn = false;
        }

        const int upgrading = FirstUpgradingDevice();
        // With a device connected an upgrade asks nothing and the window
        // closes; but a user who was asked about a transfer that has since
        // ended has not agreed to that.
        if (upgrading == 0 || (currentDevice != 0 && !withdrawn))
            break;
        const QuitAnswer answer = AskQuit(tr("%1正在升级 确认退出吗？").arg(GetDeviceName(upgrading)),
                                          [this, upgrading] { return IsUpgrading(upgrading); });
        if (answer == QuitAnswer::Withdrawn) {
            withdrawn = true;
            continue;
        }
        withdrawn = false;
        if (answer == QuitAnswer::No)
            event->ignore();
        break;
    }
    if (withdrawn)
        event->ignore();

    SaveWindowSize();

    if (event->isAccepted()) {
        // The window's own top-level windows go with it, so that nothing
        // keeps the program running without its controllers.
        if (musicWindow)
            musicWindow->hide();
        if (wifiWindow)
            wifiWindow->close();
        if (generalDialog)
            generalDialog->reject();
        StopThreads();
    }
}

int MainWindow::FirstUpgradingDevice() const
{
    const QList<int> indices = deviceRegistry.keys();
    for (int index : indices) {
        bool upgrading = false;
        DeviceController* controller = GetDeviceObject(index);
        if (InvokeAndWait(controller, [&] { upgrading = controller->UpgradingStatus(); }) && upgrading)
            return index;
    }
    return 0;
}

bool MainWindow::IsUpgrading(int device) const
{
    // The controllers keep the flag atomic, so it is read here without
    // waiting for a controller thread that may be busy with a transfer.
    const ControllerAccess access = SlotOf(device).access;
    return access.isUpgrading && access.isUpgrading();
}

MainWindow::QuitAnswer MainWindow::AskQuit(const QString& text, const std::function<bool()>& transferRuns)
{
    QMessageBox box(QMessageBox::Question, tr("提示"), text, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    quitQuestion = &box;
    quitQuestionTransferRuns = transferRuns;
    quitQuestionWithdrawn = false;
    box.exec();
    quitQuestion = nullptr;
    quitQuestionTransferRuns = nullptr;
    if (quitQuestionWithdrawn)
        return QuitAnswer::Withdrawn;
    return box.standardButton(box.clickedButton()) == QMessageBox::Yes ? QuitAnswer::Yes : QuitAnswer::No;
}

void MainWindow::ReviewQuitQuestion()
{
    if (!quitQuestion || quitQuestionWithdrawn || !quitQuestionTransferRuns || quitQuestionTransferRuns())
        return;
    quitQuestionWithdrawn = true;
    quitQuestion->done(QMessageBox::No);
}

void MainWindow::SaveWindowSize()
{
    if (cutToScreen.isValid() && size() == cutToScreen)
        return;
    if (width() > 800 && height() > 700) {
        AppSettings::SetValue(QStringLiteral("mainwindow_width"), width());
        AppSettings::SetValue(QStringLiteral("mainwindow_height"), height());
    } else {
        AppSettings::Remove(QStringLiteral("mainwindow_width"));
        AppSettings::Remove(QStringLiteral("mainwindow_height"));
    }
}

void MainWindow::SetSerialScan(bool on)
{
    if (serialDetect)
        QMetaObject::invokeMethod(
            serialDetect, [detect = serialDetect, on] { on ? detect->StartAll() : detect->StopAll(); },
            Qt::QueuedConnection);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    UIGifResize();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    UIGifResize();
    if (frameFitted || framePending)
        return;
    // The window manager frames the window some time after it is shown and
    // moves it into the frame; each move or resize until then looks again.
    framePending = true;
    QMetaObject::invokeMethod(this, [this] { FitFramedWindow(false); }, Qt::QueuedConnection);
    QTimer::singleShot(kFrameWaitMs, this, [this] { FitFramedWindow(true); });
}

QThread* MainWindow::StartInOwnThread(QObject* worker)
{
    auto* thread = new QThread();
    worker->moveToThread(thread);
    // Deleted in its own thread once that thread's event loop has ended, so
    // its timers and children go where they live.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    ownThreads.append(thread);
    return thread;
}

void MainWindow::StopThreads()
{
    if (threadsStopped)
        return;
    threadsStopped = true;
    if (detectTimer)
        detectTimer->stop();
    // The accessors point at controllers that are about to go, and nothing
    // reaches them through the registry any more. An entry that holds
    // something else than the window's own controller is left alone.
    for (auto it = deviceSlots.begin(); it != deviceSlots.end(); ++it) {
        if (it->controller && deviceRegistry.device(it.key()) == it->controller)
            deviceRegistry.attach(it.key(), nullptr, GeneralReader());
        it->controller = nullptr;
        it->access = ControllerAccess();
    }

    for (QThread* thread : qAsConst(ownThreads))
        thread->quit();
    for (QThread* thread : qAsConst(ownThreads)) {
        if (thread->wait(kThreadStopWaitMs))
            delete thread;
        else
            qWarning() << "A worker thread did not end in time; it is left running.";
    }
    ownThreads.clear();

    ov300 = nullptr;
    serialDetect = nullptr;
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FitFramedWindow(false);
}

void MainWindow::FitFramedWindow(bool lastChance)
{
    if (!framePending)
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && !lastChance)
        return;
    framePending = false;
    frameFitted = true;
    // Without a frame by now there is none, or one that comes late: the size
    // fitted with the likely frame holds either way.
    if (!frame.isNull())
        FitToScreen(frame);
}

void MainWindow::FitToScreen(const QMargins& frame)
{
    const QRect area = availableScreenArea(this);
    // A window sized since the last fit (by the user, say) keeps its size.
    if (!fittedSize.isValid() || size() == fittedSize) {
        const QSize wanted = area.isValid() ? storedSize.boundedTo(area.size().shrunkBy(frame)) : storedSize;
        if (size() != wanted)
            resize(wanted);
        fittedSize = size();
        // A stored size this screen had to cut stays stored for a larger
        // one, unless the user sizes the window here.
        cutToScreen = size() != storedSize ? size() : QSize();
    }
    if (!area.isValid())
        return;

    // Where the frame's top-left corner goes so that the frame lies inside
    // the area (its top-left part, when the window is larger than it can
    // be made).
    const QSize outer = size().grownBy(frame);
    auto inside = [](int at, int length, int start, int room) {
        return qMax(start, qMin(at, start + room - length));
    };
    if (!isVisible()) {
        // Before the first show the window manager chooses the place of a
        // window that fits; one cut to the area is centred in it.
        if (cutToScreen.isValid())
            move(area.x() + qMax(0, (area.width() - outer.width()) / 2),
                 area.y() + qMax(0, (area.height() - outer.height()) / 2));
        return;
    }
    const QPoint at = geometry().topLeft() - QPoint(frame.left(), frame.top());
    const QPoint to(inside(at.x(), outer.width(), area.x(), area.width()),
                    inside(at.y(), outer.height(), area.y(), area.height()));
    if (to != at && windowHandle())
        windowHandle()->setFramePosition(to);
}
