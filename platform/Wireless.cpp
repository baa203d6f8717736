/*
 * Drives NetworkManager's nmcli to scan for Wi-Fi networks and to join one, without blocking the
 * caller. NmcliWireless makes one job per request, and each job chains nmcli calls through Run,
 * whose result callback starts the next step. Every chain begins by listing the Wi-Fi devices. A
 * join deletes any profile with the SSID's name, adds a WPA2-PSK profile, then brings it up with
 * the key read from a private temporary file; if it fails or is cancelled after the profile was
 * added, the profile is deleted again before the job reports. Jobs report once, from the event
 * loop, through WirelessJob::Finish, then delete themselves, while the free functions parse
 * nmcli's terse, escaped output.
 */
#include "Wireless.h"

#include "ProcessRunner.h"
#include "ServiceSlot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <functional>

namespace {

ServiceSlot<WirelessService>& Slot()
{
    // The function given to the slot makes an NmcliWireless with no program, so nmcli is looked up
    // on PATH at each call.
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
    // Splits on line feeds only, then drops one trailing carriage return per line: output "a", CR,
    // LF, "b", LF gives ["a", "b", ""], the last entry being what follows the final line feed.
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// For the debug log: whether nmcli started and finished, else its exit code with its trimmed
// standard error.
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
    // Rejects every C0 control character (tab included) and DEL; characters above DEL, non-ASCII
    // ones included, pass.
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QStringList DeviceStatusArguments()
{
    // -t asks for colon-separated terse lines and -e yes escapes colons and backslashes inside
    // values, which SplitNmcliTerseLine undoes.
    return {QStringLiteral("-t"), QStringLiteral("-e"), QStringLiteral("yes"), QStringLiteral("-f"),
            QStringLiteral("DEVICE,TYPE"), QStringLiteral("device"), QStringLiteral("status")};
}

// Why an nmcli call failed, for the user: nmcli's own message when it gave
// one, else what happened to the process.
QString Reason(const ProcessResult& r, int timeoutMs)
{
    if (!r.started)
        return QCoreApplication::translate("WirelessService", "无法启动nmcli");
    if (!r.finished)
        return QCoreApplication::translate("WirelessService", "nmcli在%1秒内没有完成").arg(timeoutMs / 1000);
    QString message = QString::fromUtf8(r.standardError).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(r.standardOutput).trimmed();
    // A long message is cut to 400 characters plus "...", so 500 characters become 403.
    constexpr int kMaxReason = 400;
    if (message.size() > kMaxReason)
        message = message.left(kMaxReason) + QStringLiteral("...");
    // The exit code is used only when both streams were empty.
    if (message.isEmpty())
        return QCoreApplication::translate("WirelessService", "nmcli退出码%1").arg(r.exitCode);
    return message;
}

// nmcli calls one after another, each without blocking: a step's result goes
// to the function given with it. A step still running when its time is up
// is ended and counts as not finished.
class NmcliJob : public WirelessJob
{
public:
    explicit NmcliJob(QString nmcli)
        : nmcli_(std::move(nmcli))
    {
    }

    void Cancel() override
    {
        // A job is cancelled at most once, and a finished one ignores the call.
        if (IsFinished() || cancelled_)
            return;
        cancelled_ = true;
        qDebug() << "nmcli job cancelled";
        // Killing the running step makes its callback see cancelled_ and end the job (a join first
        // takes back its profile); a profile removal under way is left to run, as it is the taking
        // back itself.
        if (process_ && !cleaningUp_)
            process_->kill();
        // With no program running, no callback will end the job, so it fails here.
        if (!process_ && !cleaningUp_)
            Finish(false, CancelledReason());
    }

protected:
    using Next = std::function<void(const ProcessResult&)>;

    // Starts one nmcli call and hands its result to next at most once, from the event loop;
    // process_ points at the process until then, so Cancel can kill it.
    void Run(const QStringList& arguments, int timeoutMs, Next next)
    {
        // Parented to the job, so the process goes with the job even if end never runs.
        auto* process = new QProcess(this);
        process_ = process;
        process->setProgram(nmcli_);
        process->setArguments(arguments);
        process->setProcessEnvironment(NmcliEnvironment());
        // nmcli gets end of input at once instead of the application's standard input.
        process->setStandardInputFile(QProcess::nullDevice());
        auto result = std::make_shared<ProcessResult>();
        // finished and errorOccurred can both arrive for one process; done lets only the first of
        // them run end.
        auto done = std::make_shared<bool>(false);
        auto end = [this, process, result, done, next] {
            if (*done)
                return;
            *done = true;
            result->standardOutput = process->readAllStandardOutput();
            result->standardError = process->readAllStandardError();
            // Cleared before next runs, because next usually starts the following step, which sets
            // process_ anew.
            process_ = nullptr;
            process->deleteLater();
            next(*result);
        };
        // The timer belongs to the process and is started only once the process has started, so
        // the limit counts from the start and is deleted with the process.
        auto* limit = new QTimer(process);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
        connect(process, &QProcess::started, process, [result, limit, timeoutMs] {
            result->started = true;
            limit->start(timeoutMs);
        });
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [result, end, limit](int code, QProcess::ExitStatus status) {
                    // Ended by its time limit or a cancel: not finished.
                    result->finished = status == QProcess::NormalExit && limit->isActive();
                    result->exitCode = status == QProcess::NormalExit ? code : -1;
                    end();
                });
        connect(process, &QProcess::errorOccurred, this, [result, end](QProcess::ProcessError error) {
            // Only a failed start ends the step here, with started still false, which is how a
            // step's callback sees that nothing ran.
            if (error == QProcess::FailedToStart)
                end();
        });
        process->start();
    }

    // The first step of every job: the machine's Wi-Fi devices, given to
    // next when there is at least one; otherwise the job fails with why.
    void WithWifiDevices(std::function<void(const QStringList&)> next)
    {
        // Program() is empty when nmcli is not on PATH; the job then fails without starting
        // anything.
        if (nmcli_.isEmpty()) {
            Finish(false, QCoreApplication::translate("WirelessService", "未找到nmcli"));
            return;
        }
        Run(DeviceStatusArguments(), NmcliWireless::kQueryTimeoutMs, [this, next](const ProcessResult& r) {
            // Each step checks cancelled_ first, since a cancel kills the process and its result
            // then arrives here.
            if (cancelled_)
                return Finish(false, CancelledReason());
            if (!r.Succeeded()) {
                qDebug() << "nmcli device status failed:" << Describe(r);
                return Finish(false, Reason(r, NmcliWireless::kQueryTimeoutMs));
            }
            const QStringList devices = WifiDevicesFromNmcliOutput(r.standardOutput);
            if (devices.isEmpty()) {
                qDebug() << "未找到无线接口";
                return Finish(false, NoAdapterReason());
            }
            next(devices);
        });
    }

    const QString nmcli_;
    bool cancelled_ = false;
    bool cleaningUp_ = false;

private:
    QPointer<QProcess> process_;
};

class NmcliScanJob : public NmcliJob
{
public:
    using NmcliJob::NmcliJob;

