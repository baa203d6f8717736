// Creating the nineteen controllers, each in a thread of its own, and
// recording them in the device registry.
//
// Still to come here: the connections of each controller's signals and of its
// page's buttons, the media list models and the serial detection items.
#include "MainWindow.h"

#include "DeviceRegistry.h"

#include "DW51.h"
#include "DW52.h"
#include "HB70.h"
#include "HB70V2.h"
#include "HB90Mini.h"
#include "NK80.h"
#include "OV300.h"
#include "QJ70.h"
#include "RX40.h"
#include "RX40K30.h"
#include "RX40K4.h"
#include "RX55.h"
#include "TZ210.h"
#include "TZ210V.h"
#include "TZ230Pro.h"
#include "TZ30.h"
#include "YQ6.h"
#include "ZE70.h"
#include "ZOR300.h"

template <class Controller>
Controller* MainWindow::StartController(int index, const QString& minFirmwareVersion)
{
    auto* controller = new Controller(nullptr);
    StartInOwnThread(controller);
    deviceRegistry.attach(index, controller, GeneralReaderOf(controller), minFirmwareVersion);
    return controller;
}

void MainWindow::InitDevices()
{
    SetupRX55();
    SetupTZ30();
    SetupRX40();
    SetupHB70();
    SetupHB90Mini();
    SetupYQ6();
    SetupDW51();
    SetupNK80();
    SetupDW52();
    SetupTZ210();
    SetupHB70V2();
    SetupTZ210V();
    SetupZE70();
    SetupTZ230Pro();
    SetupOV300();
    SetupQJ70();
    SetupRX40K4();
    SetupZOR300();
    SetupRX40K30();
}

void MainWindow::SetupRX55()
{
    rx55 = StartController<RX55>(int(E_OVUDevice::RX55));
}

void MainWindow::SetupTZ30()
{
    tz30 = StartController<TZ30>(int(E_OVUDevice::TZ30));
}

void MainWindow::SetupRX40()
{
    rx40 = StartController<RX40>(int(E_OVUDevice::RX40));
}

void MainWindow::SetupHB70()
{
    hb70 = StartController<HB70>(int(E_OVUDevice::HB70), QStringLiteral("02.04.01.00"));
}

void MainWindow::SetupHB90Mini()
{
    hb90mini = StartController<HB90Mini>(int(E_OVUDevice::HB90Mini), QStringLiteral("01.03.01.00"));
}

void MainWindow::SetupYQ6()
{
    yq6 = StartController<YQ6>(int(E_OVUDevice::YQ6));
}

void MainWindow::SetupDW51()
{
    dw51 = StartController<DW51>(int(E_OVUDevice::DW51));
}

void MainWindow::SetupNK80()
{
    nk80 = StartController<NK80>(int(E_OVUDevice::NK80));
}

void MainWindow::SetupDW52()
{
    dw52 = StartController<DW52>(int(E_OVUDevice::DW52));
}

void MainWindow::SetupTZ210()
{
    tz210 = StartController<TZ210>(int(E_OVUDevice::TZ210), QStringLiteral("01.00.02.11"));
}

void MainWindow::SetupHB70V2()
{
    hb70v2 = StartController<HB70V2>(int(E_OVUDevice::HB70V2));
}

void MainWindow::SetupTZ210V()
{
    tz210v = StartController<TZ210V>(int(E_OVUDevice::TZ210V));
}

void MainWindow::SetupZE70()
{
    ze70 = StartController<ZE70>(int(E_OVUDevice::ZE70));
}

void MainWindow::SetupTZ230Pro()
{
    tz230pro = StartController<TZ230Pro>(int(E_OVUDevice::TZ230Pro));
}

void MainWindow::SetupOV300()
{
    ov300 = StartController<OV300>(int(E_OVUDevice::OV300));
}

void MainWindow::SetupQJ70()
{
    qj70 = StartController<QJ70>(int(E_OVUDevice::QJ70));
}

void MainWindow::SetupRX40K4()
{
    rx40k4 = StartController<RX40K4>(int(E_OVUDevice::RX40K4));
}

void MainWindow::SetupZOR300()
{
    zor300 = StartController<ZOR300>(int(E_OVUDevice::ZOR300));
}

void MainWindow::SetupRX40K30()
{
    rx40k30 = StartController<RX40K30>(int(E_OVUDevice::RX40K30));
}
