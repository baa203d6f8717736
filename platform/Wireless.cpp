#include "Wireless.h"

#include "ProcessRunner.h"
#include "ServiceSlot.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

constexpr int kQueryTimeoutMs = 10000;

ServiceSlot<WirelessService>& Slot()
{
    static ServiceSlot<WirelessService> slot([] { return std::make_shared<NmcliWireless>(); });
    return slot;
}

// nmcli's own messages in English, so what we log reads the same everywhere.
QProcessEnvironment NmcliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

QStringList OutputLines(const QByteArray& output)
{
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QString Describe(const ProcessResult& r)
{
    if (!r.started)
        return QStringLiteral("not started");
    if (!r.finished)
        return QStringLiteral("timed out");
    return QStringLiteral("exit code %1: %2").arg(r.exitCode).arg(QString::fromUtf8(r.standardError).trimmed());
}

// A pass phrase goes into a line-based file: a line break would end it early
// and let the rest be read as another entry.
bool KeyFitsPasswordFile(const QString& key)
{
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

} // namespace

QStringList SplitNmcliTerseLine(const QString& line)
{
    QStringList fields;
    QString current;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current.append(line.at(++i));
        } else if (c == QLatin1Char(':')) {
            fields.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    fields.append(current);
    return fields;
}

NmcliWireless::NmcliWireless(QString program)
    : program_(std::move(program))
{
}

QString NmcliWireless::Program() const
{
    if (!program_.isEmpty())
        return program_;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nmcli"));
    if (found.isEmpty())
        qDebug() << "nmcli not found; NetworkManager is needed for Wi-Fi.";
    return found;
}

QStringList NmcliWireless::WifiDevices(const QString& nmcli)
{
    QStringList devices;
    if (nmcli.isEmpty())
        return devices;
    const ProcessResult r = RunProcess(nmcli,
                                       {QStringLiteral("-t"), QStringLiteral("-e"), QStringLiteral("yes"),
                                        QStringLiteral("-f"), QStringLiteral("DEVICE,TYPE"),
                                        QStringLiteral("device"), QStringLiteral("status")},
                                       kQueryTimeoutMs, NmcliEnvironment());
    if (!r.Succeeded()) {
        qDebug() << "nmcli device status failed:" << Describe(r);
        return devices;
    }
    const QStringList lines = OutputLines(r.standardOutput);
    for (const QString& line : lines) {
        const QStringList fields = SplitNmcliTerseLine(line);
        if (fields.size() == 2 && !fields.at(0).isEmpty() && fields.at(1) == QLatin1String("wifi"))
            devices.append(fields.at(0));
    }
    return devices;
}

bool NmcliWireless::HasTool()
{
    const QString nmcli = Program();
    return !nmcli.isEmpty() && QFileInfo(nmcli).isExecutable();
}

bool NmcliWireless::HasAdapter()
{
    return !WifiDevices(Program()).isEmpty();
}

QStringList NmcliWireless::ScanSsids()
{
    const QString nmcli = Program();
    if (WifiDevices(nmcli).isEmpty())
        return {};

    // Ask for a fresh scan but do not wait for it: the list read next is what
    // NetworkManager holds now, as the user can press Refresh again.
    const ProcessResult rescan = RunProcess(nmcli, {QStringLiteral("device"), QStringLiteral("wifi"), QStringLiteral("rescan")},
                                            kQueryTimeoutMs, NmcliEnvironment());
    if (!rescan.Succeeded())
        qDebug() << "nmcli rescan failed:" << Describe(rescan);

    const ProcessResult r = RunProcess(nmcli,
                                       {QStringLiteral("-t"), QStringLiteral("-e"), QStringLiteral("yes"),
                                        QStringLiteral("-f"), QStringLiteral("SSID"),
                                        QStringLiteral("device"), QStringLiteral("wifi"), QStringLiteral("list"),
                                        QStringLiteral("--rescan"), QStringLiteral("no")},
                                       kQueryTimeoutMs, NmcliEnvironment());
    if (!r.Succeeded()) {
        qDebug() << "nmcli wifi list failed:" << Describe(r);
        return {};
    }
    QSet<QString> ssids;
    QStringList lines = OutputLines(r.standardOutput);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines) {
        const QStringList fields = SplitNmcliTerseLine(line);
        // One field was asked for; a line that splits into more is not ours.
        if (fields.size() != 1)
            continue;
        ssids.insert(fields.at(0).isEmpty() ? QStringLiteral("<Hidden Network>") : fields.at(0));
    }
    QStringList list(ssids.begin(), ssids.end());
    list.sort();
    return list;
}

