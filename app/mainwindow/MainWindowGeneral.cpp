// The device information dialog behind the device button.
#include "MainWindow.h"

#include "DeviceController.h"
#include "DeviceRegistry.h"
#include "ModelTable.h"
#include "QtMaterialSnackbar.h"

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

// Builds the dialog's property/value pairs in display order: model, SN, software and hardware
// version, then one activation row, added only when the model table has an entry for the device
// with activationTime set.
QList<QPair<QString, QString>> MainWindow::GeneralRows(const T_OvuGeneralStruct& info, int device)
{
    QList<QPair<QString, QString>> rows = {
        {tr("设备型号"), info.model},
        {tr("SN"), info.sn},
        {tr("软件版本"), info.software_version},
        {tr("硬件版本"), info.hardware_version},
    };
    // Only some models report a meaningful activation time.
    const ModelFacts* facts = FindModel(device);
    if (facts && facts->activationTime) {
        bool ok = false;
        // Parsed in base 10. An empty or non-numeric string sets ok to false, and both that and a
        // value of 0 show the not-activated text. Any other number is read as seconds since the
        // epoch and shown as a local-time date.
        const qlonglong seconds = info.activation_timestamp.toLongLong(&ok, 10);
        if (ok && seconds != 0) {
            rows.append({tr("激活时间"),
                         QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd"))});
        } else {
            rows.append({tr("激活时间"), tr("未激活")});
        }
    }
    return rows;
}

void MainWindow::OnDeviceButtonClicked()
{
    T_OvuGeneralStruct info;
    // Nothing happens when no general record can be copied for the current device. An empty model
    // means the record has not been read yet, so the controller is asked on its own thread instead
    // of the dialog being shown.
    if (!CopyDeviceGeneral(currentDevice, &info))
        return;
    if (!info.model.isEmpty()) {
        ShowGeneral(info);
        return;
    }
    snackbar->addInstantMessage(tr("正在读取设备信息..."));
    if (DeviceController* controller = GetDeviceObject(currentDevice))
        QMetaObject::invokeMethod(controller, [controller] { controller->GetGeneral(); }, Qt::QueuedConnection);
}

void MainWindow::ShowGeneral(T_OvuGeneralStruct info)
{
    const QList<QPair<QString, QString>> rows = GeneralRows(info, currentDevice);

    // Built afresh on each call with no parent and held in generalDialog only while exec runs. The
    // table and layout are its children, so deleting it after exec frees them all.
    auto* dialog = new QDialog();
    dialog->setObjectName(QStringLiteral("generalDialog"));
    generalDialog = dialog;

    auto* table = new QTableWidget(int(rows.size()), 2, dialog);
    table->setObjectName(QStringLiteral("generalTable"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setSortingEnabled(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->setHorizontalHeaderLabels({tr("属性"), tr("值")});
    for (int row = 0; row < rows.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows.at(row).first));
        table->setItem(row, 1, new QTableWidgetItem(rows.at(row).second));
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();

    dialog->setWindowTitle(tr("设备信息"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    dialog->exec();

    delete dialog;
    generalDialog.clear();
}
