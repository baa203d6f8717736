#pragma once

#include "DeviceHttp.h"

#include <QDialog>
#include <QModelIndex>
#include <QString>

class QThread;
class Ui_onlineDialog;

// The online firmware list: the versions the firmware server holds for the
// connected model that are not older than the device's own (every version in
// test mode), or else the server's newest one. A double-click asks, asks
// again before a downgrade, and then reports the choice with OnlineUpdate.
//
// Each dialog has its own firmware server client in a thread of its own;
// both go with the dialog.
class onlineDialog : public QDialog
{
    Q_OBJECT

public:
    explicit onlineDialog(QWidget* parent = nullptr);
    ~onlineDialog() override;

    // Device index and software version of the last list request.
    int index = 0;
    QString currentVersion;
    DeviceHttp* serverClient = nullptr;

    // The form, for tests that look at it.
    Ui_onlineDialog* form() const { return ui; }

    // How long the dialog waits for its client's thread to end when it goes.
    static constexpr int kThreadStopWaitMs = 10000;

signals:
    // The user chose a version of the list for the device `index`.
    void OnlineUpdate(int index, QString version, QString firmwareUrl);

public slots:
    // Shows the model, keeps index and version and asks the server for the
    // list; index 0 or 1 (no device) is ignored.
    void GetFirmwareInfo(int index, QString version);
    void Refresh();
    void TW_AddingFirmware(T_FirmwareInfo info);
    void TW_AddingFirmware_Highest(T_FirmwareInfo info);
    void ClearUI();
    void on_tw_doubleClicked(QModelIndex modelIndex);

private:
    void AppendRow(const T_FirmwareInfo& info);
    void FillRow(int row, const T_FirmwareInfo& info);
    void ShowListTimeout();

    Ui_onlineDialog* ui = nullptr;
    QThread* clientThread_ = nullptr;
};
