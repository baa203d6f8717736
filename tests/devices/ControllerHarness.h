#pragma once

// Runs a device controller the way the main window does (its own thread,
// slots invoked by name, queued) and records what it says: every signal of
// the contract, in arrival order, delivered into the test thread, and the
// debug lines it writes.
//
//   ControllerRig<NK80> rig;
//   rig.invoke("Detacting");
//   QVERIFY(rig.log.waitFor("ConnectStatus", {true, "8QWA1", ""}));
//   ControllerRig<NetworkController> any(new DW51);  // model chosen at run time

#include "DebugCapture.h"
#include "TestTimeScale.h"
#include "AudioController.h"
#include "DeviceController.h"
#include "MemoryController.h"
#include "NetworkController.h"
#include "SerialKolpController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QVariantList>

struct Emitted
{
    QString name;
    QVariantList args;
};

class SignalLog : public QObject
{
public:
    void attach(DeviceController* c)
    {
        using D = DeviceController;
        const auto q = Qt::QueuedConnection;
        connect(c, &D::FirmwareUpgradeFinished, this, [this](QString v) { add("FirmwareUpgradeFinished", {v}); }, q);
        connect(c, &D::FirmwareUpgradeFailed, this,
                [this](QString t, QString v) { add("FirmwareUpgradeFailed", {t, v}); }, q);
        connect(c, &D::ConnectStatus, this,
                [this](bool on, QString sn, QString note) { add("ConnectStatus", {on, sn, note}); }, q);
        connect(c, &D::StartProcessing, this, [this](QString s) { add("StartProcessing", {s}); }, q);
        connect(c, &D::StopProcessing, this, [this](QString s) { add("StopProcessing", {s}); }, q);
        connect(c, &D::StateUpdatePrint, this, [this](QString s) { add("StateUpdatePrint", {s}); }, q);
        connect(c, &D::FileSendBar, this, [this](int p) { add("FileSendBar", {p}); }, q);

        connect(c, &D::FileSendFinished, this, [this](QString s) { add("FileSendFinished", {s}); }, q);
        connect(c, &D::OnlineDownloadBar, this, [this](int p) { add("OnlineDownloadBar", {p}); }, q);
        connect(c, &D::FirmwareTransmissionFinished, this, [this] { add("FirmwareTransmissionFinished", {}); }, q);
        connect(c, &D::FirmwareProcessingError, this, [this] { add("FirmwareProcessingError", {}); }, q);
        connect(c, &D::TimeoutError, this, [this](int t) { add("TimeoutError", {t}); }, q);
        connect(c, &D::PrintBar, this, [this](QString s, int ms) { add("PrintBar", {s, ms}); }, q);
        connect(c, &D::SnakeMessage, this, [this](QString s) { add("SnakeMessage", {s}); }, q);
        if (auto* n = qobject_cast<NetworkController*>(c)) {
            using N = NetworkController;
            connect(n, &N::LogRecvBar, this, [this](int p) { add("LogRecvBar", {p}); }, q);
            connect(n, &N::LogRecvFinished, this, [this](QString s) { add("LogRecvFinished", {s}); }, q);
            connect(n, &N::OnlineUploadBar, this, [this](int p) { add("OnlineUploadBar", {p}); }, q);
            connect(n, &N::OnlineUploadFinished, this, [this](QString s) { add("OnlineUploadFinished", {s}); }, q);
        }
        if (auto* s = qobject_cast<SerialKolpController*>(c)) {
            connect(s, &SerialKolpController::SerialConnectCallback, this,
                    [this](bool on) { add("SerialConnectCallback", {on}); }, q);
        }
        if (auto* m = qobject_cast<MemoryController*>(c)) {
            using M = MemoryController;
            connect(m, &M::UpdateMemory, this, [this](QString s) { add("UpdateMemory", {s}); }, q);
            connect(m, &M::StartGettingList, this, [this] { add("StartGettingList", {}); }, q);
            connect(m, &M::MemoryError, this, [this] { add("MemoryError", {}); }, q);
        }
        if (auto* a = qobject_cast<AudioController*>(c)) {
            using A = AudioController;
            connect(a, &A::MusicProcessing, this, [this](int p) { add("MusicProcessing", {p}); }, q);
            connect(a, &A::MediaListBar, this, [this](int p) { add("MediaListBar", {p}); }, q);
            connect(a, &A::MediaListRecvFinished, this, [this](QString s) { add("MediaListRecvFinished", {s}); }, q);
            connect(a, &A::Finished_DeleteMusicList, this,
                    [this](QString s) { add("Finished_DeleteMusicList", {s}); }, q);
            connect(a, &A::MusicProcessingError, this, [this] { add("MusicProcessingError", {}); }, q);
            connect(a, &A::AddMusic, this, [this](QString s) { add("AddMusic", {s}); }, q);
            connect(a, &A::DelMusic, this, [this](uint8_t i) { add("DelMusic", {int(i)}); }, q);
        }
    }

