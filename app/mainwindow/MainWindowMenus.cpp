// Language switching, the menu bar and its actions, the help documents and
// the About box.
#include "MainWindow.h"

#include "AppSettings.h"
#include "DeviceManagerWindow.h"
#include "DeviceRegistry.h"
#include "Globals.h"
#include "ModelTable.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialSnackbar.h"
#include "StartUp.h"
#include "Ui_MainWindow.h"
#include "musicUploadWidget.h"
#include "wifiDeviceScan.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMovie>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Puts the action into the menu bar before the entry at `position`, or at
// the end when the bar has no such entry.
void InsertIntoMenuBar(QMenuBar* bar, int position, QAction* action)
{
    // Example: with entries A, B, C, position 1 puts the action before B and position 5 appends it
    // after C.
    const QList<QAction*> entries = bar->actions();
    if (position < entries.size())
        bar->insertAction(entries.at(position), action);
    else
        bar->addAction(action);
}

// Where a help document is: relative to the working directory as the
// program has always looked for it, else beside the executable, which is
// where an installation puts the documents on Linux. Empty when neither has
// it.
QString FindHelpDocument(const QString& relativePath)
{
    // A relative QFileInfo resolves against the current working directory, so this first check
    // depends on where the program was started.
    const QFileInfo inWorkingDir(relativePath);
    if (inWorkingDir.isFile())
        return inWorkingDir.absoluteFilePath();
    const QFileInfo besideProgram(QDir(QCoreApplication::applicationDirPath()), relativePath);
    if (besideProgram.isFile())
        return besideProgram.absoluteFilePath();
    return QString();
}

} // namespace

// Order matters: the wireless action is inserted before entry 1 first, so the upgrade action,
// inserted before entry 2 afterwards, lands right after it. With form entries X, Y, Z the bar
// becomes X, wireless, upgrade, Y, Z. The decrypt and About actions are appended at the end;
// decrypt is added only in extended debug mode and upgrade only when the registry marks OV300
// enabled.
void MainWindow::InitMenus()
{
    connect(ui->ac_language_en, &QAction::triggered, this, &MainWindow::LanguageSetting);
    connect(ui->ac_language_ch, &QAction::triggered, this, &MainWindow::LanguageSetting);
    connect(ui->ac_rndischeck, &QAction::triggered, this, &MainWindow::OpenDeviceManager);
    connect(ui->ac_updateCheck, &QAction::triggered, this, &MainWindow::OpenDownloadPage);
    connect(ui->ac_html_use, &QAction::triggered, this, &MainWindow::OpenUsageHelp);
    connect(ui->ac_html_drive, &QAction::triggered, this, &MainWindow::OpenRndisHelp);
    connect(ui->ac_html_drive_yq6, &QAction::triggered, this, &MainWindow::OpenNcmHelp);

    wifiAction = new QAction(QObject::tr("无线设备连接"), this);
    wifiAction->setObjectName(QStringLiteral("wifiAction"));
    connect(wifiAction, &QAction::triggered, this, &MainWindow::OpenWifiScan);
    InsertIntoMenuBar(menuBar(), 1, wifiAction);

    if (extendedDebugMode) {
        // The object name is how LanguageSetting finds this action again among the window's direct
        // children to retranslate it.
        auto* decrypt = new QAction(tr("日志解密"), this);
        decrypt->setObjectName(QStringLiteral("ac_log_decrypt"));
        connect(decrypt, &QAction::triggered, this, &MainWindow::SelectLogToDecrypt);
        menuBar()->addAction(decrypt);
    }

    if (deviceRegistry.value(int(E_OVUDevice::OV300)).enabled) {
        oneTimeUpgradeAction = new QAction(QObject::tr("OV300升级"), this);
        oneTimeUpgradeAction->setObjectName(QStringLiteral("oneTimeUpgradeAction"));
        connect(oneTimeUpgradeAction, &QAction::triggered, this, &MainWindow::StartOnetimeUpgrade);
        InsertIntoMenuBar(menuBar(), 2, oneTimeUpgradeAction);
    }

    auto* about = new QAction(tr("关于"), this);
    about->setObjectName(QStringLiteral("ac_about_box"));
    connect(about, &QAction::triggered, this, &MainWindow::ShowAbout);
    menuBar()->addAction(about);
}

