#pragma once

#include "DeviceRecords.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <map>

class QAbstractButton;
class QAction;
class QDialog;
class QLabel;
class QListView;
class QModelIndex;
class QMovie;
class QThread;
class QTimer;
class QtMaterialSnackbar;
class SerialDetect;
class musicUploadWidget;
class onlineDialog;
class MediaFileListModel;
class LogModel;
class mouseHover;
class Ui_MainWindow;
struct ModelFacts;
struct T_LogDataStruct;
struct T_MavLogInfo;

class AudioController;
class DeviceController;
class MemoryController;
class NetworkController;
class OV300;
class SerialDevice;

namespace AppSettings {
struct ReadFailure;
struct WriteFailure;
} // namespace AppSettings

// The program's main window. It owns the form, the nineteen device
// controllers and their threads, serial detection, the music upload window,
// the snackbar, the animations and the 300 ms detection timer.
//
// Its code is split by concern: MainWindow.cpp (construction, close and
// shutdown), MainWindowPages.cpp (pages and the processing view),
// MainWindowGeneral.cpp (device information), MainWindowMenus.cpp (language
// and menus), MainWindowWiring.cpp (controllers), MainWindowDetection.cpp
// (detection poll), MainWindowSessions.cpp (connect and disconnect),
// MainWindowLogs.cpp (log fetch, upload and decryption), MainWindowMedia.cpp
// (media lists and the music hand-off), MainWindowDrops.cpp (drag and drop
// and paste), MainWindowFlightLogs.cpp (OV300's flight logs and one-time
// upgrade), MainWindowDebugTools.cpp (test-mode tools) and MainWindowKeys.cpp
// (the window's keys).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Rows of the device information table: label and value, for the device
    // with this index.
    static QList<QPair<QString, QString>> GeneralRows(const T_OvuGeneralStruct& info, int device);

    // A help document for a language: the Chinese document's path, with
    // "_en" before ".html" when `english` is 1.
    static QString HelpDocumentPath(const QString& chinesePath, int english);
    // The maker's download page in a language (0 Chinese, 1 English) on the
    // configured website; an empty URL for any other language and when no
    // website is configured.
    static QUrl DownloadPageUrl(int english);
    // The About box's rich text in a language (1 English, else Chinese).
    static QString AboutText(int english);

    // How long the threads get to end when the window closes.
    static constexpr int kThreadStopWaitMs = 10000;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

signals:
    void Online_GetFirmwareInfo(int index, QString version);

public slots:
    void PrintBar(QString str, int ms);
    void ShowGeneral(T_OvuGeneralStruct info);
    void SnakeMessage(QString text);
    void SerialConnectCallback(bool result);
    void FirmwareUpgradeFinished(QString targetversion);
    void FirmwareUpgradeFailed(QString targetversion, QString curversion);
    void FirmwareTransmissionFinished();
    void LogRecvFinished(QString path);
    void OnlineUpgradeStart();
    void DetactForDevice();
    void HandleSerialDetect(QString port, int device);
    void LanguageSetting();
    void UIMainWindowGifSet(int index);
    void UIGifResize();
    void StartSendFirmware(QString path);
    // Asks for a folder and fetches the log archive of device (the flight logs
    // chosen in the list, for OV300), if it is still the connected one.
    void StartGetLog(int device);
    void ShowLogQRCode(QString url);
    void handlePaste();
    void TryDebugTerminal();
    void TryConfigWebsite();
    void SetUI_TRButton_Running_Enable();
    void UISwitching_Procressing();
    void TimeoutErrorHandle(int type);

