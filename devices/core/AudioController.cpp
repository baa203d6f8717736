#include "AudioController.h"

#include "HostUtils.h"
#include "Kolp.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr int kListDelayMs = 200;

} // namespace

bool AudioController::IsAcceptedAudioName(const QString& fileName)
{
    for (const char* suffix : {".mp3", ".aac", ".flac", ".wav"}) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString AudioController::Mp3UploadName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".mp3");
}

// --- music batch ----------------------------------------------------------------

void AudioController::StartSendMusicList(QStringList files)
{
    RunOperation(OpMusic, files, [this, files] { SendMusicList(files); });
}

void AudioController::SendMusicList(const QStringList& files)
{
    if (profile().musicNeedsLink && !IsLinkConnected())
        return;
    if (profile().musicClearsPctmp)
        ClearPctmpFolder();
    musicQueue_.clear();
    if (files.isEmpty())
        return;
    musicQueue_ = files;
    multiFileUpload_ = files.size() > 1;
    if (multiFileUpload_) {
        musicTotal_ = files.size();
        musicIndex_ = 0;
    }
    SendMusic(musicQueue_.takeFirst());
}

QString AudioController::MusicTitle() const
{
    return multiFileUpload_ ? DeviceController::tr("音乐传输(%1/%2)").arg(musicIndex_ + 1).arg(musicTotal_)
                            : DeviceController::tr("音乐传输");
}

void AudioController::StartSendMusic(QString path)
{
    RunOperation(OpMusic, QStringList{path}, [this, path] { SendMusic(path); });
}

void AudioController::SendMusic(const QString& path)
{
    if (profile().musicNeedsLink && !IsLinkConnected())
        return;
    const QString name = QFileInfo(path).fileName();
    emit StateUpdatePrint(QStringLiteral("Waiting"));
    emit StartProcessing(MusicTitle());
    if (!QFileInfo(path).isFile()) {
        qDebug().noquote() << "文件不存在！" << path;
        emit FileSendBar(0);
        emit StopProcessing(DeviceController::tr("音乐文件 %1 不存在！").arg(name));
        return;
    }
    currentMusicFile_ = path;
    qDebug().noquote() << "音乐文件路径:" << path << "文件名:" << name;
    if (!IsAcceptedAudioName(name)) {
        // Ends like any other file that cannot be prepared, rather than
        // leaving the processing page waiting.
        qDebug() << "不支持该音乐文件格式";
        ReportMusicFailure();
        return;
    }

    QString uploadName;
    const QString prepared = PrepareMusic(path, &uploadName);
    if (prepared.isEmpty())
        return;

    // Only the first two files after an identity are compared: the count
    // the device reported goes stale as songs arrive.
    --memoryCheckCountdown_;
    if (memoryCheckCountdown_ > 0 && !Fits(QFileInfo(prepared).size())) {
        qDebug().noquote() << "设备内存不足！" << MemoryLeftStatus();
        ReportMemoryShortage();
        return;
    }
    if (!SendFile(OpMusic, prepared, uploadName)) {
        qDebug().noquote() << DisplayName() << "Transport mode:" << EffectiveTransportMode() << "no music transfer";
        emit StopProcessing(DeviceController::tr("发送音乐失败！"));
    }
}

QString AudioController::PrepareMusic(const QString& path, QString* uploadName)
{
    emit StateUpdatePrint(DeviceController::tr("音乐文件处理中..."));
    emit MusicProcessing(0);
    if (profile().musicSteps.empty()) {
        *uploadName = QFileInfo(path).fileName();
        emit MusicProcessing(100);
        return path;
    }

    QString current = path;
    for (const MusicStep& step : profile().musicSteps) {
        const QString output = step.run(current);
        if (output.isEmpty()) {
            qDebug().noquote() << step.failureDebug;
            ReportMusicFailure();
            return QString();
        }
        current = output;
        NoteScratchFile(output);
        emit MusicProcessing(step.progressAfter);
    }

    *uploadName = Mp3UploadName(QFileInfo(path).fileName());
    const QString target = QFileInfo(current).absolutePath() + QLatin1Char('/') + *uploadName;
    NoteScratchFile(target);
    // A user file named like the converter's output already is the target.
    if (QFileInfo(target).absoluteFilePath() != QFileInfo(current).absoluteFilePath()) {
        QFile::remove(target);
        if (!QFile::rename(current, target)) {
            qDebug().noquote() << "rename error" << current << target;
            ReportMusicFailure();
            return QString();
        }
    }
    emit MusicProcessing(100);
    return target;
}