void MainWindow::LanguageSetting()
{
    // Gathered once, on the first call, from the device pages whose music member is set.
    if (fontWidgets.isEmpty()) {
        // The buttons of the music pages.
        for (const Ui_MainWindow::DevicePage& page : qAsConst(ui->devicePages)) {
            if (page.music)
                fontWidgets << page.sendMusic << page.sendFirmware << page.online << page.deleteList << page.recvList;
        }
    }

    // The language comes from the sending action's object name. Any other sender, or a direct call
    // with none, skips the reload and only refreshes the texts below.
    const QString choice = sender() ? sender()->objectName() : QString();
    const bool chinese = choice == QLatin1String("ac_language_ch");
    const bool english = choice == QLatin1String("ac_language_en");
    if (chinese || english) {
        // The form writes its own texts over labels that the program fills
        // while it runs (the processing view, the flight-log progress); those
        // show data rather than form texts and are put back.
        const QList<QLabel*> dataLabels = {ui->lb_processingTitle, ui->lb_barstatus, ui->lb_logtitle_ov300};
        // Saved before retranslateUi and restored by index afterwards, so dataTexts must keep the
        // order of dataLabels.
        QStringList dataTexts;
        for (QLabel* label : qAsConst(dataLabels))
            dataTexts.append(label->text());

        (void)appTranslator.load(english ? QStringLiteral(":/English.qm") : QStringLiteral(":/Chinese.qm"));
        (void)LoadQtCatalogue(!english);
        ui->retranslateUi(this);

        for (int i = 0; i < dataLabels.size(); ++i)
            dataLabels.at(i)->setText(dataTexts.at(i));
        // Likewise the stop/back button says what it does now.
        RefreshStopButton(isRunning);

        // Queued, so the music window switches on a later pass of the event loop. It takes 1 for
        // English and 0 for Chinese, the same values saved under language and kept in
        // languageEnglish.
        if (musicWindow)
            QMetaObject::invokeMethod(
                musicWindow, [window = musicWindow, english] { window->SetLanguage(english ? 1 : 0); },
                Qt::QueuedConnection);
        // English gets 10-point text on these buttons and Chinese gets 14.
        for (QWidget* widget : qAsConst(fontWidgets))
            SetPointSize(widget, english ? 10 : 14);
        AppSettings::SetValue(QStringLiteral("language"), english ? 1 : 0);
        languageEnglish = english ? 1 : 0;
    }

    // The device button says device information while a device is connected. With none connected,
    // it shows the upgrading text only while the waiting animation is the lazy one, and otherwise
    // keeps what retranslateUi wrote.
    if (currentDevice != 0)
        ui->pb_dev_protobuf->setText(tr("设备信息"));
    else if (ui->lb_gif->movie() && ui->lb_gif->movie() == lazyWaitingMovie)
        ui->pb_dev_protobuf->setText(tr("%1升级中...").arg(upgradingDeviceName));
    // These actions are made in code rather than in the form, so retranslateUi leaves them alone
    // and their texts are set again here, with the same tr context used when they were created.
    if (wifiAction)
        wifiAction->setText(QObject::tr("无线设备连接"));
    if (oneTimeUpgradeAction)
        oneTimeUpgradeAction->setText(QObject::tr("OV300升级"));
    if (auto* decrypt = findChild<QAction*>(QStringLiteral("ac_log_decrypt"), Qt::FindDirectChildrenOnly))
        decrypt->setText(tr("日志解密"));
    if (auto* about = findChild<QAction*>(QStringLiteral("ac_about_box"), Qt::FindDirectChildrenOnly))
        about->setText(tr("关于"));
    setWindowTitle(QObject::tr("欧武助手"));
    // The transfer box is built once and shown again for each upgrade; its
    // text is written at each showing, its title here.
    transferBox.setWindowTitle(tr("提示"));
    InitButtonStyles();
}