    QList<Emitted> all() const { return events_; }
    QList<Emitted> named(const QString& name) const
    {
        QList<Emitted> out;
        for (const Emitted& e : events_)
            if (e.name == name)
                out << e;
        return out;
    }
    int count(const QString& name) const { return named(name).size(); }
    // Whether a signal called name with exactly these arguments came at all,
    // taken by a wait or not.
    bool saw(const QString& name, const QVariantList& args) const
    {
        for (const Emitted& e : events_)
            if (e.name == name && e.args == args)
                return true;
        return false;
    }

    // Waits for the next signal called name (after those already taken by
    // earlier waits) whose arguments equal args when args is given; timeoutMs
    // at time scale 1.
    bool waitFor(const QString& name, const QVariantList& args = QVariantList(), int timeoutMs = 20000,
                 QVariantList* got = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            for (int i = cursor_; i < events_.size(); ++i) {
                if (events_[i].name == name && (args.isEmpty() || events_[i].args == args)) {
                    cursor_ = i + 1;
                    if (got)
                        *got = events_[i].args;
                    return true;
                }
            }
            if (timer.elapsed() > TestTime::scaled(timeoutMs))
                return false;
            QTest::qWait(20);
        }
    }

    QString dump() const
    {
        QStringList lines;
        for (const Emitted& e : events_) {
            QStringList a;
            for (const QVariant& v : e.args)
                a << v.toString();
            lines << e.name + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Records a signal; for a model's own signals, connected by the test
    // (queued, with the log as context).
    void add(const char* name, const QVariantList& args) { events_.append({QString::fromLatin1(name), args}); }

private:
    QList<Emitted> events_;
    int cursor_ = 0;
};

template <class Controller>
class ControllerRig
{
public:
    ControllerRig() : ControllerRig(new Controller(nullptr)) {}
    // A controller made by the caller, e.g. a model picked from a table
    // (ControllerRig<NetworkController> rig(new DW51)).
    explicit ControllerRig(Controller* made)
    {
        controller = made;
        controller->moveToThread(&thread);
        // Deleted in its own thread once that thread's loop has ended.
        QObject::connect(&thread, &QThread::finished, controller, &QObject::deleteLater);
        thread.start();
        log.attach(controller);
    }
    ~ControllerRig()
    {
        thread.quit();
        thread.wait();
    }

    template <typename... Args>
    void invoke(const char* slot, Args... args)
    {
        QMetaObject::invokeMethod(controller, slot, Qt::QueuedConnection, args...);
    }

    // A serial model: TrySerialConnect as the main window calls it, blocking.
    bool TrySerialConnect(const QString& port)
    {
        bool opened = false;
        QMetaObject::invokeMethod(controller, "TrySerialConnect", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(bool, opened), Q_ARG(QString, port));
        return opened;
    }

    // A serial model: polls with Detacting as the main window does until the
    // answer window has ended (SerialConnectCallback, which the log must
    // record); whether it ended with the device connected.
    bool PollUntilWindowEnds(bool* connected)
    {
        QVariantList got;
        for (int i = 0; i < 200; ++i) {
            invoke("Detacting");
            if (log.waitFor("SerialConnectCallback", {}, 300, &got)) {
                *connected = got.value(0).toBool();
                return true;
            }
        }
        return false;
    }

    Controller* controller = nullptr;
    QThread thread;
    SignalLog log;
};
