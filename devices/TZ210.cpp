#include "TZ210.h"

#include "AppSettings.h"
#include "AudioProcess.h"
#include "FileEncryption.h"
#include "HostUtils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// The maker's firmware in plain form, between the two steps of the
// preparation.
QString PreDecryptedPath()
{
    return PctmpPath() + QStringLiteral("/tmppredec.bin");
}

} // namespace

const ControllerProfile& TZ210::Profile()
{
    static const ControllerProfile profile = [] {
        ControllerProfile p = ControllerProfile::ForRx40Family(11);
        p.musicSteps = {{&AudioProcess::ToMP3Compress, 46, "ToMP3Compress错误"}};
        return p;
    }();
    return profile;
}

TZ210::TZ210(QObject* parent)
    : RX40(Profile(), parent)
{
}

QString TZ210::PrepareFirmwareContent(const QString& path)
{
    const QString plain = PreDecryptedPath();
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(plain).absoluteFilePath()) {
        ReportPreparationFailure("设备预解密失败！");
        return QString();
    }
    // The plain firmware never stays in pctmp: not from an earlier run, not
    // after this one, whatever its outcome.
    QFile::remove(plain);

    // The padding of the last block is checked, so a file that was not
    // encrypted with the secret is refused here (leaving no output) rather
    // than sent to the device as noise.
    const QByteArray secret = AppSettings::Tz210PreDecryptPassPhrase();
    const double seconds = DecryptFile(path, plain, secret.constData());
    if (seconds < 0) {
        ReportPreparationFailure("设备预解密失败！");
        return QString();
    }
    qDebug().noquote() << "预解密时间：" << seconds;

    const QString encrypted = EncryptForDevice(plain);
    if (QFile::remove(plain))
        qDebug() << "清除缓存成功";
    else
        qDebug() << "清除缓存失败";
    return encrypted;
}