void MainWindow::OpenDeviceManager()
{
    // Linux has no device manager to hand over to; the window lists what the
    // program itself reads about the USB adapters and their drivers.
    if (deviceManagerWindow) {
        // One window is kept: a later call refreshes and raises it instead of opening a second. A
        // new one is parented to the main window and titled from the menu action.
        if (auto* manager = qobject_cast<DeviceManagerWindow*>(deviceManagerWindow.data()))
            manager->Refresh();
        deviceManagerWindow->raise();
        deviceManagerWindow->activateWindow();
        return;
    }
    auto* window = new DeviceManagerWindow(this);
    window->setWindowTitle(ui->ac_rndischeck->text());
    deviceManagerWindow = window;
    ShowOverWindow(window);
}

QUrl MainWindow::DownloadPageUrl(int english)
{
    // Only 0 and 1 are accepted as languages. Anything else, or a website setting that is empty,
    // invalid in strict mode, hostless, or neither http nor https, yields an empty URL.
    if (english != 0 && english != 1)
        return QUrl();
    const QString site = AppSettings::WebsiteUrl();
    QUrl url(site, QUrl::StrictMode);
    if (site.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QUrl();
    QString path = url.path();
    // Trailing slashes are trimmed so the join has exactly one: a site path /a// becomes /a, then
    // /a/en/download-center in English or /a/download-center in Chinese, with the query set and
    // any fragment dropped.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + (english == 1 ? QStringLiteral("/en/download-center") : QStringLiteral("/download-center")));
    url.setQuery(QUrlQuery(QStringLiteral("defaultActive=2-0")));
    url.setFragment(QString());
    return url;
}

void MainWindow::OpenDownloadPage()
{
    const QUrl url = DownloadPageUrl(languageEnglish);
    if (url.isEmpty()) {
        // An empty URL caused by a language value outside 0 and 1 is dropped silently; only a bad
        // website setting is reported.
        if (languageEnglish == 0 || languageEnglish == 1) {
            qDebug() << "No download page: website_url in config.ini is not an http(s) address.";
            ShowNoWebsite();
        }
        return;
    }
    OpenOnDesktop(url);
}

void MainWindow::OpenWifiScan()
{
    // Refused while any device is connected. Otherwise a new scan window is opened each time,
    // application-modal, with its connect result routed to HandleWifiConnectResult.
    if (currentDevice != 0) {
        snackbar->addInstantMessage(tr("请先断开所有设备的连接!"));
        return;
    }
    auto* window = new wifiDeviceScan();
    wifiWindow = window;
    connect(window, &wifiDeviceScan::connectResult, this, &MainWindow::HandleWifiConnectResult);
    window->setWindowModality(Qt::ApplicationModal);
    ShowOverWindow(window);
}

void MainWindow::HandleWifiConnectResult(QString device, bool result, QString reason)
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("提示"));
    box.setText(result ? tr("已发送指令连接：%1，请等待设备连接完成！").arg(device) : tr("连接失败，请重试！"));
    // The reason is shown only on failure, and only when it is not empty.
    if (!result && !reason.isEmpty())
        box.setInformativeText(tr("原因：%1").arg(reason));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QString MainWindow::HelpDocumentPath(const QString& chinesePath, int english)
{
    // Example: docs/usage/usage.html becomes docs/usage/usage_en.html when english is 1, with _en
    // inserted before the last five characters. Any other value, or a path without the .html
    // ending, is returned unchanged.
    if (english != 1)
        return chinesePath;
    QString path = chinesePath;
    if (path.endsWith(QLatin1String(".html")))
        path.insert(path.size() - 5, QLatin1String("_en"));
    return path;
}

