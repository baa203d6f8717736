// The 300 ms detection poll, the serial hand-off and the device sessions.
//
// Still to come here: the poll itself with its driver checks and housekeeping,
// handing detected serial ports to their controllers, and the connect and
// disconnect handling of each model.
#include "MainWindow.h"

void MainWindow::DetactForDevice()
{
}

void MainWindow::HandleSerialDetect(QString port, int device)
{
    Q_UNUSED(port)
    Q_UNUSED(device)
}

void MainWindow::SerialConnectCallback(bool result)
{
    Q_UNUSED(result)
}
