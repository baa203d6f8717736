#pragma once

// Reaches into MainWindow for tests: the state that only the window's own
// handlers (sessions, workflows) set, and the private operations the tests
// drive directly. MainWindow names this class its friend.

#include "DeviceRegistry.h"
#include "FakeController.h"
#include "Globals.h"
#include "HostUtils.h"
#include "MainWindow.h"
#include "QtMaterialSnackbar.h"
#include "TestFiles.h"
#include "Ui_MainWindow.h"

#include <QDir>
#include <QScopedPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

class MainWindowTestAccess
{
public:
    static Ui_MainWindow* Ui(MainWindow& w) { return w.ui; }
    static int& CurrentDevice(MainWindow& w) { return w.currentDevice; }
    static bool IsRunning(MainWindow& w) { return w.isRunning; }
    static QtMaterialSnackbar* Snackbar(MainWindow& w) { return w.snackbar; }
    // The free area of the screen that windows made from now on see;
    // returns the one before.
    static QRect (*SetScreenArea(QRect (*area)(const QWidget*)))(const QWidget*)
    {
        QRect (*before)(const QWidget*) = MainWindow::availableScreenArea;
        MainWindow::availableScreenArea = area;
        return before;
    }
    // Every message the snackbar shows or holds.
    static QStringList SnackbarTexts(MainWindow& w)
    {
        QStringList texts = w.snackbar->pendingMessages();
        if (!w.snackbar->currentMessage().isEmpty())
            texts.prepend(w.snackbar->currentMessage());
        return texts;
    }
    static musicUploadWidget* MusicWindow(MainWindow& w) { return w.musicWindow; }
    static QPointer<QWidget>& WifiWindow(MainWindow& w) { return w.wifiWindow; }
    static QDialog* GeneralDialog(MainWindow& w) { return w.generalDialog.data(); }
    static QMovie* LazyMovie(MainWindow& w) { return w.lazyMovie; }
    static QMovie* LazyWaitingMovie(MainWindow& w) { return w.lazyWaitingMovie; }
    static QMovie* TransMovie(MainWindow& w) { return w.transMovie; }
    static QLabel* TipsLabel(MainWindow& w) { return w.tipsLabel; }
    static QMessageBox& TransferBox(MainWindow& w) { return w.transferBox; }
    static const QList<QWidget*>& FirmwareButtons(MainWindow& w) { return w.firmwareButtons; }
    static const QList<QWidget*>& MusicButtons(MainWindow& w) { return w.musicButtons; }
    static const QList<QWidget*>& FirmwareGroups(MainWindow& w) { return w.firmwareGroups; }
    static QString& UpgradingDeviceName(MainWindow& w) { return w.upgradingDeviceName; }
    static QAction* WifiAction(MainWindow& w) { return w.wifiAction; }
    static QAction* OneTimeUpgradeAction(MainWindow& w) { return w.oneTimeUpgradeAction; }
    static QMessageBox* AboutBox(MainWindow& w) { return w.aboutBox.data(); }
    static QWidget* DeviceManagerWindow(MainWindow& w) { return w.deviceManagerWindow.data(); }
    static const QList<QWidget*>& FontWidgets(MainWindow& w) { return w.fontWidgets; }