void MainWindow::OpenHelpDocument(const QString& chinesePath)
{
    const QString found = FindHelpDocument(HelpDocumentPath(chinesePath, languageEnglish));
    if (!found.isEmpty()) {
        OpenOnDesktop(QUrl::fromLocalFile(found));
        return;
    }
    qDebug() << "文档文件不存在!";
    // After the error box the download page is opened, which shows its own notice when the website
    // setting is unusable.
    QMessageBox::critical(this, tr("错误"), QObject::tr("文档文件损坏，请在欧武官网重新下载软件！"),
                          QMessageBox::Ok);
    OpenDownloadPage();
}

void MainWindow::OpenUsageHelp()
{
    OpenHelpDocument(QStringLiteral("docs/usage/usage.html"));
}

void MainWindow::OpenRndisHelp()
{
    OpenHelpDocument(QStringLiteral("docs/drive/drive_rndis.html"));
}

void MainWindow::OpenNcmHelp()
{
    OpenHelpDocument(QStringLiteral("docs/drive/drive_ncm.html"));
}

QString MainWindow::AboutText(int english)
{
    const bool inEnglish = english == 1;
    // The supported models from the model table, in their About order: a
    // model with a minimum firmware version on a line of its own, then the
    // music models, then the rest.
    QList<const ModelFacts*> listed;
    // Models with an aboutRank of 0 or less are left out; the rest are sorted by ascending rank.
    for (const ModelFacts& model : AllModels()) {
        if (model.aboutRank > 0)
            listed.append(&model);
    }
    std::sort(listed.begin(), listed.end(),
              [](const ModelFacts* a, const ModelFacts* b) { return a->aboutRank < b->aboutRank; });
    QStringList lines, music, rest;
    for (const ModelFacts* model : qAsConst(listed)) {
        const QString name = QString::fromLatin1(model->name);
        // Example: ranks A(1, minimum version v), B(2, music), C(3, music) and D(4) give three
        // lines: A with its version, then B and C joined by the separator, then D. A null or empty
        // minimum version counts as none.
        if (model->minFirmwareVersion && *model->minFirmwareVersion) {
            const QString version = QString::fromLatin1(model->minFirmwareVersion);
            lines.append(inEnglish ? QStringLiteral("%1 (firmware %2 or later)").arg(name, version)
                                   : QStringLiteral("%1（固件 %2 及以上）").arg(name, version));
        } else {
            (model->music ? music : rest).append(name);
        }
    }
    const QString separator = inEnglish ? QStringLiteral(", ") : QStringLiteral("、");
    for (const QStringList* group : {&music, &rest}) {
        if (!group->isEmpty())
            lines.append(group->join(separator));
    }
    QString list;
    for (const QString& line : qAsConst(lines))
        list += QStringLiteral("<li>") + line + QStringLiteral("</li>");

    // Only 1 selects English; any other value gets the Chinese text.
    if (inEnglish) {
        return QStringLiteral(
                   "<h3>Ovu Assistant (OvuAssistant)</h3>"
                   "<p>Service tool for Ovu drone payloads: device information, firmware upgrades, "
                   "music upload, and log export and upload.</p>"
                   "<p>Supported models:</p>"
                   "<ul>")
            + list
            + QStringLiteral(
                "</ul>"
                "<p>Connect one payload at a time by USB or through its Wi-Fi. "
                "For help, see the Help menu or contact Ovu after-sales support.</p>");
    }
    return QStringLiteral(
               "<h3>欧武助手 (OvuAssistant)</h3>"
               "<p>欧武无人机负载的维护工具：查看设备信息、升级固件、上传音乐、导出和上传日志。</p>"
               "<p>支持的型号：</p>"
               "<ul>")
        + list
        + QStringLiteral(
            "</ul>"
            "<p>每次连接一台负载（USB 或负载的 Wi-Fi）。"
            "如需帮助，请查看“帮助”菜单或联系欧武售后。</p>");
}

void MainWindow::ShowAbout()
{
    // The box deletes itself when closed, and aboutBox refers to it meanwhile; exec returns once
    // it is dismissed.
    auto* box = new QMessageBox(this);
    aboutBox = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowTitle(tr("关于"));
    box->setTextFormat(Qt::RichText);
    box->setText(AboutText(languageEnglish));
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->exec();
}
