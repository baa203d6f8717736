#pragma once
// Helpers of the audio tests: running sox, soxi, ffmpeg and ffprobe as independent
// makers and readers of audio files, catching what the code under test writes to
// standard output, and building small WAV files byte by byte.

#include "TestFiles.h"
#include "TestTimeScale.h"
#include "WavFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QtEndian>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace audiotest {

using TestFiles::ReadFile;
using TestFiles::WriteFile;

// Runs a tool by path with an argument list, stdin closed, within a bounded
// time; true only for a normal exit with status 0. stdout goes to *out, and
// stderr to *errorOut.
inline bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                    QString* error = nullptr, QByteArray* errorOut = nullptr)
{
    const QString path = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        if (error)
            *error = program + " not found";
        return false;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(path, args);
    if (!p.waitForStarted(TestTime::scaled(10000))) {
        if (error)
            *error = program + " did not start";
        return false;
    }
    if (!p.waitForFinished(TestTime::scaled(120000))) {
        p.kill();
        p.waitForFinished(TestTime::scaled(5000));
        if (error)
            *error = program + " timed out";
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    const QByteArray errorText = p.readAllStandardError();
    if (errorOut)
        *errorOut = errorText;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + " failed: " + QString::fromLocal8Bit(errorText);
        return false;
    }
    return true;
}

struct Probe
{
    QString codec;
    int rate = 0;
    int channels = 0;
};

// What ffprobe says of the first audio stream.
inline Probe FfProbe(const QString& file)
{
    QByteArray out;
    Probe probe;
    if (!RunTool(QStringLiteral("ffprobe"),
                 { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,sample_rate,channels"),
                   QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file },
                 &out))
        return probe;
    for (const QByteArray& line : out.split('\n')) {
        const int eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "codec_name")
            probe.codec = QString::fromLatin1(value);
        else if (key == "sample_rate")
            probe.rate = value.toInt();
        else if (key == "channels")
            probe.channels = value.toInt();
    }
    return probe;
}

// "Min level" and "Max level" of sox's stats effect (which writes to
// stderr) on a file, after optional effects.
struct Levels
{
    bool ok = false;
    double min = 0;
    double max = 0;
    double peak() const { return std::max(std::fabs(min), std::fabs(max)); }
};

inline Levels SoxLevels(const QString& file, const QStringList& effects = {})
{
    Levels levels;
    QByteArray text;
    if (!RunTool(QStringLiteral("sox"), QStringList { file, QStringLiteral("-n") } + effects + QStringList { QStringLiteral("stats") },
                 nullptr, nullptr, &text))
        return levels;
    const QRegularExpression minRe(QStringLiteral("^Min level\\s+(\\S+)"), QRegularExpression::MultilineOption);
    const QRegularExpression maxRe(QStringLiteral("^Max level\\s+(\\S+)"), QRegularExpression::MultilineOption);
    const auto minMatch = minRe.match(QString::fromLatin1(text));
    const auto maxMatch = maxRe.match(QString::fromLatin1(text));
    if (!minMatch.hasMatch() || !maxMatch.hasMatch())
        return levels;
    levels.min = minMatch.captured(1).toDouble(&levels.ok);
    bool ok = false;
    levels.max = maxMatch.captured(1).toDouble(&ok);
    levels.ok = levels.ok && ok;
    return levels;
}

// The largest output sample each parameter set may give:
// gain(limitDb) × 32768, truncated.
inline int PeakBound(int type)
{
    switch (type) {
    case 1:
        return 6538; // −14.0 dBFS
    case 2:
        return 9025; // −11.2 dBFS
    default:
        return 17396; // −5.5 dBFS
    }
}

