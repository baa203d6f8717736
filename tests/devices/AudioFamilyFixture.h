#pragma once

// What the tests of the audio payloads (the RX40 family, the models built
// like it, RX55) share: the model under test, picked by name from the test's
// own table of what it knows of each model, its controller, its simulated
// payload at the model's own address with a serial number of the model's
// code, and songs made by independent tools.
//
// A table row needs: name, simModel (kolpsim module), sn (the code the
// serial number begins with), firmwarePrefix and make (a new controller).
//
//   class TestX : public QObject, AudioFamilyFixture<ModelInfo>
//   {
//       TestX() : AudioFamilyFixture(kModels) {}
//       ...
//   };

#include "../DRC/AudioTestTools.h"
#include "AudioController.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <functional>

// The row most tests need; a test that knows more of each model has its own.
struct AudioModelInfo
{
    const char* name;
    const char* simModel; // kolpsim model module; it listens at the model's own address
    const char* sn;       // the code the simulated payload's serial number begins with
    const char* firmwarePrefix;
    std::function<AudioController*()> make;
};

template <class Info>
class AudioFamilyFixture : public SimDeviceFixture<AudioController>
{
protected:
    template <size_t N>
    explicit AudioFamilyFixture(const Info (&models)[N]) : models_(models), count_(N)
    {
    }

    QString model_;
    QString sn_;

    // Repeatable content of a size, different for each size and seed.
    static QByteArray RandomBytes(int size, quint32 seed = 1)
    {
        return TestFiles::RandomBytes(size, quint32(size) * 2654435761u + seed);
    }

    // The column of the model's name, for a table of cases.
    static void AddModelColumn() { QTest::addColumn<QString>("model"); }
    // One row per model, named "<model> <what>" (or "<model>").
    void AddModelRows(const char* what = "") const
    {
        for (size_t i = 0; i < count_; ++i)
            QTest::addRow("%s%s%s", models_[i].name, *what ? " " : "", what) << QString::fromLatin1(models_[i].name);
    }

    AudioController* controller() { return rig_->controller; }
    const Info& info() const { return InfoOf(model_); }
    const Info& InfoOf(const QString& name) const
    {
        for (size_t i = 0; i < count_; ++i)
            if (name == QLatin1String(models_[i].name))
                return models_[i];
        qFatal("unknown model %s", qPrintable(name));
        return models_[0];
    }

    // The controller of the model and its simulated payload.
    bool Start(const QString& model, const QStringList& opts = {})
    {
        model_ = model;
        sn_ = QString::fromLatin1(info().sn) + QStringLiteral("20240001");
        rig_ = std::make_unique<ControllerRig<AudioController>>(info().make());
        return StartSim(QStringLiteral("home"), QString::fromLatin1(info().simModel),
                        QStringList{QStringLiteral("sn=") + sn_} + opts);
    }

    bool ConnectDevice() { return SimDeviceFixture::ConnectDevice(sn_); }

    // Connected, with the free memory the device reports known.
    bool ConnectWithMemory(const QString& text = QStringLiteral("1.00 GB"))
    {
        return SimDeviceFixture::ConnectWithMemory(sn_, text);
    }

    bool DeviceCaughtUp() { return SimDeviceFixture::DeviceCaughtUp(sn_); }

    // Connected, the device's free-memory answer shown as text and read as
    // bytes by the window, and both forgotten when the link goes.
    bool MemoryShownThenForgotten(const QString& text, qlonglong bytes)
    {
        if (!ConnectWithMemory(text) || controller()->MemoryLeftStatus() != bytes) {
            qWarning() << "free memory read as" << controller()->MemoryLeftStatus();
            return false;
        }
        if (!sim_->control(QStringLiteral("down")) || !log().waitFor("ConnectStatus", {false, QString(), QString()}))
            return false;
        return controller()->MemoryLeftStatus() == 0;
    }

    // A file of that name in the program's temporary folder, absolute.
    static QString InPctmp(const QString& name)
    {
        return QFileInfo(PctmpPath() + QLatin1Char('/') + name).absoluteFilePath();
    }

    // What ffprobe reads of a song: "codec sample-rate".
    static QString Probe(const QString& file)
    {
        const audiotest::Probe probe = audiotest::FfProbe(file);
        return probe.codec + QLatin1Char(' ') + QString::number(probe.rate);
    }

    QString FirmwareName(const QString& version = QStringLiteral("01.02.03.04")) const
    {
        return QString::fromLatin1(info().firmwarePrefix) + version + QStringLiteral(".bin");
    }

    // A song as the technician chose it: seconds of a tone made by sox
    // (44.1 kHz stereo), in the format its name says (ffmpeg makes the MP3
    // and AAC files).
    QString ChosenSong(const QString& name, int seconds = 1)
    {
        const QString folder = Path(QStringLiteral("chosen"));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        const QString tone = Path(QStringLiteral("tone-%1.wav").arg(seconds));
        QString error;
        if (!QFile::exists(tone)
            && !audiotest::RunTool(QStringLiteral("sox"),
                                   {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth",
                                    QString::number(seconds), "sine", "440"},
                                   nullptr, &error)) {
            qWarning().noquote() << error;
            return QString();
        }
        QFile::remove(path);
        bool made = false;
        if (name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
            made = QFile::copy(tone, path);
        else if (name.endsWith(QLatin1String(".flac")))
            made = audiotest::RunTool(QStringLiteral("sox"), {tone, path}, nullptr, &error);
        else
            made = audiotest::RunTool(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-y", "-i", tone, path},
                                      nullptr, &error);
        if (!made)
            qWarning().noquote() << name << error;
        return made ? path : QString();
    }

private:
    const Info* models_;
    size_t count_;
};