void AudioController::ReportMusicFailure()
{
    emit StateUpdatePrint(DeviceController::tr("音乐文件处理失败!"));
    emit MusicProcessingError();
}

void AudioController::ReportSenderCannotStart(int op)
{
    if (op != OpMusic) {
        MemoryController::ReportSenderCannotStart(op);
        return;
    }
    qDebug() << "[YModem]发送音乐初始化错误！";
    ReportMusicFailure();
}

void AudioController::CheckSendMusicList(QString str)
{
    emit Finished_DeleteMusicList(currentMusicFile_);
    emit PrintBar(DeviceController::tr("\"%1\" 上传成功").arg(QFileInfo(currentMusicFile_).fileName()), 2000);
    if (musicQueue_.isEmpty()) {
        if (profile().musicEndDelayMs > 0) {
            OperationContinues();
            QTimer::singleShot(profile().musicEndDelayMs, this, [this, str, id = ThisOperation()] {
                FinishBatch(str);
                EndOperation(id);
            });
        } else {
            FinishBatch(str);
        }
        return;
    }
    ++musicIndex_;
    SendMusic(musicQueue_.takeFirst());
}

void AudioController::FinishBatch(const QString& lastSent)
{
    emit FileSendFinished(lastSent);
    emit StateUpdatePrint(DeviceController::tr("发送完成！"));
}

// --- media list -----------------------------------------------------------------

void AudioController::StartGetList()
{
    // The page empties its list as it asks for a new one.
    ForgetDeleteForNewList();
    RunOperation(OpMediaList, QVariant(), [this] { GetList(); });
}

void AudioController::GetList()
{
    EnsurePctmpFolder();
    // A mode that moves no file leaves the page's list as it is.
    Carrier carrier;
    if (!CurrentCarrier(&carrier)) {
        qDebug().noquote() << DisplayName() << "Transport mode:" << EffectiveTransportMode() << "no list transfer";
        return;
    }
    emit StartGettingList();
    FetchFile(OpMediaList, PctmpPath());
}

void AudioController::GetListFromFile(QString path)
{
    qDebug() << "目录接收完毕，此时应该显示";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        // The name goes on as the device wrote it, separators and
        // bidirectional controls included: the list shows them written out
        // (FileNames::Shown), and the row stays the device's own song.
        emit AddMusic(QString::fromUtf8(line));
    }
    file.close();
    file.remove();
}

// --- deletion -------------------------------------------------------------------

QByteArray AudioController::DeleteRequest(uint8_t index)
{
    qDebug() << "删除下标歌曲：" << index;
    return BuildKolpFrame8(0x00, index, profile().deleteCommand);
}

void AudioController::DeleteFileByIndex(uint8_t index)
{
    // A second row chosen before the first delete is answered was counted
    // in the list as it was: once the first song is gone it would name
    // another one.
    if (deletePending_) {
        qDebug() << "delete of row" << index << "refused: row" << deleteRow_ << "still waits for its answer";
        emit SnakeMessage(DeviceController::tr("上一首歌曲的删除还在等待负载应答，请稍后再删除"));
        return;
    }
    const QByteArray frame = DeleteRequest(index);
    if (frame.isEmpty())
        return;
    if (!deleteTimer_) {
        deleteTimer_ = new QTimer(this);
        deleteTimer_->setSingleShot(true);
        deleteTimer_->setTimerType(Qt::PreciseTimer);
        connect(deleteTimer_, &QTimer::timeout, this, &AudioController::DeleteAnswerTimedOut);
    }
    deletePending_ = true;
    deleteRow_ = index;
    deleteTimer_->start(replyTimeouts().deleteAnswer);
    Write(frame);
}

bool AudioController::ReadDeleteAnswer(const T_kolpCmd& frame, DeleteAnswer* answer) const
{
    if (frame.len != 3)
        return false;
    answer->status = frame.data[0];
    answer->deviceIndex = frame.data[2];
    answer->row = frame.data[2];
    return true;
}

void AudioController::HandleDeleteAnswer(const T_kolpCmd& frame)
{
    DeleteAnswer answer;
    if (!ReadDeleteAnswer(frame, &answer)) {
        qDebug() << "delete answer ignored: length" << frame.len;
        return;
    }
    if (!deletePending_) {
        qDebug() << "delete answer ignored: no delete waits for it; status" << answer.status << "index"
                 << answer.deviceIndex;
        return;
    }
    if (answer.row != deleteRow_) {
        qDebug() << "delete answer ignored: row" << answer.row << "where row" << deleteRow_ << "was asked; status"
                 << answer.status;
        return;
    }
    ForgetDelete();
    ReportDeleteAnswer(answer);
}

