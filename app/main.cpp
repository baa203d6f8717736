#include "DeviceRecords.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    RegisterDeviceRecordMetaTypes();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("欧武助手"));
    window.resize(800, 700);
    window.show();
    return app.exec();
}
