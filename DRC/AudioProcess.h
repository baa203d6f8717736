#pragma once

#include <QObject>
#include <QString>

// Turns a user's audio file into the file an audio payload plays. Every entry
// point takes the path of an input file, does one step, and returns the
// absolute path of its output in the temporary folder (pctmp), or a null
// string when it produced nothing. They are plain static calls that block the
// calling thread until the step has finished; no instance is needed. They
// write fixed file names, so two runs must not overlap.
//
//   ToWAV          ffmpeg: 16000 Hz, 16-bit PCM WAV            -> tmp.wav
//   ToMP3          ffmpeg: MP3 at ffmpeg's defaults             -> tmp.mp3
//   ToMP3Compress  ffmpeg: MP3, LAME VBR quality 8, mono 16 kHz -> tmp.mp3
//   RX40Algo       ffmpeg: MP3, mono 16 kHz                     -> tmp.mp3
//   RX55Algo       dynamics pass, parameter set 2 (WAV in)      -> tmp_drc.wav
//   TZ30Algo       dynamics pass, parameter set 3 (WAV in)      -> tmp_drc.wav
//   TZ210Algo = TZ30Algo;  TZ210VAlgo = TZ230ProAlgo = RX40Algo
//
// ffmpeg is the one named by the "ffmpeg_path" setting, else ffmpeg/ffmpeg
// beside the executable, else ffmpeg on PATH. A step succeeds only when
// ffmpeg exits with status 0 within the time limit and leaves a non-empty
// output; otherwise whatever it wrote is removed. An input that already is
// the step's output file is refused and left alone.
class AudioProcess : public QObject
{
    Q_OBJECT

public:
    explicit AudioProcess(QObject* parent = nullptr);

    // How long one ffmpeg run may take before it is killed and the step fails.
    static constexpr int kDefaultConverterTimeoutMs = 10 * 60 * 1000;
    static int ConverterTimeoutMs();
    // Tests shorten the limit; a value of 0 or less restores the default.
    static void SetConverterTimeoutMs(int ms);

    // The converter for this run: the setting's value (a path, or a bare name
    // looked up on PATH) when it is set, else <applicationFolder>/ffmpeg/ffmpeg,
    // else ffmpeg on PATH; empty when that choice names no executable file.
    static QString FindFfmpeg(const QString& setting, const QString& applicationFolder);

public slots:
    static QString ToWAV(const QString& path);
    static QString ToMP3(const QString& path);
    static QString ToMP3Compress(const QString& path);
    static QString RX55Algo(const QString& path);
    static QString TZ30Algo(const QString& path);
    static QString RX40Algo(const QString& path);
    static QString TZ210Algo(const QString& path);
    static QString TZ210VAlgo(const QString& path);
    static QString TZ230ProAlgo(const QString& path);
};
