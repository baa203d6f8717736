#include "AudioProcess.h"

#include "AppSettings.h"
#include "DrcChain.h"
#include "HostUtils.h"
#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>

namespace {

std::atomic<int> g_converterTimeoutMs { AudioProcess::kDefaultConverterTimeoutMs };

const char kSameFile[] = "输入输出文件名一样！返回";

QString OutputPath(const char* fileName)
{
    return QFileInfo(QDir(PctmpPath()), QString::fromLatin1(fileName)).absoluteFilePath();
}

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// True when nothing is left under `path`, whatever had been there; a dangling
// link counts as something.
bool RemoveIfPresent(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile::remove(path);
    const QFileInfo after(path);
    return !after.exists() && !after.isSymLink();
}

// Removes what a run left under the output name and whatever stood there
// before, so no stale file is taken for a result. Refuses when the old file
// cannot be removed.
bool ClearOutput(const QString& output)
{
    if (RemoveIfPresent(output))
        return true;
    qDebug().noquote() << "cannot remove the old output" << output;
    return false;
}

bool IsNonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() > 0;
}

QString ConverterProgram()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return AudioProcess::FindFfmpeg(AppSettings::FfmpegPath(), folder);
}

// Quotes the two paths in the logged command, as a shell would need them.
QString CommandText(const QString& program, const QStringList& arguments, const QString& input,
                    const QString& output)
{
    QStringList shown { program };
    for (const QString& argument : arguments)
        shown << ((argument == input || argument == output) ? QLatin1Char('"') + argument + QLatin1Char('"')
                                                             : argument);
    return shown.join(QLatin1Char(' '));
}

// The last non-empty line of ffmpeg's error output: its reason for failing.
QString LastLine(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            return QString::fromLocal8Bit(line);
    }
    return {};
}

struct Conversion
{
    const char* outputName;
    QStringList before; // arguments ahead of the input path
    QStringList after; // arguments between the input and the output path
    const char* commandPrefix; // null: the command alone
    const char* successText;
};

QString Convert(const QString& path, const Conversion& conversion)
{
    EnsurePctmpFolder();
    const QString output = OutputPath(conversion.outputName);

    // A missing file has an empty canonical path, so a missing input is
    // refused here too unless an old output stands in the way.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(output).canonicalFilePath()) {
        qDebug() << kSameFile;
        return QString();
    }
    if (!ClearOutput(output))
        return QString();

    const QString program = ConverterProgram();
    if (program.isEmpty()) {
        qDebug() << "ffmpeg not found";
        return QString();
    }

    // ffmpeg resolves a relative path against the working directory; giving it
    // the absolute one names the same file, and a name that begins with '-' or
    // looks like "proto:..." can then be taken for nothing but a file.
    const QString input = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    const QStringList arguments = conversion.before + QStringList { QStringLiteral("-i"), input } + conversion.after
        + QStringList { output };
    const QString command = CommandText(program, arguments, input, output);
    if (conversion.commandPrefix)
        qDebug().noquote() << conversion.commandPrefix << command;
    else
        qDebug().noquote() << command;

    const ProcessResult run = RunProcess(program, arguments, AudioProcess::ConverterTimeoutMs());
    if (!run.Succeeded() || !IsNonEmptyFile(output)) {
        RemoveIfPresent(output);
        if (!run.started)
            qDebug().noquote() << "ffmpeg did not start:" << program;
        else if (!run.finished)
            qDebug() << "ffmpeg stopped after" << AudioProcess::ConverterTimeoutMs() << "ms";
        else
            qDebug().noquote() << "ffmpeg failed, exit code" << run.exitCode << LastLine(run.standardError);
        return QString();
    }
    qDebug().noquote() << QFileInfo(path).fileName() << conversion.successText << output;
    return output;
}

QString RunDynamics(const QString& path, int type, const char* successText)
{
    const QString output = OutputPath("tmp_drc.wav");
    const QString canonicalInput = QFileInfo(path).canonicalFilePath();
    if (!canonicalInput.isEmpty() && canonicalInput == QFileInfo(output).canonicalFilePath()) {
        qDebug() << kSameFile;
        return QString();
    }
    if (!ClearOutput(output))
        return QString();

    DrcControl control;
    control.type = type;
    const QByteArray input = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const bool written = DrcProcessFile(input.constData(), QFile::encodeName(output).constData(), control);
    if (!written || !IsNonEmptyFile(output)) {
        RemoveIfPresent(output);
        return QString();
    }
    qDebug().noquote() << QFileInfo(path).fileName() << successText << output;
    return output;
}

} // namespace

AudioProcess::AudioProcess(QObject* parent)
    : QObject(parent)
{
}

int AudioProcess::ConverterTimeoutMs()
{
    return g_converterTimeoutMs.load();
}

void AudioProcess::SetConverterTimeoutMs(int ms)
{
    g_converterTimeoutMs.store(ms > 0 ? ms : kDefaultConverterTimeoutMs);
}

QString AudioProcess::FindFfmpeg(const QString& setting, const QString& applicationFolder)
{
    if (!setting.isEmpty()) {
        // The setting is the user's explicit choice: when it names nothing
        // usable the conversion fails rather than quietly using another ffmpeg.
        if (!setting.contains(QLatin1Char('/')))
            return QStandardPaths::findExecutable(setting);
        const QString path = QFileInfo(setting).absoluteFilePath();
        return IsExecutableFile(path) ? path : QString();
    }
    if (!applicationFolder.isEmpty()) {
        const QString beside = QDir(applicationFolder).filePath(QStringLiteral("ffmpeg/ffmpeg"));
        if (IsExecutableFile(beside))
            return QFileInfo(beside).absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString AudioProcess::ToWAV(const QString& path)
{
    return Convert(path,
                   { "tmp.wav", { QStringLiteral("-y") },
                     { QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-acodec"),
                       QStringLiteral("pcm_s16le") },
                     "the cmd:", "转换wav完成,新路径：" });
}

QString AudioProcess::ToMP3(const QString& path)
{
    return Convert(path, { "tmp.mp3", {}, {}, nullptr, "转换mp3完成,新路径：" });
}

QString AudioProcess::ToMP3Compress(const QString& path)
{
    return Convert(path,
                   { "tmp.mp3", {},
                     { QStringLiteral("-codec:a"), QStringLiteral("libmp3lame"), QStringLiteral("-qscale:a"),
                       QStringLiteral("8"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                       QStringLiteral("16000") },
                     nullptr, "转换mp3完成,新路径：" });
}

QString AudioProcess::RX40Algo(const QString& path)
{
    return Convert(path,
                   { "tmp.mp3", {},
                     { QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000") },
                     "the cmd:", "转换完成,新路径：" });
}

QString AudioProcess::RX55Algo(const QString& path)
{
    return RunDynamics(path, 2, "RX55算法处理完成,新路径：");
}

QString AudioProcess::TZ30Algo(const QString& path)
{
    return RunDynamics(path, 3, "TZ30算法处理完成,新路径：");
}

QString AudioProcess::TZ210Algo(const QString& path)
{
    return TZ30Algo(path);
}

QString AudioProcess::TZ210VAlgo(const QString& path)
{
    return RX40Algo(path);
}

QString AudioProcess::TZ230ProAlgo(const QString& path)
{
    return RX40Algo(path);
}
