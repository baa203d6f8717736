<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>DeviceController</name>
    <message>
        <source>文件不存在！</source>
        <translation>File doesn&apos;t exist!</translation>
    </message>
    <message>
        <source>固件处理失败！</source>
        <translation>Firmware processing failed!</translation>
    </message>
    <message>
        <source>发送完成！</source>
        <translation>Transfer finished!</translation>
    </message>
    <message>
        <source>联网下载中...</source>
        <translation>Downloading from the Internet...</translation>
    </message>
    <message>
        <source>联网下载准备中...</source>
        <translation>Preparing the download from the Internet...</translation>
    </message>
    <message>
        <source>在线下载固件失败！</source>
        <translation>Online firmware download failed!</translation>
    </message>
    <message>
        <source>请检查网络连接！</source>
        <translation>Please check the network connection!</translation>
    </message>
    <message>
        <source>固件发送失败！</source>
        <translation>Firmware transfer failed!</translation>
    </message>
    <message>
        <source>固件在线下载中...</source>
        <translation>Firmware Downloading Online...</translation>
    </message>
    <message>
        <source>发送固件失败:负载回复超时</source>
        <translation>Firmware transfer failed: no reply from the device</translation>
    </message>
    <message>
        <source>日志获取失败:负载回复超时</source>
        <translation>Log fetch failed: no reply from the device</translation>
    </message>
    <message>
        <source>文件传输中...</source>
        <translation>Transmitting file...</translation>
    </message>
    <message>
        <source>请耐心等待...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>固件传输</source>
        <translation>Firmware Transfer</translation>
    </message>
    <message>
        <source>传输准备中...</source>
        <translation>Preparing the transfer...</translation>
    </message>
    <message>
        <source>日志获取</source>
        <translation>Log Fetch</translation>
    </message>
    <message>
        <source>日志接收中...</source>
        <translation>Log Fetching...</translation>
    </message>
    <message>
        <source>文件准备中,请耐心等待...</source>
        <translation>Preparing, please wait...</translation>
    </message>
    <message>
        <source>接收日志失败:设备拒绝</source>
        <translation>Log download failed: refused by the device</translation>
    </message>
    <message>
        <source>开始发送固件：%1</source>
        <translation>Uploading firmware: %1</translation>
    </message>
    <message>
        <source>日志获取失败！</source>
        <translation>Log fetch failed!</translation>
    </message>
    <message>
        <source>文件 %1 不存在!</source>
        <translation>File %1 doesn&apos;t exist!</translation>
    </message>
    <message>
        <source>在线上传日志失败！</source>
        <translation>Online log upload failed!</translation>
    </message>
    <message>
        <source>日志信息保存中...</source>
        <translation>Saving the online log information...</translation>
    </message>
    <message>
        <source>日志在线上传</source>
        <translation>Online log upload</translation>
    </message>
    <message>
        <source>在线上传日志失败！保存失败</source>
        <translation>Online log upload failed! Could not save the record</translation>
    </message>
    <message>
        <source>在线上传日志完成！</source>
        <translation>Online log upload finished!</translation>
    </message>
    <message>
        <source>音乐传输(%1/%2)</source>
        <translation>Music Transfer (%1/%2)</translation>
    </message>
    <message>
        <source>音乐传输</source>
        <translation>Music Transfer</translation>
    </message>
    <message>
        <source>音乐文件 %1 不存在！</source>
        <translation>Music file %1 does not exist!</translation>
    </message>
    <message>
        <source>发送音乐失败！</source>
        <translation>Music upload failed!</translation>
    </message>
    <message>
        <source>音乐文件处理中...</source>
        <translation>Processing the music file...</translation>
    </message>
    <message>
        <source>音乐文件处理失败!</source>
        <translation>Music file processing failed!</translation>
    </message>
    <message>
        <source>&quot;%1&quot; 上传成功</source>
        <translation>&quot;%1&quot; uploaded</translation>
    </message>
    <message>
        <source>传输音频失败:设备拒绝</source>
        <translation>Music upload failed: refused by the device</translation>
    </message>
    <message>
        <source>获取媒体目录失败：负载拒绝</source>
        <translation>Getting the media list failed: refused by the device</translation>
    </message>
    <message>
        <source>接收媒体列表开始失败！</source>
        <translation>Could not start receiving the media list!</translation>
    </message>
    <message>
        <source>设备内存不足！</source>
        <translation>Not enough device memory!</translation>
    </message>
    <message>
        <source>设备内存不足!</source>
        <translation>Insufficient device memory!</translation>
    </message>
    <message>
        <source>发送音乐失败:负载回复超时</source>
        <translation>Music upload failed: no reply from the device</translation>
    </message>
    <message>
        <source>媒体目录获取失败！</source>
        <translation>Getting the media list failed!</translation>
    </message>
    <message>
        <source>第%1首无法删除：超出设备可删除的范围！</source>
        <translation>Item %1 cannot be deleted: it is beyond the range the device can delete!</translation>
    </message>
    <message>
        <source>未找到升级端口！请重试</source>
        <translation>Upgrade port not found! Please retry</translation>
    </message>
    <message>
        <source>正在握手板子...</source>
        <translation>Syncing with the board...</translation>
    </message>
    <message>
        <source>握手阶段错误！请重试</source>
        <translation>Sync failed! Please retry</translation>
    </message>
    <message>
        <source>正在获取板子ID...</source>
        <translation>Getting the board ID...</translation>
    </message>
    <message>
        <source>获取ID错误！请重试</source>
        <translation>Getting the board ID failed! Please retry</translation>
    </message>
    <message>
        <source>正在获取板子flash容量...</source>
        <translation>Getting the flash size of the board...</translation>
    </message>
    <message>
        <source>获取设备大小错误！请重试</source>
        <translation>Getting the flash size failed! Please retry</translation>
    </message>
    <message>
        <source>正在擦除...</source>
        <translation>Erasing...</translation>
    </message>
    <message>
        <source>清除FLASH超时！请重试</source>
        <translation>Erasing the flash timed out! Please retry</translation>
    </message>
    <message>
        <source>正在传输...</source>
        <translation>Transmitting...</translation>
    </message>
    <message>
        <source>传输固件错误！请重试</source>
        <translation>Firmware transfer failed! Please retry</translation>
    </message>
    <message>
        <source>正在校验...</source>
        <translation>Verifying...</translation>
    </message>
    <message>
        <source>校验错误！请重试</source>
        <translation>Verification failed! Please retry</translation>
    </message>
    <message>
        <source>设备重启超时！请重新上电</source>
        <translation>Device reboot timed out! Please power it off and on again</translation>
    </message>
    <message>
        <source>固件传输完成！</source>
        <translation>Firmware transfer finished!</translation>
    </message>
    <message>
        <source>打开升级端口失败！请重试</source>
        <translation>Could not open the upgrade port! Please retry</translation>
    </message>
    <message>
        <source>请将OV300接入PC开始升级...</source>
        <translation>Please connect the OV300 to the PC to start the upgrade...</translation>
    </message>
    <message>
        <source>日志下载成功</source>
        <translation>Log Download Success</translation>
    </message>
    <message>
        <source>接收目录失败！</source>
        <translation>Receiving the list failed!</translation>
    </message>
    <message>
        <source>日志下载失败:设备无响应</source>
        <translation>Log download failed: no response from device</translation>
    </message>
    <message>
        <source>日志在线上传中...</source>
        <translation>Uploading Log Online...</translation>
    </message>
    <message>
        <source>升级固件失败:设备拒绝</source>
        <translation>Firmware upgrade failed: refused by the device</translation>
    </message>
    <message>
        <source>上一首歌曲的删除还在等待负载应答，请稍后再删除</source>
        <translation>The previous song&apos;s delete is still waiting for the payload&apos;s answer; delete again later</translation>
    </message>
    <message>
        <source>负载没有应答删除请求，请刷新媒体列表查看结果</source>
        <translation>The payload did not answer the delete request; refresh the media list to see the result</translation>
    </message>
