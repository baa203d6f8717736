// What the window tells the user where an action would otherwise end in
// nothing visible: an address that no program on the system opens, a
// download page without a configured website, settings that cannot be
// saved, and a firmware file on the command line that is not there or that
// no model takes.
#include "MainWindow.h"

#include "AppSettings.h"
#include "DesktopOpener.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "QtMaterialSnackbar.h"
#include "Ui_MainWindow.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

void MainWindow::InitNotices()
{
    connect(ProgramDesktopOpener(), &DesktopOpener::OpenFailed, this, &MainWindow::ShowOpenFailure);

    // Said once per run. The window may still be under construction (the
    // start-up language is stored), and what the start found before there was
    // a window is handed over at once; so the notice waits for the event
    // loop, by which time the window shows in its language.
    AppSettings::SetWriteFailureHandler([this](const AppSettings::WriteFailure& failure) {
        QMetaObject::invokeMethod(
            this, [this, failure] { TellUser(WriteFailureText(failure)); }, Qt::QueuedConnection);
    });
    AppSettings::SetReadFailureHandler([this](const AppSettings::ReadFailure& failure) {
        QMetaObject::invokeMethod(
            this, [this, failure] { TellUser(ReadFailureText(failure)); }, Qt::QueuedConnection);
    });
}

QString MainWindow::WriteFailureText(const AppSettings::WriteFailure& failure) const
{
    const QString file = QDir::toNativeSeparators(failure.path);
    switch (failure.problem) {
    case AppSettings::WriteProblem::ReadOnly:
        return tr("设置无法保存：%1 不可写（文件或其所在文件夹只读），本次更改在重启后不会保留。").arg(file);
    case AppSettings::WriteProblem::LockInTheWay:
        return tr("设置无法保存：%1 不是普通文件，挡住了设置的写入，本次更改在重启后不会保留。").arg(file);
    case AppSettings::WriteProblem::Failed:
        break;
    }
    return tr("设置无法保存：写入 %1 失败，本次更改在重启后不会保留。").arg(file);
}

QString MainWindow::ReadFailureText(const AppSettings::ReadFailure& failure) const
{
    const QString file = QDir::toNativeSeparators(failure.path);
    switch (failure.problem) {
    case AppSettings::ReadProblem::Folder:
        return tr("设置文件 %1 是一个文件夹，不能读写：设置按默认值使用，本次更改在重启后不会保留。").arg(file);
    case AppSettings::ReadProblem::NotRegularFile:
        return tr("设置文件 %1 不是普通文件（而是管道、设备或套接字），不能读写：设置按默认值使用，本次更改在重启后不会保留。")
            .arg(file);
    case AppSettings::ReadProblem::Unreadable:
        break;
    }
    return failure.copy.isEmpty()
               ? tr("设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件无法另存，因此不会被改写。")
                     .arg(file)
               : tr("设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件已另存为 %2，设置会重新保存到 %1。")
                     .arg(file, QDir::toNativeSeparators(failure.copy));
}

void MainWindow::TellUser(const QString& text)
{
    qWarning().noquote() << text;
    ui->statusbar->showMessage(text);
    snackbar->addMessage(text);
}

void MainWindow::OpenOnDesktop(const QUrl& url)
{
    // The program's opener reports a failure later through ShowOpenFailure;
    // false here means that not even an opener could be asked.
    if (!QDesktopServices::openUrl(url))
        ShowOpenFailure(url);
}

void MainWindow::ShowOpenFailure(const QUrl& url)
{
    const QString target = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    QMessageBox box(QMessageBox::Warning, tr("提示"),
                    tr("无法打开 %1\n系统中没有能打开它的程序，请安装网页浏览器（以及 xdg-utils）后重试。").arg(target),
                    QMessageBox::Ok, this);
    // The user may want to open it by hand.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void MainWindow::ShowNoWebsite()
{
    QMessageBox box(QMessageBox::Information, tr("提示"),
                    tr("没有可用的官网地址，无法打开下载页面。\n请在 %1 中把 website_url 设为官网地址（以 https:// 开头）。")
                        .arg(QDir::toNativeSeparators(QFileInfo(AppSettings::ConfigPath()).absoluteFilePath())),
                    QMessageBox::Ok, this);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void MainWindow::ShowMissingSetting(const QString& text, const QString& key)
{
    qDebug().noquote() << "config.ini lacks a usable" << key;
    QMessageBox box(QMessageBox::Information, tr("提示"),
                    text.arg(QDir::toNativeSeparators(QFileInfo(AppSettings::ConfigPath()).absoluteFilePath()), key),
                    QMessageBox::Ok, this);
    // The user may want to copy the key or the path.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void MainWindow::ReportCommandLineFirmware()
{
    QString text;
    if (!cmdLineMissingFirmwarePath.isEmpty()) {
        text = tr("命令行给出的固件文件不存在：%1").arg(QDir::toNativeSeparators(cmdLineMissingFirmwarePath));
    } else if (!cmdLineFirmwarePath.isEmpty() && !deviceRegistry.value(autoUpgradeIndex).enabled) {
        // OV300 takes every name but is never detected: a file that only it
        // takes would wait for a device that never comes.
        text = tr("没有可连接的设备型号接受命令行给出的固件文件：%1").arg(QFileInfo(cmdLineFirmwarePath).fileName());
    }
    if (!text.isEmpty())
        QMetaObject::invokeMethod(this, [this, text] { TellUser(text); }, Qt::QueuedConnection);
}
