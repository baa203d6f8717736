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
    <message>
        <source>未找到升级端口！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在握手板子...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>握手阶段错误！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在获取板子ID...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取ID错误！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在获取板子flash容量...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取设备大小错误！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在擦除...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除FLASH超时！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在传输...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传输固件错误！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在校验...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验错误！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备重启超时！请重新上电</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件传输完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开升级端口失败！请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请将OV300接入PC开始升级...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志下载成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收目录失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志下载失败:设备无响应</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志在线上传中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级固件失败:设备拒绝</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上一首歌曲的删除还在等待负载应答，请稍后再删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载没有应答删除请求，请刷新媒体列表查看结果</source>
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
    <message numerus="yes">
        <source>%n 个USB网络设备没有驱动。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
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
    <message>
        <source>没有这个网络的密钥</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogQrDialog</name>
    <message>
        <source>二维码生成失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志上传欧武服务器成功!
请联系欧武售后并提供二维码和相关负载信息分析错误日志。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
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
    <message>
        <source>请选择文件保存路径...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前日志保存目录不存在，请检查！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1未连接!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存日志到:
&quot;%1&quot;吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始获取日志：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解密</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上传</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志文件过大，请用其他方式传到欧武售后！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志文件太大，请使用其他方法将日志文件给到欧武售后进行分析！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备SN读取失败，请用其他方式将日志文件给到欧武售后分析！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请检查网络连接！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不存在！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解密完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解密失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择日志文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bin文件 (*.bin)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>所有文件 (*);;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择升级的固件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件格式错误!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认升级固件&quot;%1&quot;吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在读取当前版本信息...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标固件&quot;%1&quot; 比当前固件&quot;%2&quot;版本更低，确认要降级吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标固件&quot;%1&quot;版本过低，降级后可能无法连接至此软件，确认要降级吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1]固件传输完成，设备正在重启
请不要断开USB数据线，等待固件升级完成!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] 固件 [%2] 升级完成!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[%1] 固件 [%2] 升级失败!
当前版本：[%3]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备信息错误，请检查连接！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置无法保存：%1 不可写（文件或其所在文件夹只读），本次更改在重启后不会保留。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法打开 %1
系统中没有能打开它的程序，请安装网页浏览器（以及 xdg-utils）后重试。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可用的官网地址，无法打开下载页面。
请在 %1 中把 website_url 设为官网地址（以 https:// 开头）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令行给出的固件文件不存在：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可连接的设备型号接受命令行给出的固件文件：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>松开上传</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件置此</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音频置此</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件格式不正确！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件数量太多！ %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始获取媒体目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收%1 List完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>只能删除列表中前 %1 个文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除音频 %1 成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 的调试密码未设置（config.ini 中的 %2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法打开终端 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始获取日志目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始接收%1 LogList</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志列表接收完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志列表接收错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>进度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志接收停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志下载停止！[%1/%2]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认要擦除所有日志吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备升级中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志解密</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新目录</source>
        <comment>OV300 log list</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有设置固件服务器，无法在线升级。
请在 %1 中把 %2 设为固件服务器的地址。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可用的日志服务地址，无法在线上传日志。
请在 %1 中把 %2 设为日志服务的网址。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件无法另存，因此不会被改写。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置文件 %1 无法读取（内容已损坏），读不出的设置按默认值使用；原文件已另存为 %2，设置会重新保存到 %1。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置无法保存：%1 不是普通文件，挡住了设置的写入，本次更改在重启后不会保留。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置无法保存：写入 %1 失败，本次更改在重启后不会保留。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置文件 %1 是一个文件夹，不能读写：设置按默认值使用，本次更改在重启后不会保留。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置文件 %1 不是普通文件（而是管道、设备或套接字），不能读写：设置按默认值使用，本次更改在重启后不会保留。</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n 首歌曲添加成功。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件格式有误。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 首歌曲重复添加。</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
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
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OvuAssistant程序已运行!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WirelessService</name>
    <message>
        <source>无法启动nmcli</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nmcli在%1秒内没有完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nmcli退出码%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到nmcli</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有无线网卡</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入密钥文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有网络名称或密钥</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>密钥含有控制字符</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>musicUploadWidget</name>
    <message>
        <source>请选择要上传的音乐文件...(*.mp3, *.wav, *.flac, *.aac)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>列表中可能有的文件已不存在，还要上传吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>列表中存在名称相同的文件，还要上传吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拖拽音乐文件到此处</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始上传</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>窗口置顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消置顶</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>音乐文件 (*.mp3 *.wav *.flac *.aac)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>确认上传 %n 首音乐吗?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>开始上传%n首歌曲</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>onlineDialog</name>
    <message>
        <source>在线固件列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双击固件开始更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未获取当前版本号!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认为设备[%1]升级固件[%2]吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目标固件&quot;%1&quot; 比当前固件&quot;%2&quot;版本更低，确认要降级吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取固件列表超时，请刷新重试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前设备：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件路径</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中文说明</source>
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
    <message>
        <source>未安装NetworkManager!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接无线设备需要 NetworkManager（nmcli 命令）。
请安装 network-manager 软件包后重新打开本窗口。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在扫描Wifi设备...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在连接%1，最长需要%2秒...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在取消连接...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接已取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