private:
    // The test-mode hot keys; whether the key was one of them.
    bool HandleDebugKey(QKeyEvent* event);
    // Construction and shutdown.
    void InitButtonStyles();
    void InitButtonConnections();
    void InitDevices();
    void InitMenus();
    void InitAnimations();
    void InitHelpTip();
    void ChooseStartLanguage();
    void FindCommandLineFirmwareDevice();
    void ReportEnvironment();
    void DisableLanguageDetect();
    void SaveWindowSize();

    // Closing while a transfer runs: the question, and how it ended. A
    // question is withdrawn when its transfer ends before it is answered.
    enum class QuitAnswer { Yes, No, Withdrawn };
    // Asks `text` with Yes and No, No the default; `transferRuns` says
    // whether the transfer it asks about is still running.
    QuitAnswer AskQuit(const QString& text, const std::function<bool()>& transferRuns);
    // Withdraws the open quit question once its transfer has ended. Each
    // handler of a transfer's end calls it first, so that what tells the end
    // never opens over a question that no longer holds.
    void ReviewQuitQuestion();
    // The first registry entry, in index order, whose controller reports an
    // upgrade in progress (asked by a blocking call); 0 when none does.
    int FirstUpgradingDevice() const;
    bool IsUpgrading(int device) const;
    // Lets every thread the window started end, and waits for them.
    void StopThreads();
    // Starts `worker` in a new thread of its own that the window stops and
    // waits for at shutdown; the worker is deleted in that thread when it
    // ends.
    QThread* StartInOwnThread(QObject* worker);

    // Controllers (MainWindowWiring.cpp): for each row of the model table,
    // its controller in a thread of its own, its registry entry, page
    // widgets and connections by its interface group.
    void SetupModel(const ModelFacts& model);
    // The connections every model has, and the log upload ones where the
    // registry asks for them.
    void WireCommon(DeviceController* controller, int index);
    void WireMusic(AudioController* controller, int index);
    void WirePlain(NetworkController* controller, int index);
    void WireMemoryOnly(MemoryController* controller, int index);
    void WireSerial(DeviceController* controller, int index);
    void WireFlightUnit(OV300* controller, int index);
    // What every serial model shares: the serial connect result, the connect
    // status, the firmware button and, while the model is enabled, its serial
    // detection item.
    void WireSerialLink(DeviceController* controller, int index);
    // The model's serial detection item, with the table's port signature.
    void AddSerialDetectItem(const SerialDevice& serial, int index);
    void WireConnectStatus(DeviceController* controller, int index);
    void BindAccess(DeviceController* controller, int index);
    void BindPageWidgets(int index);

    // The detection poll, the driver checks and the serial hand-off
    // (MainWindowDetection.cpp).
    void IdleTick();
    void ConnectedTick();
    // False when the tick ends after a driver prompt.
    bool RunDriverChecks();
    void AskUsbNetDriverHelp(bool ncm);
    // False when the tick ends after the box.
    bool AskTZ210VDriver();
    void TryAutoUpgrade();
    void RefreshFreeMemory(int device);
    void RefreshLogDownloadState();
    void OpenDeviceManagerAsAdmin();

    // Device sessions: connect and disconnect of each model
    // (MainWindowSessions.cpp).
    void HandleConnectStatus(int device, bool connected);
    void ConnectSequence(int device);
    void DisconnectSequence(int device);
    void InvokeGetTransportMode();
    // The device answered a transport-mode query.
    void HandleTransportModeReported(int device);

    // Pages and the processing view.
    void UISwitching(int page);
    void UISwitchingQuiet(int page);
    void SwitchPage(int page, bool announce);
    // Starts (clearing its lists) or stops the serial port scan, queued.
    void SetSerialScan(bool on);
    void SetUI_TRButton_Running(bool running);
    void RefreshStopButton(bool running);
    // A controller's status-bar text about its operation.
    void ShowOperationBar(const QString& text, int ms);
    // The text an operation ends with: on the processing page, and in the
    // snackbar when that page is not what the user sees.
    void ShowOperationEnd(const QString& text);
    // The processing page goes while it shows an end text the user may not
    // have read: the snackbar tells it.
    void CarryEndText();
    void OnStopProcessingClicked();
    void ShowPreviousPage();
    void ShowNextPage();
    void ShowHelpTip(bool inside);
    static QString PageStyleSheet(int page);

    // Device information.
    void OnDeviceButtonClicked();

    // Language, menus, help and About.
    void OpenDeviceManager();
    void OpenDownloadPage();
    void OpenWifiScan();
    void HandleWifiConnectResult(QString device, bool result, QString reason);
    void ShowAbout();
    void OpenUsageHelp();
    void OpenRndisHelp();
    void OpenNcmHelp();
    void OpenHelpDocument(const QString& chinesePath);

    // Notices where an action would otherwise end in nothing visible
    // (MainWindowNotices.cpp).
    void InitNotices();
    // In the snackbar, the status bar and on the console.
    void TellUser(const QString& text);
    // What the window says when config.ini cannot be written or read.
    QString WriteFailureText(const AppSettings::WriteFailure& failure) const;
    QString ReadFailureText(const AppSettings::ReadFailure& failure) const;
    void OpenOnDesktop(const QUrl& url);
    void ShowOpenFailure(const QUrl& url);
    void ShowNoWebsite();
    // An information box saying which config.ini key is missing; text takes
    // the file's path for %1 and the key for %2.
    void ShowMissingSetting(const QString& text, const QString& key);
    void ReportCommandLineFirmware();

    // Menu actions of the workflows: log decryption and the OV300 one-time
    // upgrade.
    void SelectLogToDecrypt();
    void StartOnetimeUpgrade();

    // The received log: decryption in place, the upload with its checks and
    // the boxes that send the user elsewhere (MainWindowLogs.cpp).
    void DecryptLogFile(QString path);
    void UploadLog(const QString& path, int device);
    void ShowLogElsewhereBox(const QString& text, const QString& path);
    // The device index of a controller the window wired, 0 for anything else.
    int WiredDeviceOf(const QObject* controller) const;
    // Firmware upgrades (MainWindowFirmware.cpp): the verdict box, centring
    // a box on the window, and the choice made in the online list.
    void ShowVerdict(const QString& text);
    void CentreOnWindow(QWidget* box) const;
    // Puts a window centred over this one and wholly inside the screen's
    // available area (shrunk to it when larger).
    void PlaceOverWindow(QWidget* window) const;
    // Shows a window that opens now in that place; a window already open
    // stays where the user has put it.
    void ShowOverWindow(QWidget* window) const;
    void HandleOnlineUpdate(int openingIndex, int index, QString version, QString firmwareUrl);

    // Music hand-off from the music upload window (MainWindowMedia.cpp).
    void HandleStartUploadMusicList(QStringList paths);
    void HandleSongMoveTips(int duplicates, int rejected, int added);
    // Sends the delete of a media row to the device it was asked of, while
    // that device is still the current one.
    void InvokeDeleteFileByIndex(int device, uint8_t row);

    // Drag and drop and paste on the device pages (MainWindowDrops.cpp).
    bool IsDevicePageShown() const;
    void RestoreDragLooks();
    // Hands the one dropped firmware file to StartSendFirmware, or says why
    // it does not; true when a file was handed over.
    bool SelectDroppedFirmware(const QList<QUrl>& urls, bool acceptedWithoutCheck);
    void HandOverMusicDrop(const QList<QUrl>& urls);

    // Handlers of the device pages and of the controllers' workflow signals,
    // one copy per model bound to its device index where they take one
    // (MainWindowFirmware.cpp, MainWindowMedia.cpp, MainWindowFlightLogs.cpp).
    void SelectFirmwareFile();
    // The firmware file dialog of the device pages and the one-time upgrade;
    // empty when the user cancels.
    QString ChooseFirmwareFile();
    void ShowMusicUpload(int device);
    void AutoRefreshMediaList(int device);
    void RequestMediaList(int device);
    void HandleStartGettingList(int device);
    void HandleMediaListRecvFinished(int device, QString path);
    void RequestDeleteMedia(int device);
    void HandleDelMusic(int device, uint8_t index);
    void HandleAddLog(T_LogDataStruct entry);
    void HandleLoglistRecvError();
    void HandleLoglistRecvFinished(uint16_t count);
    void HandleStartGettingLogList();
    void HandleStartGettingLog(T_MavLogInfo info, int cur, int total);
    void HandleLogRecvBar(double percent);
    void HandleOnetimeUpgrade();
    void RequestLogList();
    void HandleLogDownloadFinished(QString path, int cur, int total);
    void ToggleLogDownload();
    void RequestDeleteAllLog();
    void ShowLogCellTip(const QModelIndex& index);
    bool OV300IsDownloadingLogs() const;

    // What the window reads and resets directly on a controller, from its
    // own thread: the controllers' thread-safe accessors, bound to the
    // controller when it is wired. An empty function: the model has none.
    struct ControllerAccess
    {
        std::function<bool()> isUpgrading;
        std::function<qint64()> freeMemoryBytes;
        std::function<void()> resetTransportMode;
        std::function<void()> clearTrying;
        std::function<void()> clearDownloadingLogs;
        std::function<void()> clearRebooting;
        std::function<bool()> isDownloadingLogs;
        std::function<bool()> isReceivingLogList;
        // Whether the controller's Detacting would ask its device anything.
        std::function<bool()> detectionWouldAsk;
    };
    // One model as the poll and the sessions see it.
    struct DeviceSlot
    {
        const ModelFacts* traits = nullptr;
        DeviceController* controller = nullptr; // the model's controller, null after shutdown
        ControllerAccess access;
        QLabel* memoryLabel = nullptr;       // free-memory label, memory models
        QListView* listView = nullptr;       // media list, music models
        QWidget* deleteButton = nullptr;     // media delete button, music models
        MediaFileListModel* media = nullptr; // media list model, music models
    };
    DeviceSlot SlotOf(int device) const { return deviceSlots.value(device); }

    int currentDevice = 0;
    bool isRunning = false;
    QMessageBox transferBox;
    Ui_MainWindow* ui = nullptr;
    QAction* wifiAction = nullptr;
    QAction* oneTimeUpgradeAction = nullptr;
    QString upgradingDeviceName;

    // OV300's controller, for its flight-log page (no other model has one).
    OV300* ov300 = nullptr;

    SerialDetect* serialDetect = nullptr;
    onlineDialog* latestOnlineDialog = nullptr;
    musicUploadWidget* musicWindow = nullptr;
    // The Wi-Fi scan window (a wifiDeviceScan); it deletes itself when it
    // closes.
    QPointer<QWidget> wifiWindow;
    // Media lists of the music devices, by their media slot in the model
    // table (a map whose entries stay where they are: the models keep
    // pointers to their lists).
    std::map<int, QStringList> mediaFileLists;
    QMap<int, MediaFileListModel*> mediaModels;
    LogModel* logModel = nullptr;
    QtMaterialSnackbar* snackbar = nullptr;
    QPointer<QMessageBox> aboutBox;
    // The buttons of the music pages whose font follows the language; filled
    // on the first switch.
    QList<QWidget*> fontWidgets;
    QPointer<QWidget> deviceManagerWindow;
    QPointer<QDialog> generalDialog;
    QLabel* tipsLabel = nullptr;
    QMovie* tipsMovie = nullptr;
    mouseHover* helpHover = nullptr;
    QMovie* lazyMovie = nullptr;
    QMovie* lazyWaitingMovie = nullptr;
    QMovie* transMovie = nullptr;
    QString logTitle;
    // Devices whose refresh at connect waits for the list button's lock.
    QSet<int> refreshAfterLock;
    // The status-bar text of the running operation, cleared when it ends.
    QString operationBarText;
    // The end text the processing page shows and the user has not taken
    // in yet (they have when they leave the page with its button).
    QString unreadEndText;
    // The text the user's own stop ends operations with.
    QString userStopText;
    int versionReadRetries = 3;
    // The session's transport mode is still unknown: a model asked for it
    // waits until it answers one of the queries, or until the wait after the
    // last query ends without an answer. The command-line upgrade waits too.
    bool transportModeAwaited = false;
    // Counts the connects, so that a timer of an earlier session sees that
    // its session is over.
    quint32 sessionCount = 0;
    QList<QWidget*> firmwareButtons;
    QList<QWidget*> musicButtons;
    QList<QWidget*> firmwareGroups;

    QMap<int, DeviceSlot> deviceSlots;

    // Detection poll state; GUI thread only, kept for the whole run.
    quint32 detectTick = 0;
    int memoryPollCount = 0;
    bool driverKeysPending = true;
    bool rndisPromptArmed = true;
    bool tz210vPromptArmed = true;
    bool ncmPromptArmed = true;

    // The open quit question, what says whether its transfer still runs, and
    // whether it was withdrawn.
    QPointer<QMessageBox> quitQuestion;
    std::function<bool()> quitQuestionTransferRuns;
    bool quitQuestionWithdrawn = false;

    QTimer* detectTimer = nullptr;
    QList<QThread*> ownThreads;
    bool threadsStopped = false;

    friend class MainWindowTestAccess;
    // The part of the window's screen a window may take (panels left out);
    // tests stand in a screen.
    static QRect (*availableScreenArea)(const QWidget* window);
    // The size config.ini asks for (its default when it asks for none).
    QSize storedSize;
    // The size the screen cut the stored one to; invalid when none.
    QSize cutToScreen;
    // The size the last fit to the screen gave the window.
    QSize fittedSize;
    // From the first show until the window manager's frame is known (or it
    // is clear that there is none): the window is fitted again with it.
    bool framePending = false;
    bool frameFitted = false;
    // Sizes the window to the stored size, cut to the free area of the
    // screen less frame, and places the frame inside that area: before the
    // first show with the frame the window is likely to get (placed only
    // when cut, the window manager places the others), after it with the
    // real one.
    void FitToScreen(const QMargins& frame);
    // Once the window manager has framed the window (or after a while
    // without a frame): fits it with that frame.
    void FitFramedWindow(bool lastChance);
};

// The main window, for code that centres its boxes on it; null before it is
// built and after it is gone.
extern MainWindow* mainWindowInstance;