</context>
<context>
    <name>DeviceManagerWindow</name>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>驱动</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>网络接口</source>
        <translation>Network interface</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>未加载（需要 %1 模块）</source>
        <translation>Not loaded (needs the %1 module)</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>已加载</source>
        <translation>Loaded</translation>
    </message>
    <message>
        <source>无法读取USB设备列表。</source>
        <translation>Cannot read the list of USB devices.</translation>
    </message>
    <message>
        <source>没有发现USB网络设备或串口。</source>
        <translation>No USB network adapter or serial port found.</translation>
    </message>
    <message numerus="yes">
        <source>%n 个USB网络设备没有驱动。</source>
        <translation>
            <numerusform>%n USB network adapter without a driver.</numerusform>
            <numerusform>%n USB network adapters without a driver.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DeviceServices</name>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>连接负载需要允许欧武助手安装驱动程序，请重启软件以重试!</source>
        <translation>OvuAssistant needs permission to install the driver that connects the payloads. Please restart it and try again!</translation>
    </message>
    <message>
        <source>没有这个网络的密钥</source>
        <translation>No key for this network</translation>
    </message>
</context>
<context>
    <name>LogQrDialog</name>
    <message>
        <source>二维码生成失败！</source>
        <translation>QR code could not be made!</translation>
    </message>
    <message>
        <source>日志上传欧武服务器成功!
