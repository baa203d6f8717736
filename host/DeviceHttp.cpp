/*
 * Asks the firmware server for one model's version list and turns the JSON answer into signals:
 * each usable entry, then the newest, then FirmwareInfoFinished. GetFirmwareInfo starts a GET and
 * keeps it in reply_, while deadline_ bounds its time. Finish, OnDeadline and the size check each
 * act only while that reply is still reply_. Abandon clears reply_ and stops the timer, so a
 * dropped or replaced request sends nothing more.
 */
#include "DeviceHttp.h"

#include "AppSettings.h"
#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "HttpClient.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Joined to host, port and the "model" query item by FirmwareServerUrl in QueryUrl.
const char kQueryPath[] = "/firmwareVersionInfo/query/one";

T_FirmwareInfo EntryFrom(const QJsonObject& o)
{
    T_FirmwareInfo info;
    info.firmwareUrl = o.value(QLatin1String("firmwareUrl")).toString();
    info.version = o.value(QLatin1String("version")).toString();
    info.versionName = o.value(QLatin1String("versionName")).toString();
    info.model = o.value(QLatin1String("model")).toString();
    info.updateInfo = o.value(QLatin1String("updateInfo")).toString();
    // The same key is read twice: toString gives text notes, and toInt gives 0 when the value is
    // text rather than a number.
    info.updateInfoNumber = o.value(QLatin1String("updateInfo")).toInt(0);
    info.force = o.value(QLatin1String("force")).toString();
    info.createTime = o.value(QLatin1String("createTime")).toString();
    info.englishUpdateInfo = o.value(QLatin1String("englishUpdateInfo")).toString();
    return info;
}

// The version names a file in the temporary folder and is compared group by
// group, so only the server's four-group form is taken.
bool IsServerVersion(const QString& version)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{2}(\\.[0-9]{2}){3}$"));
    return form.match(version).hasMatch();
}

} // namespace

void RegisterFirmwareInfoMetaType()
{
    qRegisterMetaType<T_FirmwareInfo>("T_FirmwareInfo");
}

DeviceHttp::DeviceHttp(QObject* parent)
    : QObject(parent)
    , deadline_(new QTimer(this))
{
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &DeviceHttp::OnDeadline);
}

DeviceHttp::~DeviceHttp()
{
    Abandon();
}

QUrl DeviceHttp::QueryUrl(const QString& host, quint16 port, const QString& model)
{
    return FirmwareServerUrl(host, port, QLatin1String(kQueryPath), QStringLiteral("model"), model);
}

bool DeviceHttp::ParseFirmwareList(const QByteArray& body, QList<T_FirmwareInfo>* entries)
{
    // Cleared first, so every false return leaves the list empty.
    entries->clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << "Firmware list: not JSON:" << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        qDebug().noquote() << "Firmware list: not a JSON object";
        return false;
    }
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1String("data"))) {
        qDebug().noquote() << "Firmware list: no \"data\"";
        return false;
    }
    const QJsonObject data = root.value(QLatin1String("data")).toObject();
    // "count" is only checked for presence; a missing or non-array "list" yields no entries but
    // still returns true.
    if (!data.contains(QLatin1String("count"))) {
        qDebug().noquote() << "Firmware list: no \"count\"";
        return false;
    }
    const QJsonArray list = data.value(QLatin1String("list")).toArray();
    for (const QJsonValue& value : list) {
        const T_FirmwareInfo info = EntryFrom(value.toObject());
        if (!IsServerVersion(info.version)) {
            qDebug().noquote() << "Firmware list: entry with an unusable version left out:" << info.version;
            continue;
        }
        entries->append(info);
    }
    return true;
}

int DeviceHttp::NewestIndex(const QList<T_FirmwareInfo>& entries)
{
    int newest = -1;
    for (int i = 0; i < entries.size(); ++i) {
        // Equal versions pass as well, so the last of them wins.
        if (newest < 0 || VersionLessOrEqual(entries.at(newest).version, entries.at(i).version))
            newest = i;
    }
    return newest;
}

void DeviceHttp::GetFirmwareInfo(int index)
{
    // Indices 0 and 1 are refused just like indices that are no device.
    if (index == 0 || index == 1 || !ContainsDevice(index))
        return;
    const QString host = AppSettings::FirmwareServerHost();
    const QUrl url = QueryUrl(host, FirmwareServerPortFor(testMode), GetDeviceName(index));
    qDebug().noquote() << url.toString();
    if (host.trimmed().isEmpty() || !url.isValid()) {
        qDebug().noquote() << "Firmware list: no firmware server configured";
        return;
    }

    // Drops any earlier request first, so its late answer cannot emit beside the new one.
    Abandon();
    if (!manager_) {
        manager_ = new QNetworkAccessManager(this);
        // The maker's server is asked directly, like every other firmware
        // server request of the program.
        manager_->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(url);
    // Redirects are not followed; a redirect's body reaches Finish and is judged like any other
    // answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finish(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // Acts only for the request still current, and emits Finished so the waiting side is not
        // left hanging.
        if (received > kMaxAnswerBytes && reply == reply_) {
            qDebug().noquote() << "Firmware list: answer too long, dropped";
            Abandon();
            emit FirmwareInfoFinished();
        }
    });
    // A negative timeout is clamped to 0, so the deadline fires at the next event loop turn.
    deadline_->start(qMax(0, requestTimeoutMs));
}

void DeviceHttp::Finish(QNetworkReply* reply)
{
    // Every finished reply is freed, but a reply that is no longer current returns without
    // signals.
    reply->deleteLater();
    if (reply != reply_)
        return;
    // Cleared and the timer stopped before any signal, so a later OnDeadline sees no request.
    reply_.clear();
    deadline_->stop();

    // The status is not looked at: whatever came is judged by its content.
    const QByteArray body = reply->readAll();
    QList<T_FirmwareInfo> entries;
    if (ParseFirmwareList(body, &entries)) {
        for (const T_FirmwareInfo& info : qAsConst(entries))
            emit FirmwareInfo(info);
        const int newest = NewestIndex(entries);
        if (newest >= 0)
            emit FirmwareInfo_Highest(entries.at(newest));
    }
    emit FirmwareInfoFinished();
}

void DeviceHttp::OnDeadline()
{
    // Guards against a timeout arriving after the request was finished or dropped.
    if (!reply_)
        return;
    qDebug().noquote() << "Firmware list: no answer within" << requestTimeoutMs << "ms";
    Abandon();
    emit FirmwareInfoTimeout();
}

void DeviceHttp::Abandon()
{
    deadline_->stop();
    // Taken and cleared before aborting, so nothing reached during the abort sees the reply as
    // current.
    QNetworkReply* reply = reply_.data();
    reply_.clear();
    if (!reply)
        return;
    // Disconnected before abort, because abort emits finished, which would otherwise reach Finish.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