    void Start()
    {
        // The device list only proves that an adapter exists; the scan uses none of its names.
        WithWifiDevices([this](const QStringList&) { Rescan(); });
    }

private:
    // Asks for a fresh scan but does not wait for its results: the list read
    // next is what NetworkManager holds now, as the user can press Refresh
    // again.
    void Rescan()
    {
        Run({QStringLiteral("device"), QStringLiteral("wifi"), QStringLiteral("rescan")},
            NmcliWireless::kQueryTimeoutMs, [this](const ProcessResult& r) {
                if (cancelled_)
                    return Finish(false, CancelledReason());
                // A failed rescan is only logged: the list that follows can still report what
                // NetworkManager already holds.
                if (!r.Succeeded())
                    qDebug() << "nmcli rescan failed:" << Describe(r);
                List();
            });
    }

    void List()
    {
        // --rescan no reads the current list, as the step before has already asked for a scan.
        Run({QStringLiteral("-t"), QStringLiteral("-e"), QStringLiteral("yes"), QStringLiteral("-f"),
             QStringLiteral("SSID"), QStringLiteral("device"), QStringLiteral("wifi"), QStringLiteral("list"),
             QStringLiteral("--rescan"), QStringLiteral("no")},
            NmcliWireless::kQueryTimeoutMs, [this](const ProcessResult& r) {
                if (cancelled_)
                    return Finish(false, CancelledReason());
                if (!r.Succeeded()) {
                    qDebug() << "nmcli wifi list failed:" << Describe(r);
                    return Finish(false, Reason(r, NmcliWireless::kQueryTimeoutMs));
                }
                Finish(true, QString(), SsidsFromNmcliOutput(r.standardOutput));
            });
    }
};

class NmcliConnectJob : public NmcliJob
{
public:
    NmcliConnectJob(QString nmcli, QString ssid, QString key)
        : NmcliJob(std::move(nmcli))
        , ssid_(std::move(ssid))
        , key_(std::move(key))
    {
    }

