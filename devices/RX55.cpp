/*
 * Builds the RX55 profile once from the KOLP YModem defaults and overrides deletion, which numbers
 * rows from 1 in one byte: the request adds 1 to the row and the answer takes it away again.
 */
#include "RX55.h"

#include "AudioProcess.h"
#include "Kolp.h"

#include <QDebug>

namespace {

constexpr uint8_t kDelete = 0x23;

ControllerProfile MakeProfile()
{
    ControllerProfile p = ControllerProfile::ForKolpYModemModel(2);
    p.timeouts.SetMusic(3000);
    p.timeouts.SetMediaList(3000);
    p.yModemStarts[OpMusic] = {0xF1, 0x00};
    p.yModemStarts[OpMediaList] = {0xF3, 0x02};
    p.encryptFailedDebug = "固件加密失败！";
    p.moveFailedSnack = false;
    p.firmwareMemoryCheck = true;
    p.ConvertMusicWith(&AudioProcess::RX55Algo);
    p.deleteCommand = kDelete;
    return p;
}

} // namespace

const ControllerProfile& RX55::Profile()
{
    static const ControllerProfile profile = MakeProfile();
    return profile;
}

RX55::RX55(QObject* parent)
    : AudioController(Profile(), parent)
{
}

QByteArray RX55::DeleteRequest(uint8_t index)
{
    // The device numbers its songs from 1 in one byte: the 256th row would
    // go out as 0, which names no song, so it is not asked for at all.
    if (index == 0xFF) {
        qDebug() << "删除下标超出范围：" << index;
        emit SnakeMessage(DeviceController::tr("第%1首无法删除：超出设备可删除的范围！").arg(int(index) + 1));
        return QByteArray();
    }
    const uint8_t number = uint8_t(index + 1);
    qDebug() << "删除下标歌曲：" << number;
    return BuildKolpFrame7(number, kDelete);
}

bool RX55::ReadDeleteAnswer(const T_kolpCmd& frame, DeleteAnswer* answer) const
{
    // Only the exact two-byte form is read; any other length returns false, and the base logs and
    // drops the frame.
    if (frame.len != 2) {
        qDebug() << "返回数据长度错误！" << frame.len;
        return false;
    }
    answer->status = frame.data[0];
    answer->deviceIndex = frame.data[1];
    // Undoes the request's numbering so the base can compare it with the row it asked for: an
    // answer naming song 5 matches row 4, while a number 0 wraps to row 255, which no request
    // carries, so that answer is ignored.
    answer->row = uint8_t(frame.data[1] - 1);
    return true;
}
