#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QVBoxLayout;
class QHBoxLayout;
class QTimer;
class QtMaterialRaisedButtonOvu;

// The window in which the user finds a payload's own Wi-Fi access point and
// joins it. Only networks whose SSID begins with a known model code are
// listed; joining uses the pass phrase of that model (a setting); both come
// from WifiAccessPoints. The window
// deletes itself when it is closed, which it does after a join attempt.
class wifiDeviceScan : public QWidget
{
    Q_OBJECT

public:
    explicit wifiDeviceScan(QWidget* parent = nullptr);

    static constexpr int kUiTickMs = 300;
    static constexpr int kRefreshDelayMs = 500;
    static constexpr int kAddDelayMs = 500;

signals:
    // After a join attempt: the entry's text and whether the system took the
    // join.
    void connectResult(QString device, bool result);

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

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QListWidget* lw_thelist = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QtMaterialRaisedButtonOvu* pb_connect = nullptr;
    QtMaterialRaisedButtonOvu* pb_refresh = nullptr;
    QTimer* uiTimer_ = nullptr;
    // Entries scheduled by an earlier scan are dropped once a newer one began.
    int scanGeneration_ = 0;
};