// Loud material, 1.5 s: a low hum, a tone and pink noise near full scale.
inline bool MakeLoudWav(const QString& path, int rate, int channels, QString* error = nullptr)
{
    return RunTool(QStringLiteral("sox"),
                   { QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                     QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"), path,
                     QStringLiteral("synth"), QStringLiteral("1.5"), QStringLiteral("sine"), QStringLiteral("80"),
                     QStringLiteral("synth"), QStringLiteral("1.5"), QStringLiteral("sine"), QStringLiteral("mix"),
                     QStringLiteral("1000"), QStringLiteral("synth"), QStringLiteral("1.5"), QStringLiteral("pinknoise"),
                     QStringLiteral("mix"), QStringLiteral("gain"), QStringLiteral("-n"), QStringLiteral("-0.1") },
                   nullptr, error);
}

// The WAV in `file` read through the code under test, from memory.
inline std::unique_ptr<WavAudio> ReadWavBytes(QByteArray file)
{
    std::FILE* stream = fmemopen(file.data(), std::size_t(file.size()), "rb");
    if (!stream)
        return nullptr;
    std::unique_ptr<WavAudio> wav = WavReadStream(stream);
    std::fclose(stream);
    return wav;
}

// Little-endian float samples of a raw file that sox wrote with -e floating-point -b 32.
inline std::vector<float> FloatsOf(const QByteArray& raw)
{
    std::vector<float> out(std::size_t(raw.size()) / 4);
    std::memcpy(out.data(), raw.constData(), out.size() * 4);
    return out;
}

inline std::vector<std::int16_t> Int16sOf(const QByteArray& raw)
{
    std::vector<std::int16_t> out(std::size_t(raw.size()) / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
    return out;
}

// Offset of the data chunk's payload, found by walking the chunks as a
// player does; -1 when there is none.
inline int DataPayloadOffset(const QByteArray& file, quint32* size = nullptr)
{
    int pos = 12;
    while (pos + 8 <= file.size()) {
        const quint32 length = qFromLittleEndian<quint32>(file.constData() + pos + 4);
        if (file.mid(pos, 4) == "data") {
            if (size)
                *size = length;
            return pos + 8;
        }
        pos += 8 + int(length) + int(length & 1);
    }
    return -1;
}

// Appends v as `width` little-endian bytes.
inline void AppendLe(QByteArray& out, quint32 v, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A canonical 44-byte header followed by `data`; fields can be overridden.
struct WavBytes
{
    quint32 riffSize = 0; // 0: computed
    quint16 format = 1;
    quint16 channels = 1;
    quint32 rate = 16000;
    quint16 bits = 16;
    qint64 dataSize = -1; // -1: the data's own length
    QByteArray data;

    QByteArray Build() const
    {
        QByteArray h("RIFF");
        AppendLe(h, riffSize ? riffSize : quint32(36 + data.size()), 4);
        h.append("WAVEfmt ");
        AppendLe(h, 16, 4);
        AppendLe(h, format, 2);
        AppendLe(h, channels, 2);
        AppendLe(h, rate, 4);
        AppendLe(h, rate * channels * (bits / 8), 4);
        AppendLe(h, quint32(channels * (bits / 8)), 2);
        AppendLe(h, bits, 2);
        h.append("data");
        AppendLe(h, dataSize < 0 ? quint32(data.size()) : quint32(dataSize), 4);
        return h + data;
    }
};

inline QByteArray Int16Bytes(const std::vector<std::int16_t>& v)
{
    QByteArray out;
    for (std::int16_t x : v)
        AppendLe(out, quint16(x), 2);
    return out;
}

// Redirects the process's standard output into a temporary file for as long
// as it lives; Text() gives what was written meanwhile.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file.open();
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { Restore(); }

    QByteArray Text()
    {
        Restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// Reads a file through the code under test, catching its messages.
inline std::unique_ptr<WavAudio> ReadCapturing(const QString& path, QByteArray* messages)
{
    StdoutCapture capture;
    std::unique_ptr<WavAudio> wav = WavRead(QFile::encodeName(path).constData());
    const QByteArray text = capture.Text();
    if (messages)
        *messages = text;
    return wav;
}

} // namespace audiotest