    // The controller the window wired for a device index, whatever the
    // registry holds now.
    static DeviceController* WiredController(MainWindow& w, int index) { return w.SlotOf(index).controller; }
    // Points the window's direct accessors of a model (upgrading flag, free
    // memory, transport-mode reset, answer window, OV300's flags) at a fake,
    // so that it answers them and records what was done with them. Only the
    // accessors the model has are rebound.
    static void BindAccessTo(MainWindow& w, int index, FakeController* fake)
    {
        MainWindow::ControllerAccess& access = w.deviceSlots[index].access;
        if (access.isUpgrading)
            access.isUpgrading = [fake] { return fake->UpgradingStatus(); };
        if (access.freeMemoryBytes)
            access.freeMemoryBytes = [fake] { return qint64(fake->MemoryLeftStatus()); };
        if (access.resetTransportMode)
            access.resetTransportMode = [fake] { fake->ResetTransportMode(); };
        if (access.clearTrying)
            access.clearTrying = [fake] { fake->ClearTrying(); };
        if (access.clearDownloadingLogs)
            access.clearDownloadingLogs = [fake] { fake->ClearDownloadingLogs(); };
        if (access.clearRebooting)
            access.clearRebooting = [fake] { fake->ClearRebooting(); };
        if (access.isDownloadingLogs)
            access.isDownloadingLogs = [fake] { return fake->IsDownloadingLogs(); };
        if (access.isReceivingLogList)
            access.isReceivingLogList = [fake] { return fake->IsReceivingLogList(); };
    }
    // Stops the 300 ms timer, so that a test drives the poll tick by tick.
    static void StopPoll(MainWindow& w) { w.detectTimer->stop(); }
    static quint32 DetectTick(MainWindow& w) { return w.detectTick; }
    static int MemoryPollCount(MainWindow& w) { return w.memoryPollCount; }
    static int& VersionReadRetries(MainWindow& w) { return w.versionReadRetries; }
    static bool TransportModeAwaited(MainWindow& w) { return w.transportModeAwaited; }
    static onlineDialog* LatestOnlineDialog(MainWindow& w) { return w.latestOnlineDialog; }
    static MediaFileListModel* MediaModel(MainWindow& w, int slot) { return w.mediaModels.value(slot); }
    static LogModel* Logs(MainWindow& w) { return w.logModel; }

    static void UISwitching(MainWindow& w, int page) { w.UISwitching(page); }
    static void UISwitchingQuiet(MainWindow& w, int page) { w.UISwitchingQuiet(page); }
    static void SetRunning(MainWindow& w, bool running) { w.SetUI_TRButton_Running(running); }
};

// The folder a test runs the program in, as a new process would start: empty,
// the working directory (config.ini lives there) holding the temporary folder,
// with the start-up globals and the registry's switchable flags at their
// defaults. Leave() puts it all back.
class ProgramFolder
{
public:
    bool Enter()
    {
        startDir_ = QDir::currentPath();
        dir_.reset(new QTemporaryDir);
        if (!dir_->isValid() || !QDir::setCurrent(dir_->path()))
            return false;
        SetPctmpPath(dir_->filePath(QStringLiteral("pctmp")));
        ResetGlobals();
        return true;
    }

    void Leave()
    {
        ResetGlobals();
        SetPctmpPath(QString());
        QDir::setCurrent(startDir_);
        dir_.reset();
    }

    QString path() const { return dir_->path(); }
    QString filePath(const QString& name) const { return dir_->filePath(name); }

    // The program's config.ini in this folder.
    QSettings Config() const { return QSettings(filePath(QStringLiteral("config.ini")), QSettings::IniFormat); }
    bool WriteConfig(const QVariantMap& values) const
    {
        return TestFiles::WriteSettings(filePath(QStringLiteral("config.ini")), values);
    }

private:
    static void ResetGlobals()
    {
        debugMode = false;
        extendedDebugMode = false;
        cmdLineFirmwarePath.clear();
        cmdLineMissingFirmwarePath.clear();
        autoUpgradeIndex = 0;
        languageEnglish = 0;
        // The window switches ZOR300 on in the extended test mode, and tests
        // switch the serial models on; a new registry holds the flags a
        // process starts with.
        const DeviceRegistry startUp;
        for (E_OVUDevice device : {E_OVUDevice::ZOR300, E_OVUDevice::OV300, E_OVUDevice::ZE70, E_OVUDevice::QJ70})
            deviceRegistry.setEnabled(int(device), startUp.value(int(device)).enabled);
    }

    QString startDir_;
    QScopedPointer<QTemporaryDir> dir_;
};
