<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>DeviceController</name>
    <message>
        <source>文件不存在！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件处理失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>联网下载中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>联网下载准备中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线下载固件失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请检查网络连接！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件发送失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件在线下载中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送固件失败:负载回复超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志获取失败:负载回复超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件传输中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请耐心等待...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件传输</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传输准备中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志获取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志接收中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件准备中,请耐心等待...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收日志失败:设备拒绝</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始发送固件：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志获取失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件 %1 不存在!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线上传日志失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志信息保存中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志在线上传</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线上传日志失败！保存失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线上传日志完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐传输(%1/%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐传输</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐文件 %1 不存在！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送音乐失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐文件处理中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐文件处理失败!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; 上传成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传输音频失败:设备拒绝</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取媒体目录失败：负载拒绝</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收媒体列表开始失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备内存不足！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备内存不足!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送音乐失败:负载回复超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>媒体目录获取失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第%1首无法删除：超出设备可删除的范围！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceManagerWindow</name>
    <message>
        <source>设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>驱动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络接口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未加载（需要 %1 模块）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已加载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法读取USB设备列表。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有发现USB网络设备或串口。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 个USB网络设备没有驱动。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceServices</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接负载需要允许欧武助手安装驱动程序，请重启软件以重试!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>请连接设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 正在下载日志 确认退出吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1正在升级 确认退出吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>硬件版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>激活时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未激活</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在读取设备信息...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>属性</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 已连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认要停止传输吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传输已停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2请求超时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音频剩余内存:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>剩余内存:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备管理器(驱动检查)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>官网检查更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备没有正常连接？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备没有正常连接？(YQ6)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status Wait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐/固件传输升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件传输升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取设备日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐传输</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离线升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志导出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载选中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除所有</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[0/0]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>←</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>→</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置(Setting)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>语言(Language)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1升级中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先断开所有设备的连接!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已发送指令连接：%1，请等待设备连接完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接失败，请重试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测到可能有%1设备需要手动更新驱动,
打开帮助文档？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>驱动此类设备的内核模块：%1（请确认它已加载）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不再提醒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测到可能有TZ210V需要手动更新驱动,
安装需要以管理员身份运行，现在重启欧武助手吗？
(请在接下来弹出的界面允许欧武助手安装驱动!)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测到可能有TZ210V需要手动更新驱动,
一键安装驱动？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装成功，请重新拔插设备以连接！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>安装失败，请参考文档手动安装！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 正在进行升级...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 已断开</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PX4Bootloader</name>
    <message>
        <source>Read failed: error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeout waiting for bytes to be available</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>欧武助手</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件上传</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志获取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送音乐</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无线设备连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OV300升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文档文件损坏，请在欧武官网重新下载软件！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在准备日志，请耐心等待...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志大小</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>musicUploadWidget</name>
    <message>
        <source>请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>wifiDeviceScan</name>
    <message>
        <source>请选择目标Wifi无线设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请检查无线网卡!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wifi无线设备列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接选中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有扫描到有效Wifi设备,请重试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
