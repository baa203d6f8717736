#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One entry of the firmware server's version list, as the list dialog shows
// it and the controllers download it.
struct T_FirmwareInfo
{
    QString firmwareUrl;       // the file's name on the server ("fileName" of the download)
    QString version;           // "dd.dd.dd.dd"
    QString versionName;       // carried, not shown
    QString model;             // carried
    QString updateInfo;        // release notes in Chinese
    int updateInfoNumber = 0;  // "updateInfo" when the server sends a number; carried
    QString force;             // carried, not used
    QString createTime;        // shown as the firmware time
    QString englishUpdateInfo; // release notes in English
};
Q_DECLARE_METATYPE(T_FirmwareInfo)

// Registers T_FirmwareInfo for queued connections under its own name.
void RegisterFirmwareInfoMetaType();

// Asks the firmware server which firmware versions exist for one model. It
// lives in a thread of its own (one client per list dialog) and is reached by
// queued calls; each entry and then the newest come back as signals.
//
// The query is "http://<host>:<port>/firmwareVersionInfo/query/one?model=<name>"
// on the configured firmware server host, port 4201 in test mode and 4543
// otherwise. The answer is a JSON object {"data": {"count": ..., "list": [...]}}.
class DeviceHttp : public QObject
{
    Q_OBJECT

public:
    explicit DeviceHttp(QObject* parent = nullptr);
    ~DeviceHttp() override;

    // Talk to the server's test port. Set before the client moves to its
    // thread, never later.
    bool testMode = false;

    // How long one list request may take before it is given up; a test may
    // shorten it before the client moves to its thread.
    static constexpr int kRequestTimeoutMs = 10000;
    int requestTimeoutMs = kRequestTimeoutMs;
    // Answers longer than this are not the server's list; the request is
    // dropped.
    static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

    // The list query for a model name.
    static QUrl QueryUrl(const QString& host, quint16 port, const QString& model);
    // The entries of a list answer in the server's order. False, with no
    // entries, when the answer is not a JSON object or lacks "data" or
    // "data"/"count". Entries whose version is not of the form dd.dd.dd.dd
    // are left out.
    static bool ParseFirmwareList(const QByteArray& body, QList<T_FirmwareInfo>* entries);
    // The position of the newest entry (the last of equal newest ones), -1
    // for an empty list.
    static int NewestIndex(const QList<T_FirmwareInfo>& entries);

public slots:
    // One list request for the model of device `index`; an index that is no
    // device is ignored. A request still waiting for its answer is dropped
    // and sends nothing more.
    void GetFirmwareInfo(int index);

signals:
    // One list entry, in the server's order.
    void FirmwareInfo(T_FirmwareInfo info);
    // The newest entry, after all entries of the same request; not for an
    // empty list.
    void FirmwareInfo_Highest(T_FirmwareInfo info);
    // The answer has been read (whatever it held), after its entries; or
    // the answer was too long and was dropped.
    void FirmwareInfoFinished();
    // The request got no complete answer within requestTimeoutMs.
    void FirmwareInfoTimeout();

private:
    void Finish(QNetworkReply* reply);
    void OnDeadline();
    // Drops the request in flight, if any, without a signal.
    void Abandon();

    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer* deadline_ = nullptr;
};
