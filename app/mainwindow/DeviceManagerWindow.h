#pragma once

#include <QWidget>

class QTreeWidget;
class QLabel;

// What this program can tell about the machine's USB adapters in place of a
// system device manager: every USB network function (RNDIS, NCM) with the
// kernel driver bound to it, or the module it is waiting for, and every serial
// port with its USB ids. Read afresh from the platform layer on every refresh;
// the window deletes itself when closed.
class DeviceManagerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManagerWindow(QWidget* parent = nullptr);

    enum Column
    {
        DeviceColumn,
        TypeColumn,
        UsbIdColumn,
        DriverColumn,
        NetworkColumn,
        ColumnCount
    };

public slots:
    void Refresh();

private:
    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
};
