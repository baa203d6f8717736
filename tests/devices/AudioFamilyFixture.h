#pragma once

// What the tests of the device-hosted HTTP audio payloads (the RX40 family
// and the models built like it) share: the model under test, picked by name
// from the test's own table of what it knows of each model, its controller,
// and its simulated payload at the model's own address with a serial number
// of the model's code.
//
// A table row needs: name, simModel (kolpsim module), sn (the code the
// serial number begins with), firmwarePrefix and make (a new controller).
//
//   class TestX : public QObject, AudioFamilyFixture<ModelInfo>
//   {
//       TestX() : AudioFamilyFixture(kModels) {}
//       ...
//   };

#include "AudioController.h"
#include "SimDeviceFixture.h"
#include "TestFiles.h"

#include <QtTest>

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

    QString FirmwareName(const QString& version = QStringLiteral("01.02.03.04")) const
    {
        return QString::fromLatin1(info().firmwarePrefix) + version + QStringLiteral(".bin");
    }

private:
    const Info* models_;
    size_t count_;
};