void AudioController::ReportDeleteAnswer(const DeleteAnswer& answer)
{
    if (answer.status == 0) {
        qDebug() << "删除文件成功！index:" << answer.deviceIndex;
        emit DelMusic(answer.row);
    } else if (answer.status == 1) {
        qDebug() << "删除文件失败！index:" << answer.deviceIndex;
    } else if (answer.status == 3) {
        qDebug() << "删除文件忙！index:" << answer.deviceIndex;
    }
}

void AudioController::DeleteAnswerTimedOut()
{
    if (!deletePending_)
        return;
    qDebug() << "delete of row" << deleteRow_ << "not answered";
    ForgetDelete();
    // The device may have deleted the song all the same.
    emit SnakeMessage(DeviceController::tr("负载没有应答删除请求，请刷新媒体列表查看结果"));
}

void AudioController::ForgetDelete()
{
    deletePending_ = false;
    if (deleteTimer_)
        deleteTimer_->stop();
}

void AudioController::ForgetDeleteForNewList()
{
    // The row counted the list the page showed when the delete was asked;
    // the new list may already lack that song, and the same row would then
    // name the next one. What the device made of the delete shows in the new
    // list, so neither the answer nor its time limit says anything more.
    if (!deletePending_)
        return;
    qDebug() << "delete of row" << deleteRow_ << "forgotten: the media list is fetched anew";
    ForgetDelete();
}

bool AudioController::HandleOtherCommand(const T_kolpCmd& frame)
{
    if (frame.cmd != profile().deleteCommand)
        return MemoryController::HandleOtherCommand(frame);
    HandleDeleteAnswer(frame);
    return true;
}

// --- what the music and list operations show ---------------------------------------

void AudioController::ForgetTransfers()
{
    // The rest of a batch the lost device was taking is not sent later.
    musicQueue_.clear();
    MemoryController::ForgetTransfers();
}

void AudioController::OnLinkLost()
{
    // What the lost device made of a delete shows in its list next time.
    ForgetDelete();
    MemoryController::OnLinkLost();
}

void AudioController::OnIdentityAccepted()
{
    memoryCheckCountdown_ = 3;
    MemoryController::OnIdentityAccepted();
}

void AudioController::StartAccepted(int op, Carrier carrier, bool pending)
{
    if (op == OpMusic) {
        // Over YModem the title stands since the file was started.
        if (carrier == Carrier::DeviceHttp && pending) {
            emit StateUpdatePrint(QStringLiteral("Waiting"));
            emit StartProcessing(MusicTitle());
        }
    } else if (op == OpMediaList) {
        if (carrier == Carrier::YModem)
            qDebug().noquote() << profile().ymodemListAcceptedDebug;
    } else {
        MemoryController::StartAccepted(op, carrier, pending);
    }
}

void AudioController::StartRefused(int op, Carrier carrier, bool pending)
{
    if (op == OpMusic) {
        if (pending) {
            emit StopProcessing(DeviceController::tr("传输音频失败:设备拒绝"));
            emit SnakeMessage(DeviceController::tr("传输音频失败:设备拒绝"));
        }
    } else if (op == OpMediaList) {
        if (carrier == Carrier::YModem) {
            qDebug().noquote() << profile().ymodemListRefusedDebug;
            emit SnakeMessage(DeviceController::tr(profile().ymodemListRefused));
        } else {
            emit SnakeMessage(DeviceController::tr("获取媒体目录失败：负载拒绝"));
        }
    } else {
        MemoryController::StartRefused(op, carrier, pending);
    }
}

void AudioController::EmitProgress(int op, Carrier carrier, int percent)
{
    if (op == OpMediaList)
        emit MediaListBar(percent);
    else
        MemoryController::EmitProgress(op, carrier, percent);
}

void AudioController::TransferDone(int op, Carrier carrier, const QString& path)
{
    if (op == OpMusic) {
        CheckSendMusicList(path);
    } else if (op == OpMediaList) {
        // A delete asked while the list was on its way counted the old rows.
        ForgetDeleteForNewList();
        // The announcement comes first, then the names.
        OperationContinues();
        QTimer::singleShot(kListDelayMs, this, [this, path, id = ThisOperation()] {
            QMetaObject::invokeMethod(this, [this, path] { GetListFromFile(path); }, Qt::QueuedConnection);
            emit MediaListRecvFinished(path);
            EndOperation(id);
        });
    } else {
        MemoryController::TransferDone(op, carrier, path);
    }
}