请联系欧武售后并提供二维码和相关负载信息分析错误日志。</source>
        <translation>Log uploaded to the Ovu server!
Please contact Ovu after-sales support with this QR code and the payload&apos;s information to have the log analyzed.</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>请连接设备</source>
        <translation>Please Connect a Device</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>%1 正在下载日志 确认退出吗？</source>
        <translation>%1 is downloading a log. Quit anyway?</translation>
    </message>
    <message>
        <source>%1正在升级 确认退出吗？</source>
        <translation>%1 is upgrading. Close anyway?</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>Device Model</translation>
    </message>
    <message>
        <source>SN</source>
        <translation>SN</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Software Version</translation>
    </message>
    <message>
        <source>硬件版本</source>
        <translation>Hardware Version</translation>
    </message>
    <message>
        <source>激活时间</source>
        <translation>Activation Time</translation>
    </message>
    <message>
        <source>未激活</source>
        <translation>Not activated</translation>
    </message>
    <message>
        <source>正在读取设备信息...</source>
        <translation>Reading the device information...</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>key</translation>
    </message>
    <message>
        <source>值</source>
        <translation>value</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>%1 已连接</source>
        <translation>%1 Connected</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>确认要停止传输吗？</source>
        <translation>Stop the transfer?</translation>
    </message>
    <message>
        <source>传输已停止</source>
        <translation>Transfer stopped</translation>
    </message>
    <message>
        <source>%1 %2请求超时</source>
        <translation>%1: %2 request timed out</translation>
    </message>
    <message>
        <source>音频剩余内存:</source>
        <translation>Media Memory:</translation>
    </message>
    <message>
        <source>剩余内存:</source>
        <translation>Memory:</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>设备管理器(驱动检查)</source>
        <translation>Device Manager (Driver Check)</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>官网检查更新</source>
        <translation>Check for Updates on the Website</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>Basic Usage Instructions</translation>
    </message>
    <message>
        <source>设备没有正常连接？</source>
        <translation>Device is not connected correctly?</translation>
    </message>
    <message>
        <source>设备没有正常连接？(YQ6)</source>
        <translation>Device is not connected correctly? (YQ6)</translation>
    </message>
    <message>
        <source>Working Title</source>
        <translation>Working Title</translation>
    </message>
    <message>
        <source>Status Wait</source>
        <translation>Status Wait</translation>
    </message>
    <message>
        <source>音乐/固件传输升级</source>
        <translation>Music/Firmware Upgrade</translation>
    </message>
    <message>
        <source>固件传输升级</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <source>获取设备日志</source>
        <translation>Device Log Download</translation>
    </message>
    <message>
        <source>获取日志</source>
        <translation>Fetch Log</translation>
    </message>
    <message>
        <source>音乐传输</source>
        <translation>Music Upload</translation>
    </message>
    <message>
        <source>离线升级</source>
        <translation>Local Upgrade</translation>
    </message>
    <message>
        <source>在线升级</source>
        <translation>Online Upgrade</translation>
    </message>
    <message>
        <source>日志导出</source>
        <translation>Device Log Export</translation>
    </message>
    <message>
        <source>刷新目录</source>
        <translation>Get Media List</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Delete Selected</translation>
    </message>
    <message>
        <source>下载选中</source>
        <translation>Download Selected</translation>
    </message>
    <message>
        <source>删除所有</source>
        <translation>Delete All</translation>
    </message>
    <message>
        <source>[0/0]</source>
        <translation>[0/0]</translation>
    </message>
    <message>
        <source>←</source>
        <translation>←</translation>
    </message>
    <message>
        <source>→</source>
        <translation>→</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>设置(Setting)</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>语言(Language)</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>%1升级中...</source>
        <translation>%1 upgrading...</translation>
    </message>
    <message>
        <source>请先断开所有设备的连接!</source>
        <translation>Please disconnect all devices first!</translation>
    </message>
    <message>
        <source>已发送指令连接：%1，请等待设备连接完成！</source>
        <translation>Connect command sent to %1, please wait until the device is connected!</translation>
    </message>
    <message>
        <source>连接失败，请重试！</source>
        <translation>Connect failed, please try again!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>检测到可能有%1设备需要手动更新驱动,