bool NmcliWireless::Connect(const QString& ssid, const QString& key)
{
    if (ssid.isEmpty() || key.isEmpty()) {
        qDebug() << "Wi-Fi join refused: empty network name or key.";
        return false;
    }
    if (!KeyFitsPasswordFile(key)) {
        qDebug() << "Wi-Fi join refused: the key holds control characters.";
        return false;
    }
    const QString nmcli = Program();
    const QStringList devices = WifiDevices(nmcli);
    if (devices.isEmpty()) {
        qDebug() << "未找到无线接口";
        return false;
    }
    const QString device = devices.first();
    qDebug() << "使用无线接口：" << device;

    // A profile of the same name is replaced, as joining writes it anew. A
    // missing one makes nmcli fail, which is fine here.
    RunProcess(nmcli, {QStringLiteral("connection"), QStringLiteral("delete"), QStringLiteral("id"), ssid},
               kQueryTimeoutMs, NmcliEnvironment());

    // WPA2 personal with AES, joined automatically when in range. The key is
    // not part of the profile here: it comes with the activation below.
    const ProcessResult add = RunProcess(
        nmcli,
        {QStringLiteral("connection"), QStringLiteral("add"), QStringLiteral("type"), QStringLiteral("wifi"),
         QStringLiteral("con-name"), ssid, QStringLiteral("ifname"), device, QStringLiteral("ssid"), ssid,
         QStringLiteral("connection.autoconnect"), QStringLiteral("yes"),
         QStringLiteral("wifi.mode"), QStringLiteral("infrastructure"),
         QStringLiteral("wifi-sec.key-mgmt"), QStringLiteral("wpa-psk"),
         QStringLiteral("wifi-sec.proto"), QStringLiteral("rsn"),
         QStringLiteral("wifi-sec.pairwise"), QStringLiteral("ccmp")},
        kQueryTimeoutMs, NmcliEnvironment());
    if (!add.Succeeded()) {
        qDebug() << "创建配置文件失败，错误码：" << add.exitCode << "，原因码：" << Describe(add);
        return false;
    }

    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QTemporaryFile keyFile(folder + QStringLiteral("/ovu-wifi-XXXXXX"));
    if (!keyFile.open() || !keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qDebug() << "连接失败，错误码：" << "cannot create the key file";
        return false;
    }
    keyFile.write("802-11-wireless-security.psk:" + key.toUtf8() + '\n');
    if (!keyFile.flush()) {
        qDebug() << "连接失败，错误码：" << "cannot write the key file";
        return false;
    }

    const ProcessResult up = RunProcess(
        nmcli,
        {QStringLiteral("--wait"), QString::number(kConnectWaitSeconds), QStringLiteral("connection"),
         QStringLiteral("up"), QStringLiteral("id"), ssid, QStringLiteral("ifname"), device,
         QStringLiteral("passwd-file"), keyFile.fileName()},
        (kConnectWaitSeconds + 5) * 1000, NmcliEnvironment());
    if (!up.Succeeded()) {
        qDebug() << "连接失败，错误码：" << Describe(up);
        return false;
    }
    qDebug() << "成功连接到 Wi-Fi 网络：" << ssid;
    return true;
}

std::shared_ptr<WirelessService> CurrentWirelessService()
{
    return Slot().Get();
}

void SetWirelessService(std::shared_ptr<WirelessService> service)
{
    Slot().Set(std::move(service));
}
