#pragma once

#include "MemoryController.h"

#include <QStringList>

class QTimer;

// A controller of an audio payload: on top of free memory, the music batch
// (each file prepared by the model's steps, checked against the free memory
// while the countdown allows, then sent as the operation OpMusic in the
// model's carrier), the media list (fetched as a file, OpMediaList, then read
// name by name) and the deletion of a stored file.
//
// A deletion waits for its answer: one at a time, for the row asked, with
// the answer's own length, for the profile's deleteAnswer time at most. Any
// other answer on the delete command is ignored (a debug line says why), so
// the page's list keeps matching the device's. A media list asked for, or
// arriving, while a delete waits forgets that delete: its row counted the
// rows the new list replaces, so its answer is ignored and its time limit
// says nothing; the new list shows what the device made of it.
//
// Model hooks: DeleteRequest and ReadDeleteAnswer (how a deletion is asked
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
    // The device's answer on the delete command, read; false when it does
    // not have the answer's length (the hook may add a debug line of its
    // own). Default: exactly [status, one byte not read, index], the index
    // being the row.
    struct DeleteAnswer
    {
        uint8_t status = 0;
        uint8_t deviceIndex = 0; // as the device gave it
        uint8_t row = 0;         // the row of the list it names
    };
    virtual bool ReadDeleteAnswer(const T_kolpCmd& frame, DeleteAnswer* answer) const;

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
    void OnLinkLost() override;
    void ForgetTransfers() override;

private:
    // The processing title of the file being sent.
    QString MusicTitle() const;
    // Runs the profile's preparation steps; the path of the file to send,
    // with *uploadName its name on the device, or a null string after
    // reporting the failure.
    QString PrepareMusic(const QString& path, QString* uploadName);
    void FinishBatch(const QString& lastSent);
    void HandleDeleteAnswer(const T_kolpCmd& frame);
    // The outcome of the awaited delete: its debug line with the index as
    // the device gave it, and for status 0 DelMusic(row).
    void ReportDeleteAnswer(const DeleteAnswer& answer);
    void DeleteAnswerTimedOut();
    void ForgetDelete();
    // A new list replaces the rows a waiting delete counted: it is
    // forgotten, with a debug line.
    void ForgetDeleteForNewList();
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
    // The delete that waits for its answer, and its time limit.
    bool deletePending_ = false;
    uint8_t deleteRow_ = 0;
    QTimer* deleteTimer_ = nullptr;
};