打开帮助文档？</source>
        <translation>%1 device(s) found that may need a driver update by hand,
open the help document?</translation>
    </message>
    <message>
        <source>驱动此类设备的内核模块：%1（请确认它已加载）</source>
        <translation>Kernel module that drives this kind of device: %1 (make sure it is loaded)</translation>
    </message>
    <message>
        <source>不再提醒</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>检测到可能有TZ210V需要手动更新驱动,
安装需要以管理员身份运行，现在重启欧武助手吗？
(请在接下来弹出的界面允许欧武助手安装驱动!)</source>
        <translation>A TZ210V found may need a driver update,
installing it needs administrator rights. Restart OvuAssistant now?
(Please allow OvuAssistant to install the driver in the window that follows!)</translation>
    </message>
    <message>
        <source>检测到可能有TZ210V需要手动更新驱动,
一键安装驱动？</source>
        <translation>A TZ210V found may need a driver update,
install the driver now?</translation>
    </message>
    <message>
        <source>安装成功，请重新拔插设备以连接！</source>
        <translation>Driver installed, please unplug the device and plug it in again to connect!</translation>
    </message>
    <message>
        <source>安装失败，请参考文档手动安装！</source>
        <translation>Driver installation failed, please install the driver by hand as the help document describes!</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>%1 正在进行升级...</source>
        <translation>Device %1 is upgrading...</translation>
    </message>
    <message>
        <source>%1 已断开</source>
        <translation>%1 Disconnected</translation>
    </message>
    <message>
        <source>请选择文件保存路径...</source>
        <translation>Please select the file save path...</translation>
    </message>
    <message>
        <source>当前日志保存目录不存在，请检查！</source>
        <translation>The current log save directory does not exist, please check!</translation>
    </message>
    <message>
        <source>%1未连接!</source>
        <translation>%1 is not connected!</translation>
    </message>
    <message>
        <source>保存日志到:
&quot;%1&quot;吗?</source>
        <translation>Save log to:
