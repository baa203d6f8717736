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
    // The narrowest a notes column gets, in average characters of the
    // table's font: a narrower column holds too few words a line to read.
    static constexpr int kNotesLeastChars = 20;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Version and time as wide as their texts; the two notes columns share
    // what is left, each at least as wide as its longest word and
    // kNotesLeastChars; rows as tall as their wrapped notes. The table asks
    // the layout for the width that takes, so the dialog widens (within the
    // screen) rather than cut a word.
    void FitColumns();
    void FitColumnsOnce();
    void AppendRow(const T_FirmwareInfo& info);
    void FillRow(int row, const T_FirmwareInfo& info);
    void ShowListTimeout();

    Ui_onlineDialog* ui = nullptr;
    QThread* clientThread_ = nullptr;
    bool fitting_ = false;
    bool refit_ = false;
};
