#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class WirelessJob;
class QListWidget;
class QVBoxLayout;
class QHBoxLayout;
class QTimer;
class QtMaterialRaisedButtonOvu;

// The window in which the user finds a payload's own Wi-Fi access point and
// joins it. Only networks whose SSID begins with a known model code are
// listed; joining uses the pass phrase of that model (a setting); both come
// from WifiAccessPoints. The window scans once when it opens; a scan that
// finds no wireless adapter leaves the window showing so. A join runs
// without blocking: the window shows that it is connecting and offers to
// cancel, which ends the join and takes back what it had set up. The window
// deletes itself when it is closed, which it does after a join attempt; a
// join still running then is cancelled.
class wifiDeviceScan : public QWidget
{
    Q_OBJECT

public:
    explicit wifiDeviceScan(QWidget* parent = nullptr);
    ~wifiDeviceScan() override;

    static constexpr int kUiTickMs = 300;
    static constexpr int kRefreshDelayMs = 500;
    static constexpr int kAddDelayMs = 500;

signals:
    // After a join attempt: the entry's text, whether the network was
    // joined, and when not, why (the system's own words where it gave some).
    // A cancelled join reports nothing.
    void connectResult(QString device, bool result, QString reason);

public slots:
    void scan_device();
    // Joins the network of the list entry with this text.
    void connect_device(QString ssid);

private slots:
    void OnUiTick();
    void OnRefreshDelay();
    void OnConnectClicked();

private:
    void BuildForm();
    void OnAddDevice(const QString& key, const QString& ssid, int scan);
    void OnScanFinished(bool ok, const QString& reason, const QStringList& ssids);
    void OnJoinFinished(const QString& text, const QString& ssid, bool ok, const QString& reason);
    void CancelJoin();
    // Connecting: the list and Refresh wait, Connect becomes Cancel.
    void SetJoining(bool joining);
    void ShowStatus(const QString& text);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QListWidget* lw_thelist = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QtMaterialRaisedButtonOvu* pb_connect = nullptr;
    QtMaterialRaisedButtonOvu* pb_refresh = nullptr;
    QLabel* lb_status = nullptr;
    QProgressBar* pb_busy = nullptr;
    QTimer* uiTimer_ = nullptr;
    QPointer<WirelessJob> scanJob_;
    QPointer<WirelessJob> joinJob_;
    bool refreshDelayPassed_ = true;
    bool cancelling_ = false;
    bool noAdapter_ = false;
    // Entries scheduled by an earlier scan are dropped once a newer one began.
    int scanGeneration_ = 0;
};