&quot;%1&quot;?</translation>
    </message>
    <message>
        <source>开始获取日志：%1</source>
        <translation>Downloading the log to: %1</translation>
    </message>
    <message>
        <source>接收完成！</source>
        <translation>Download finished!</translation>
    </message>
    <message>
        <source>解密</source>
        <translation>Decrypt</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>日志文件过大，请用其他方式传到欧武售后！</source>
        <translation>The log file is too large, please send it to Ovu after-sales support another way!</translation>
    </message>
    <message>
        <source>日志文件太大，请使用其他方法将日志文件给到欧武售后进行分析！</source>
        <translation>The log file is too large, please send it to Ovu after-sales support another way!</translation>
    </message>
    <message>
        <source>设备SN读取失败，请用其他方式将日志文件给到欧武售后分析！</source>
        <translation>The device&apos;s SN could not be read, please send the log file to Ovu after-sales support another way!</translation>
    </message>
    <message>
        <source>请检查网络连接！</source>
        <translation>Please check the network connection!</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>文件不存在！</source>
        <translation>File doesn&apos;t exist!</translation>
    </message>
    <message>
        <source>解密完成！</source>
        <translation>Decryption finished!</translation>
    </message>
    <message>
        <source>解密失败！</source>
        <translation>Decryption failed!</translation>
    </message>
    <message>
        <source>选择日志文件</source>
        <translation>Select log file</translation>
    </message>
    <message>
        <source>bin文件 (*.bin)</source>
        <translation>Firmware files (*.bin)</translation>
    </message>
    <message>
        <source>所有文件 (*);;</source>
        <translation>All files (*);;</translation>
    </message>
    <message>
        <source>请选择升级的固件</source>
        <translation>Select firmware to upgrade</translation>
    </message>
    <message>
        <source>固件格式错误!</source>
        <translation>Firmware format error!</translation>
    </message>
    <message>
        <source>确认升级固件&quot;%1&quot;吗?</source>
        <translation>Upgrade to firmware &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>正在读取当前版本信息...</source>
        <translation>Getting firmware version...</translation>
    </message>
    <message>
        <source>目标固件&quot;%1&quot; 比当前固件&quot;%2&quot;版本更低，确认要降级吗？</source>
        <translation>Target version &quot;%1&quot; is lower than the current version &quot;%2&quot;. Downgrade?</translation>
    </message>
    <message>
        <source>目标固件&quot;%1&quot;版本过低，降级后可能无法连接至此软件，确认要降级吗？</source>
        <translation>Target firmware &quot;%1&quot; is old: after the downgrade the device may not connect to this program. Downgrade anyway?</translation>
    </message>
    <message>
        <source>[%1]固件传输完成，设备正在重启
请不要断开USB数据线，等待固件升级完成!</source>
        <translation>[%1] Firmware transfer finished, the device is restarting.
Please do not disconnect the USB cable until the upgrade has finished!</translation>
    </message>
    <message>
        <source>[%1] 固件 [%2] 升级完成!</source>
        <translation>[%1] Firmware [%2] upgrade finished!</translation>
    </message>
    <message>
        <source>[%1] 固件 [%2] 升级失败!
当前版本：[%3]</source>
        <translation>[%1] Firmware [%2] upgrade failed!
Current version: [%3]</translation>
    </message>
    <message>
        <source>设备信息错误，请检查连接！</source>
        <translation>Incorrect device information, please check the connection!</translation>
    </message>
    <message>
        <source>设置无法保存：%1 不可写（文件或其所在文件夹只读），本次更改在重启后不会保留。</source>
        <translation>Settings cannot be saved: %1 is not writable (the file or its folder is read-only). Changes will not be kept after a restart.</translation>
    </message>
    <message>
        <source>无法打开 %1
系统中没有能打开它的程序，请安装网页浏览器（以及 xdg-utils）后重试。</source>
        <translation>Cannot open %1
No program on this system opens it. Install a web browser (and xdg-utils) and try again.</translation>
    </message>
    <message>
        <source>没有可用的官网地址，无法打开下载页面。
请在 %1 中把 website_url 设为官网地址（以 https:// 开头）。</source>
        <translation>No usable website address, so the download page cannot be opened.
