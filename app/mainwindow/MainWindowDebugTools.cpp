// The test-mode tools for service work on the connected device: a terminal
// with an ssh login as root, and the device's configuration web page.
//
// The root passwords are settings (their defaults are what the devices were
// shipped with). The password reaches ssh only through sshpass's environment,
// never an argument or a log line, and ssh checks the device's host key
// against a known-hosts file of our own beside config.ini, learning a new
// device's key on first contact.
#include "MainWindow.h"

#include "AppSettings.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "ModelTable.h"
#include "QtMaterialSnackbar.h"
#include "TerminalLauncher.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString KnownHostsFile()
{
    return QFileInfo(AppSettings::ConfigPath()).absoluteDir().filePath(QStringLiteral("known_hosts"));
}

} // namespace

// Ctrl+Alt (and nothing else) with T or X opens the terminal, with C or W the
// configuration page; only in test mode.
bool MainWindow::HandleDebugKey(QKeyEvent* event)
{
    if (!debugMode || event->modifiers() != (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_T:
    case Qt::Key_X:
        TryDebugTerminal();
        return true;
    case Qt::Key_C:
    case Qt::Key_W:
        TryConfigWebsite();
        return true;
    default:
        return false;
    }
}

void MainWindow::TryDebugTerminal()
{
    const ModelFacts* facts = FindModel(currentDevice);
    if (!facts || !facts->rootLogin)
        return;
    const QString model = GetDeviceName(currentDevice);
    const QString password = AppSettings::DebugTerminalPassword(model);
    const bool sshpass = !QStandardPaths::findExecutable(QStringLiteral("sshpass")).isEmpty();
    const bool logsIn = sshpass && !password.isEmpty();
    if (sshpass && password.isEmpty()) {
        // ssh will ask for it in the terminal.
        snackbar->addInstantMessage(tr("%1 的调试密码未设置（config.ini 中的 %2）")
                                        .arg(model, QStringLiteral("debug_password_") + model));
    }
    qDebug() << "passwd:" << (logsIn ? "sshpass -e" : "");

    QStringList command;
    QProcessEnvironment environment;
    if (logsIn) {
        command << QStringLiteral("sshpass") << QStringLiteral("-e");
        environment.insert(QStringLiteral("SSHPASS"), password);
    }
    command << QStringLiteral("ssh") << QStringLiteral("-o") << QStringLiteral("StrictHostKeyChecking=accept-new")
            << QStringLiteral("-o") << QStringLiteral("UserKnownHostsFile=") + KnownHostsFile()
            << QStringLiteral("root@") + QString::fromLatin1(facts->address);
    if (!CurrentTerminalLauncher()->Open(AppSettings::TerminalProgram(), command, environment))
        snackbar->addInstantMessage(tr("无法打开终端 %1").arg(AppSettings::TerminalProgram()));
}

void MainWindow::TryConfigWebsite()
{
    const ModelFacts* facts = FindModel(currentDevice);
    if (!facts || !facts->configPage)
        return;
    const QString address = QString::fromLatin1(facts->address);
    const QString page = QString::fromLatin1(facts->configPage);
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://%1%2").arg(address, page), QUrl::TolerantMode));
}