    void Start()
    {
        WithWifiDevices([this](const QStringList& devices) {
            // The first Wi-Fi device nmcli lists is used both for the profile and for bringing it
            // up.
            device_ = devices.first();
            qDebug() << "使用无线接口：" << device_;
            ReplaceProfile();
        });
    }

private:
    // A profile of the same name is replaced, as joining writes it anew. A
    // missing one makes nmcli fail, which is fine here.
    void ReplaceProfile()
    {
        // The result is ignored: deleting fails when no such profile exists, and adding goes on
        // either way.
        Run({QStringLiteral("connection"), QStringLiteral("delete"), QStringLiteral("id"), ssid_},
            NmcliWireless::kQueryTimeoutMs, [this](const ProcessResult&) {
                if (cancelled_)
                    return Finish(false, CancelledReason());
                AddProfile();
            });
    }

    // WPA2 personal with AES, joined automatically when in range. The key is
    // not part of the profile here: it comes with the activation below.
    void AddProfile()
    {
        Run({QStringLiteral("connection"), QStringLiteral("add"), QStringLiteral("type"), QStringLiteral("wifi"),
             QStringLiteral("con-name"), ssid_, QStringLiteral("ifname"), device_, QStringLiteral("ssid"), ssid_,
             QStringLiteral("connection.autoconnect"), QStringLiteral("yes"),
             QStringLiteral("wifi.mode"), QStringLiteral("infrastructure"),
             QStringLiteral("wifi-sec.key-mgmt"), QStringLiteral("wpa-psk"),
             QStringLiteral("wifi-sec.proto"), QStringLiteral("rsn"),
             QStringLiteral("wifi-sec.pairwise"), QStringLiteral("ccmp")},
            NmcliWireless::kQueryTimeoutMs, [this](const ProcessResult& r) {
                // A profile may have been made even when nmcli was ended.
                made_ = r.started;
                if (cancelled_)
                    return TakeBack(CancelledReason());
                if (!r.Succeeded()) {
                    qDebug() << "创建配置文件失败，错误码：" << r.exitCode << "，原因码：" << Describe(r);
                    return TakeBack(Reason(r, NmcliWireless::kQueryTimeoutMs));
                }
                BringUp();
            });
    }

    void BringUp()
    {
        // The key file goes to the user's runtime folder, or to the temporary folder when there is
        // none.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        // QTemporaryFile replaces XXXXXX with a unique suffix; the file is removed when keyFile_
        // is reset or destroyed.
        keyFile_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/ovu-wifi-XXXXXX"));
        // Owner read and write only, set before any key bytes are written.
        if (!keyFile_->open() || !keyFile_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            qDebug() << "连接失败，错误码：" << "cannot create the key file";
            return TakeBack(QCoreApplication::translate("WirelessService", "无法写入密钥文件"));
        }
        // A single line giving the profile's PSK; KeyFitsPasswordFile has already kept line breaks
        // out of the key.
        keyFile_->write("802-11-wireless-security.psk:" + key_.toUtf8() + '\n');
        // Flushed so that nmcli, which opens the file by name, reads the whole key.
        if (!keyFile_->flush()) {
            qDebug() << "连接失败，错误码：" << "cannot write the key file";
            return TakeBack(QCoreApplication::translate("WirelessService", "无法写入密钥文件"));
        }
        // nmcli's own --wait is 30 seconds, and the kill comes 5 seconds later, at 35000 ms, so
        // nmcli can give up on its own first.
        const int limitMs = (NmcliWireless::kConnectWaitSeconds + 5) * 1000;
        Run({QStringLiteral("--wait"), QString::number(NmcliWireless::kConnectWaitSeconds),
             QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"), ssid_,
             QStringLiteral("ifname"), device_, QStringLiteral("passwd-file"), keyFile_->fileName()},
            limitMs, [this, limitMs](const ProcessResult& r) {
                // The key file is removed as soon as activation is over, whatever its outcome.
                keyFile_.reset();
                if (cancelled_)
                    return TakeBack(CancelledReason());
                if (!r.Succeeded()) {
                    qDebug() << "连接失败，错误码：" << Describe(r);
                    return TakeBack(Reason(r, limitMs));
                }
                qDebug() << "成功连接到 Wi-Fi 网络：" << ssid_;
                Finish(true, QString());
            });
    }

    // Removes the profile this join made, then reports `reason`.
    void TakeBack(const QString& reason)
    {
        // TakeBack is also reached from BringUp before any Run, so the key file is dropped here
        // too.
        keyFile_.reset();
        // When the add step never started there is no profile to remove.
        if (!made_)
            return Finish(false, reason);
        // Marks the removal so that Cancel neither kills it nor finishes the job early.
        cleaningUp_ = true;
        Run({QStringLiteral("connection"), QStringLiteral("delete"), QStringLiteral("id"), ssid_},
            NmcliWireless::kQueryTimeoutMs, [this, reason](const ProcessResult& r) {
                if (!r.Succeeded())
                    qDebug() << "nmcli could not remove the profile" << ssid_ << ":" << Describe(r);
                // The job ends with the reason it was given; the removal's outcome is only logged.
                Finish(false, reason);
            });
    }