Set website_url in %1 to the website&apos;s address (beginning with https://).</translation>
    </message>
    <message>
        <source>命令行给出的固件文件不存在：%1</source>
        <translation>The firmware file named on the command line does not exist: %1</translation>
    </message>
    <message>
        <source>没有可连接的设备型号接受命令行给出的固件文件：%1</source>
        <translation>No device model that can connect takes the firmware file named on the command line: %1</translation>
    </message>
    <message>
        <source>松开上传</source>
        <translation>Release to Upload</translation>
    </message>
    <message>
        <source>固件置此</source>
        <translation>Drop Firmware</translation>
    </message>
    <message>
        <source>音频置此</source>
        <translation>Drop Music</translation>
    </message>
    <message>
        <source>固件格式不正确！</source>
        <translation>Invalid Firmware Format!</translation>
    </message>
    <message>
        <source>固件数量太多！ %1</source>
        <translation>Too many firmware files! %1</translation>
    </message>
    <message>
        <source>开始获取媒体目录</source>
        <translation>Receiving the media list</translation>
    </message>
    <message>
        <source>接收%1 List完成</source>
        <translation>%1 list received</translation>
    </message>
    <message>
        <source>只能删除列表中前 %1 个文件</source>
        <translation>Only the first %1 files of the list can be deleted</translation>
    </message>
    <message>
        <source>删除音频 %1 成功</source>
        <translation>Music %1 deleted</translation>
    </message>
    <message>
        <source>%1 的调试密码未设置（config.ini 中的 %2）</source>
        <translation>The debug password of %1 is not set (%2 in config.ini)</translation>
    </message>
    <message>
        <source>无法打开终端 %1</source>
        <translation>Could not open the terminal %1</translation>
    </message>
    <message>
        <source>开始获取日志目录</source>
        <translation>Receiving the log list</translation>
    </message>
    <message>
        <source>开始接收%1 LogList</source>
        <translation>Receiving the %1 log list</translation>
    </message>
    <message>
        <source>日志列表接收完成</source>
        <translation>Log list received</translation>
    </message>
    <message>
        <source>日志列表接收错误</source>
        <translation>Receiving the log list failed</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>日志接收停止</source>
        <translation>Log download stopped</translation>
    </message>
    <message>
        <source>日志下载停止！[%1/%2]</source>
        <translation>Log download stopped! [%1/%2]</translation>
    </message>
    <message>
        <source>确认要擦除所有日志吗？</source>
        <translation>Delete all logs?</translation>
    </message>
    <message>
        <source>设备升级中</source>
        <translation>Device Upgrading</translation>
    </message>
    <message>
        <source>日志解密</source>
        <translation>Decrypt Log</translation>
    </message>
    <message>
        <source>刷新目录</source>
        <comment>OV300 log list</comment>
        <translation>Get Log List</translation>
    </message>
    <message>
        <source>没有设置固件服务器，无法在线升级。
请在 %1 中把 %2 设为固件服务器的地址。</source>
        <translation>No firmware server is set, so there is no online upgrade.
Set %2 in %1 to the firmware server&apos;s address.</translation>
    </message>
    <message>
        <source>没有可用的日志服务地址，无法在线上传日志。
请在 %1 中把 %2 设为日志服务的网址。</source>
        <translation>No usable log service address, so the log cannot be uploaded online.
Set %2 in %1 to the log service&apos;s web address.</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件无法另存，因此不会被改写。</source>
        <translation>The settings file %1 could not be read (its content is damaged); settings that could not be read take their defaults. No copy of it could be kept, so it is not written over.</translation>
    </message>
    <message>
        <source>设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件已另存为 %2，设置会重新保存到 %1。</source>
        <translation>The settings file %1 could not be read (its content is damaged); settings that could not be read take their defaults. The file was kept as %2, and settings will be saved to %1 anew.</translation>
    </message>
    <message>
        <source>设置无法保存：%1 不是普通文件，挡住了设置的写入，本次更改在重启后不会保留。</source>
        <translation>Settings cannot be saved: %1 is not a regular file and stands in the way of writing them. Changes will not be kept after a restart.</translation>
    </message>
    <message>
        <source>设置无法保存：写入 %1 失败，本次更改在重启后不会保留。</source>
        <translation>Settings cannot be saved: writing %1 failed. Changes will not be kept after a restart.</translation>
    </message>
    <message>
        <source>设置文件 %1 是一个文件夹，不能读写：设置按默认值使用，本次更改在重启后不会保留。</source>
        <translation>The settings file %1 is a folder, which can be neither read nor written: settings take their defaults, and changes will not be kept after a restart.</translation>
    </message>
    <message>
        <source>设置文件 %1 不是普通文件（而是管道、设备或套接字），不能读写：设置按默认值使用，本次更改在重启后不会保留。</source>
        <translation>The settings file %1 is not a regular file (it is a pipe, a device or a socket), so it can be neither read nor written: settings take their defaults, and changes will not be kept after a restart.</translation>
    </message>
    <message numerus="yes">
        <source>%n 首歌曲添加成功。</source>
        <translation>
            <numerusform>%n song added.</numerusform>
            <numerusform>%n songs added.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件格式有误。</source>
        <translation>
            <numerusform>%n file in an invalid format.</numerusform>
            <numerusform>%n files in an invalid format.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 首歌曲重复添加。</source>
        <translation>
            <numerusform>%n song is already in the list.</numerusform>
            <numerusform>%n songs are already in the list.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PX4Bootloader</name>
    <message>
        <source>Read failed: error: %1</source>
        <translation>Read failed: error: %1</translation>
    </message>
    <message>
        <source>Timeout waiting for bytes to be available</source>
        <translation>Timeout waiting for bytes to be available</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>欧武助手</source>
        <translation>Ovu Assistant</translation>
    </message>
    <message>
        <source>固件上传</source>
        <translation>Firmware Upload</translation>
    </message>
    <message>
        <source>日志获取</source>
        <translation>Log Fetch</translation>
    </message>
    <message>
        <source>发送音乐</source>
        <translation>Send Music</translation>
    </message>
    <message>
        <source>获取列表</source>
        <translation>Get List</translation>
    </message>
    <message>
        <source>无线设备连接</source>
        <translation>Wireless Device</translation>
    </message>
    <message>
        <source>OV300升级</source>
        <translation>OV300 Upgrade</translation>
    </message>
    <message>
        <source>文档文件损坏，请在欧武官网重新下载软件！</source>
        <translation>The help documents are damaged, please download OvuAssistant again from the Ovu website!</translation>
    </message>
    <message>
        <source>正在准备日志，请耐心等待...</source>
        <translation>The device is preparing the log file, please wait...</translation>
    </message>
    <message>
        <source>日志时间</source>
        <translation>Log Time</translation>
    </message>
    <message>
        <source>日志大小</source>
        <translation>Log Size</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>OvuAssistant程序已运行!</source>
        <translation>OvuAssistant is already running!</translation>
    </message>
</context>
<context>
    <name>WirelessService</name>
    <message>
        <source>无法启动nmcli</source>
        <translation>Could not start nmcli</translation>
    </message>
    <message>
        <source>nmcli在%1秒内没有完成</source>
        <translation>nmcli did not finish within %1 s</translation>
    </message>
    <message>
        <source>nmcli退出码%1</source>
        <translation>nmcli exit code %1</translation>
    </message>
    <message>
        <source>未找到nmcli</source>
        <translation>nmcli not found</translation>
    </message>
    <message>
        <source>没有无线网卡</source>
        <translation>No wireless adapter</translation>
    </message>
    <message>
        <source>无法写入密钥文件</source>
        <translation>Could not write the key file</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Canceled</translation>
    </message>
    <message>
        <source>没有网络名称或密钥</source>
        <translation>No network name or key</translation>
    </message>
    <message>
        <source>密钥含有控制字符</source>
        <translation>The key holds control characters</translation>
    </message>
</context>
<context>
    <name>musicUploadWidget</name>
    <message>
        <source>请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)</source>
        <translation>Select music files... (*.mp3, *.wav, *.flac, *.aac)</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>列表中可能有的文件已不存在，还要上传吗?</source>
        <translation>Some files on the list may no longer exist. Upload anyway?</translation>
    </message>
    <message>
        <source>列表中存在名称相同的文件，还要上传吗?</source>
        <translation>Some files on the list have the same name. Upload anyway?</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>拖拽音乐文件到此处</source>
        <translation>Drag and drop music files here</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Delete This</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>Select File</translation>
    </message>
    <message>
        <source>开始上传</source>
        <translation>Start Upload</translation>
    </message>
    <message>
        <source>窗口置顶</source>
        <translation>Keep on Top</translation>
    </message>
    <message>
        <source>取消置顶</source>
        <translation>Stop Keeping on Top</translation>
    </message>
    <message>
        <source>请选择文件</source>
        <translation>Select Files</translation>
    </message>
    <message>
        <source>音乐文件 (*.mp3 *.wav *.flac *.aac)</source>
        <translation>Music files (*.mp3 *.wav *.flac *.aac)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message numerus="yes">
        <source>确认上传 %n 首音乐吗?</source>
        <translation>
            <numerusform>Upload %n song?</numerusform>
            <numerusform>Upload %n songs?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>开始上传%n首歌曲</source>
        <translation>
            <numerusform>Starting to upload %n song</numerusform>
            <numerusform>Starting to upload %n songs</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>onlineDialog</name>
    <message>
        <source>在线固件列表</source>
        <translation>Online Firmware List</translation>
    </message>
    <message>
        <source>双击固件开始更新</source>
        <translation>Double click on the firmware to start the update</translation>
    </message>
    <message>
        <source>未获取当前版本号!</source>
        <translation>The device&apos;s software version has not been read yet!</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>确认为设备[%1]升级固件[%2]吗?</source>
        <translation>Upgrade [%1] to firmware [%2]?</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>目标固件&quot;%1&quot; 比当前固件&quot;%2&quot;版本更低，确认要降级吗？</source>
        <translation>Target version &quot;%1&quot; is lower than the current version &quot;%2&quot;. Downgrade?</translation>
    </message>
    <message>
        <source>获取固件列表超时，请刷新重试！</source>
        <translation>Getting the firmware list timed out, please refresh!</translation>
    </message>
    <message>
        <source>当前设备：</source>
        <translation>Current Device:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware Version</translation>
    </message>
    <message>
        <source>固件时间</source>
        <translation>Firmware Time</translation>
    </message>
    <message>
        <source>固件路径</source>
        <translation>Firmware Path</translation>
    </message>
    <message>
        <source>中文说明</source>
        <translation>Chinese</translation>
    </message>
