#pragma once

#include "MemoryController.h"

#include <QStringList>

// A controller of an audio payload: on top of free memory, the music batch
// (each file prepared by the model's steps, checked against the free memory
// while the countdown allows, then sent as the operation OpMusic in the
// model's carrier), the media list (fetched as a file, OpMediaList, then read
// name by name) and the deletion of a stored file.
//
// Model hooks: DeleteRequest and HandleDeleteAnswer (how a deletion is asked
// for and answered); the preparation steps and batch switches are in the
// profile.
class AudioController : public MemoryController, public MediaCalls
{
    Q_OBJECT
public:
    using MemoryController::MemoryController;

    // The accepted audio files: names ending in one of these, case-sensitive.
    static bool IsAcceptedAudioName(const QString& fileName);
    // The name a prepared file is sent under: the user's file name up to its
    // last '.', then ".mp3".
    static QString Mp3UploadName(const QString& fileName);

signals:
    void MusicProcessing(int percent);
    void MediaListBar(int percent);
    void MediaListRecvFinished(QString);
    void Finished_DeleteMusicList(QString);
    void MusicProcessingError();
    void AddMusic(QString);
    void DelMusic(uint8_t);

public slots:
    void DeleteFileByIndex(uint8_t index) override;
    void StartGetList() override;
    void StartSendMusicList(QStringList files) override;
    void StartSendMusic(QString path);

private slots:
    void CheckSendMusicList(QString str);
    void GetListFromFile(QString path);

protected:
    // The frame that asks the device to delete the media file at index (the
    // row of its list), after its debug line; an empty frame sends nothing
    // (the hook has said why). Default: the profile's delete command with
    // [0x00, index].
    virtual QByteArray DeleteRequest(uint8_t index);
    // The device's answer on the delete command. Default: [status, one byte
    // not read, index], reported as it is.
    virtual void HandleDeleteAnswer(const T_kolpCmd& frame);
    // The outcome of a delete: its debug line with the index as the device
    // gave it, and for status 0 DelMusic(row), the row of the list.
    void ReportDeleteAnswer(uint8_t status, uint8_t deviceIndex, uint8_t row);

    // The failure of a file's preparation: the status text and
    // MusicProcessingError.
    void ReportMusicFailure();

    void StartAccepted(int op, Carrier carrier, bool pending) override;
    void StartRefused(int op, Carrier carrier, bool pending) override;
    void EmitProgress(int op, Carrier carrier, int percent) override;
    void TransferDone(int op, Carrier carrier, const QString& path) override;
    void ReportSenderCannotStart(int op) override;
    bool HandleOtherCommand(const T_kolpCmd& frame) override;
    void OnIdentityAccepted() override;
    void ForgetTransfers() override;

private:
    // The processing title of the file being sent.
    QString MusicTitle() const;
    // Runs the profile's preparation steps; the path of the file to send,
    // with *uploadName its name on the device, or a null string after
    // reporting the failure.
    QString PrepareMusic(const QString& path, QString* uploadName);
    void FinishBatch(const QString& lastSent);
    // The work of StartSendMusicList, StartSendMusic and StartGetList, as
    // steps of the running operation.
    void SendMusicList(const QStringList& files);
    void SendMusic(const QString& path);
    void GetList();

    QString currentMusicFile_;
    bool multiFileUpload_ = false;
    int musicIndex_ = 0;
    int musicTotal_ = 0;
    QStringList musicQueue_;
    // Set to 3 by each accepted identity; the free memory is compared only
    // while a decremented count stays above 0.
    int memoryCheckCountdown_ = 3;
};
