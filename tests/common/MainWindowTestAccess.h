#pragma once

// Reaches into MainWindow for tests: the state that only the window's own
// handlers (sessions, workflows) set, and the private operations the tests
// drive directly. MainWindow names this class its friend.

#include "MainWindow.h"
#include "Ui_MainWindow.h"

class MainWindowTestAccess
{
public:
    static Ui_MainWindow* Ui(MainWindow& w) { return w.ui; }
    static int& CurrentDevice(MainWindow& w) { return w.currentDevice; }
    static bool IsRunning(MainWindow& w) { return w.isRunning; }
    static QtMaterialSnackbar* Snackbar(MainWindow& w) { return w.snackbar; }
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

    static void UISwitching(MainWindow& w, int page) { w.UISwitching(page); }
    static void UISwitchingQuiet(MainWindow& w, int page) { w.UISwitchingQuiet(page); }
    static void SetRunning(MainWindow& w, bool running) { w.SetUI_TRButton_Running(running); }
};