</context>
<context>
    <name>wifiDeviceScan</name>
    <message>
        <source>请选择目标Wifi无线设备</source>
        <translation>Select a Wi-Fi Device</translation>
    </message>
    <message>
        <source>请检查无线网卡!</source>
        <translation>Please check the wireless adapter!</translation>
    </message>
    <message>
        <source>Wifi无线设备列表</source>
        <translation>Wi-Fi Device List</translation>
    </message>
    <message>
        <source>连接选中</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>没有扫描到有效Wifi设备,请重试！</source>
        <translation>No Wi-Fi device found, please retry!</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>未安装NetworkManager!</source>
        <translation>NetworkManager is not installed!</translation>
    </message>
    <message>
        <source>连接无线设备需要 NetworkManager（nmcli 命令）。
请安装 network-manager 软件包后重新打开本窗口。</source>
        <translation>Connecting to a wireless device needs NetworkManager (the nmcli command).
Install the network-manager package, then open this window again.</translation>
    </message>
    <message>
        <source>正在扫描Wifi设备...</source>
        <translation>Scanning for Wi-Fi devices...</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>取消连接</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在连接%1，最长需要%2秒...</source>
        <translation>Connecting to %1, this can take up to %2 s...</translation>
    </message>
    <message>
        <source>正在取消连接...</source>
        <translation>Canceling...</translation>
    </message>
    <message>
        <source>连接已取消</source>
        <translation>Connection canceled</translation>
    </message>
</context>
</TS>