    const QString ssid_;
    const QString key_;
    QString device_;
    bool made_ = false;
    std::unique_ptr<QTemporaryFile> keyFile_;
};

} // namespace

// A backslash takes the next character literally and an unescaped colon ends a field: wlan0:wifi
// gives [wlan0, wifi], and My\:Net:wifi gives [My:Net, wifi]. A backslash as the last character is
// kept, and an empty line gives one empty field.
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

WirelessJob::WirelessJob(QObject* parent)
    : QObject(parent)
{
}

// The base job runs nothing, so cancelling only reports; after an earlier Finish it does nothing.
void WirelessJob::Cancel()
{
    Finish(false, CancelledReason());
}

QString WirelessJob::CancelledReason()
{
    return QCoreApplication::translate("WirelessService", "已取消");
}

QString WirelessJob::NoAdapterReason()
{
    return QCoreApplication::translate("WirelessService", "没有无线网卡");
}

// The job is already finished when the caller gets it, but Finished still comes later, from the
// event loop, so the caller can connect first.
WirelessJob* WirelessJob::Failed(const QString& reason)
{
    auto* job = new WirelessJob;
    job->Finish(false, reason);
    return job;
}

void WirelessJob::Finish(bool ok, const QString& reason, const QStringList& ssids)
{
    // Only the first call counts; finished_ is set at once, so IsFinished is true even before
    // Finished is emitted.
    if (finished_)
        return;
    finished_ = true;
    // Queued with the job as context: the signal never comes inside the call that finished the
    // job, and the job deletes itself right after emitting.
    QMetaObject::invokeMethod(this, [this, ok, reason, ssids] {
        emit Finished(ok, reason, ssids);
        deleteLater();
    }, Qt::QueuedConnection);
}

QStringList WifiDevicesFromNmcliOutput(const QByteArray& output)
{
    QStringList devices;
    for (const QString& line : OutputLines(output)) {
        const QStringList fields = SplitNmcliTerseLine(line);
        // Keeps only lines with exactly two fields, a non-empty name and type wifi; the empty last
        // line and other device types drop out.
        if (fields.size() == 2 && !fields.at(0).isEmpty() && fields.at(1) == QLatin1String("wifi"))
            devices.append(fields.at(0));
    }
    return devices;
}

QStringList SsidsFromNmcliOutput(const QByteArray& output)
{
    QSet<QString> ssids;
    QStringList lines = OutputLines(output);
    // Only the empty piece after the final line feed is dropped; an empty line anywhere else
    // counts as a network without a name.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines) {
        const QStringList fields = SplitNmcliTerseLine(line);
        // One field was asked for; a line that splits into more is not ours.
        if (fields.size() != 1)
            continue;
        ssids.insert(fields.at(0).isEmpty() ? QStringLiteral("<Hidden Network>") : fields.at(0));
    }
    // The set keeps each SSID once, for example one name seen from several access points, and
    // sorting gives a stable order.
    QStringList list(ssids.begin(), ssids.end());
    list.sort();
    return list;
}

NmcliWireless::NmcliWireless(QString program)
    : program_(std::move(program))
{
}

QString NmcliWireless::Program() const
{
    if (!program_.isEmpty())
        return program_;
    // Looked up at each call, so an nmcli installed later is found without a restart.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("nmcli"));
    if (found.isEmpty())
        qDebug() << "nmcli not found; NetworkManager is needed for Wi-Fi.";
    return found;
}

bool NmcliWireless::HasTool()
{
    const QString nmcli = Program();
    // A program given explicitly must also be executable.
    return !nmcli.isEmpty() && QFileInfo(nmcli).isExecutable();
}

WirelessJob* NmcliWireless::StartScan()
{
    auto* job = new NmcliScanJob(Program());
    job->Start();
    return job;
}

WirelessJob* NmcliWireless::StartConnect(const QString& ssid, const QString& key)
{
    // Refused before any nmcli runs; the returned job still reports from the event loop.
    if (ssid.isEmpty() || key.isEmpty()) {
        qDebug() << "Wi-Fi join refused: empty network name or key.";
        return WirelessJob::Failed(QCoreApplication::translate("WirelessService", "没有网络名称或密钥"));
    }
    if (!KeyFitsPasswordFile(key)) {
        qDebug() << "Wi-Fi join refused: the key holds control characters.";
        return WirelessJob::Failed(QCoreApplication::translate("WirelessService", "密钥含有控制字符"));
    }
    auto* job = new NmcliConnectJob(Program(), ssid, key);
    job->Start();
    return job;
}

std::shared_ptr<WirelessService> CurrentWirelessService()
{
    return Slot().Get();
}

void SetWirelessService(std::shared_ptr<WirelessService> service)
{
    Slot().Set(std::move(service));
}
