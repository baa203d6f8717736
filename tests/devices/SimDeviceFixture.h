#pragma once

// What the tests of a controller against its simulated payload share: a
// working folder (also the working directory, where config.ini lives), a
// folder of the device's own for each test row, the simulator process
// (tests/sim/kolpsim) and the rig running the controller.
//
//   class TestX : public QObject, SimDeviceFixture<NK80>
//   {
//       void initTestCase() { QVERIFY(SetUpSuite()); }
//       void init() { QVERIFY(SetUpTest()); rig_ = ...; }
//       void cleanup() { TearDownTest(); }
//   };

#include "AppSettings.h"
#include "ControllerHarness.h"
#include "HostUtils.h"
#include "HttpPeers.h"
#include "Openssl.h"
#include "SimProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cstddef>
#include <memory>

// The row of a test's model table whose name is name. A test that asks for a
// model its table lacks is itself wrong, and stops.
template <typename Row, std::size_t N>
const Row& ModelRow(const Row (&table)[N], const QString& name)
{
    for (const Row& row : table)
        if (name == QLatin1String(row.name))
            return row;
    qFatal("unknown model %s", qPrintable(name));
    return table[0];
}

// Marks every translated text with its context, so a test sees which texts
// are translated, and in which context.
class ContextMarkingTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QString::fromLatin1(context) + QLatin1Char(':') + QString::fromUtf8(source);
    }
    bool isEmpty() const override { return false; }
};

template <class C>
class SimDeviceFixture
{
protected:
    QTemporaryDir work_;
    QString simFolder_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<ControllerRig<C>> rig_;

    QString Path(const QString& name) const { return work_.filePath(name); }
    SignalLog& log() { return rig_->log; }

    // The simulated payload of the given kolpsim model, listening at endpoint;
    // greetHex: bytes it sends first on every connection.
    bool StartSim(const QString& endpoint, const QString& model, const QStringList& opts,
                  const QString& greetHex = QString())
    {
        return StartSimOn({QStringLiteral("--tcp"), endpoint}, model, opts, greetHex);
    }

    // The same on the carrier that where names ("--tcp" ENDPOINT, "--pty" PATH).
    bool StartSimOn(const QStringList& where, const QString& model, const QStringList& opts,
                    const QString& greetHex = QString())
    {
        sim_ = std::make_unique<SimProcess>();
        QStringList args = where + QStringList{"--model", model, "--folder", simFolder_};
        if (!greetHex.isEmpty())
            args << "--greet" << greetHex;
        for (const QString& o : opts)
            args << "--opt" << o;
        if (!sim_->start(args)) {
            qWarning() << sim_->error();
            return false;
        }
        return true;
    }

    // What openssl enc -d makes of a file, with the program's pass phrase and
    // salt (in openssl's environment, never on its command line); a marker
    // text when openssl is missing or fails.
    QByteArray OpensslDecrypt(const QString& in)
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        const QString out = in + QStringLiteral(".plain");
        if (openssl.isEmpty()
            || !Openssl::Decrypt(openssl, in, out, AppSettings::EncryptionPassPhrase(), AppSettings::EncryptionSalt(),
                                 30000))
            return QByteArray("<openssl failed>");
        return TestFiles::ReadFile(out);
    }

    // The words of the simulator's next event line beginning with prefix.
    QStringList Sim(const QString& prefix) { return sim_->waitFor(prefix); }

    // Whether the simulator reported a line beginning with prefix among the
    // lines not taken yet.
    bool SimSaw(const QString& prefix)
    {
        for (const QString& line : sim_->pending())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

    // The device has answered everything sent before, and the controller has
    // run every call queued before: a fresh identity request has come back.
    bool DeviceCaughtUp(const QString& sn)
    {
        rig_->invoke("Detacting");
        return log().waitFor("ConnectStatus", {true, sn, QString()});
    }

    // Connected, with the free memory the device reports known (models with
    // the memory interface).
    bool ConnectWithMemory(const QString& sn, const QString& text)
    {
        if (!ConnectDevice(sn))
            return false;
        rig_->invoke("GetMemoryLeft");
        return log().waitFor("UpdateMemory", {text});
    }

    // Every device-hosted HTTP reply time-out at ms, so that a test waits
    // briefly for one.
    void ShortenHttpTimeouts(int ms)
    {
        ReplyTimeouts t = rig_->controller->replyTimeouts();
        t.firmwareHttp = t.logHttp = t.musicHttp = t.mediaListHttp = ms;
        rig_->controller->setReplyTimeouts(t);
    }

    // Waits for the next signal written "Name" or "Name=argument" (a number
    // for the bars and TimeoutError, a text otherwise); names what is missing.
    bool Expect(const QString& spec, int timeoutMs = 20000)
    {
        static const QStringList numeric = {"TimeoutError", "FileSendBar", "LogRecvBar", "OnlineUploadBar",
                                            "OnlineDownloadBar"};
        const int eq = spec.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? spec : spec.left(eq);
        QVariantList args;
        if (eq >= 0)
            args << (numeric.contains(name) ? QVariant(spec.mid(eq + 1).toInt()) : QVariant(spec.mid(eq + 1)));
        if (log().waitFor(name, args, timeoutMs))
            return true;
        qWarning().noquote() << "missing" << spec;
        return false;
    }

    // Every slot invoked so far has run, and what it emitted has arrived.
    void Sync()
    {
        Upgrading();
        QCoreApplication::processEvents();
    }

    // Polls as the main window does until the device is accepted.
    bool ConnectDevice(const QString& sn)
    {
        for (int i = 0; i < 100; ++i) {
            rig_->invoke("Detacting");
            if (log().waitFor("ConnectStatus", {true, sn, QString()}, 300))
                return true;
        }
        return false;
    }

    // Every reply time-out, in both carriers, at ms.
    void SetAllReplyTimeouts(int ms)
    {
        ReplyTimeouts t;
        t.firmwareYModem = t.firmwareHttp = t.logYModem = t.logHttp = ms;
        t.SetMusic(ms);
        t.SetMediaList(ms);
        rig_->controller->setReplyTimeouts(t);
    }

    // Waits for the next StartProcessing, whatever its title, and whether it
    // is title: a wrong title fails here at once rather than being passed
    // over for a later one. Says which one came.
    bool NextTitle(const QString& title, int timeoutMs = 20000)
    {
        QVariantList got;
        if (!log().waitFor("StartProcessing", {}, timeoutMs, &got)) {
            qWarning().noquote() << "missing StartProcessing" << title;
            return false;
        }
        if (got.value(0).toString() == title)
            return true;
        qWarning().noquote() << "StartProcessing" << got.value(0).toString() << "where" << title << "was due";
        return false;
    }

    // Waits for each signal in turn: "Name", or "Name=text" for a signal
    // with that one argument. Says which one did not come.
    bool WaitForAll(const QStringList& expected)
    {
        for (const QString& spec : expected) {
            const int eq = spec.indexOf(QLatin1Char('='));
            if (!(eq < 0 ? log().waitFor(spec) : log().waitFor(spec.left(eq), {spec.mid(eq + 1)}))) {
                qWarning().noquote() << "missing" << spec;
                return false;
            }
        }
        return true;
    }

    // Starts an operation named as the simulator names it: "firmware" (a
    // chosen file of that name), "log" (into a fresh folder), "music" (a
    // batch of that one song), anything else the media list.
    void StartOperation(const QString& operation, const QString& firmwareName, const QString& song)
    {
        if (operation == QLatin1String("firmware")) {
            const QString firmware = WriteChosenFile(firmwareName, TestFiles::RandomBytes(2000, 2000));
            rig_->invoke("StartSendFirmware", Q_ARG(QString, firmware));
        } else if (operation == QLatin1String("log")) {
            rig_->invoke("StartGetLog", Q_ARG(QString, NewFolder(QStringLiteral("logs"))));
        } else if (operation == QLatin1String("music")) {
            rig_->invoke("StartSendMusicList", Q_ARG(QStringList, QStringList{song}));
        } else {
            rig_->invoke("StartGetList");
        }
    }

    // The log service played by service on loopback, from the working folder,
    // and the program's setting pointed at it.
    bool StartLogService(HttpSim& service)
    {
        if (!service.start(Path(QString())))
            return false;
        AppSettings::SetValue(QStringLiteral("log_service_url"), service.url(QString()).toString());
        return true;
    }

    // A file as the technician chose it, in a folder of the test's own.
    QString WriteChosenFile(const QString& name, const QByteArray& content)
    {
        return WriteIn(Path(QStringLiteral("chosen")), name, content);
    }

    // The archive on the device's side, under the name the device gives it.
    QString WriteDeviceLog(const QString& name, const QByteArray& content)
    {
        return WriteIn(simFolder_ + QStringLiteral("-served"), name, content);
    }

    // An empty folder of that name in the working folder; empty when it
    // cannot be made.
    QString NewFolder(const QString& name)
    {
        const QString folder = Path(name);
        QDir(folder).removeRecursively();
        return QDir().mkpath(folder) ? folder : QString();
    }

    // The firmware server's folder, holding a file of that name; empty when
    // the file cannot be written.
    QString WriteServedFirmware(const QString& name, const QByteArray& content)
    {
        const QString root = Path(QStringLiteral("server"));
        return WriteIn(root, name, content).isEmpty() ? QString() : root;
    }

    // Asks for an online upgrade to version of the server's file remoteName
    // and waits, through the download's progress, until the file has been
    // handed to the device.
    bool OnlineUpgradeHandedOver(const QString& version, const QString& remoteName)
    {
        rig_->invoke("OnlineUpdate", Q_ARG(QString, version), Q_ARG(QString, remoteName));
        return log().waitFor("StartProcessing", {QStringLiteral("联网下载中...")})
            && log().waitFor("StateUpdatePrint", {QStringLiteral("固件在线下载中...")})
            && log().waitFor("OnlineDownloadBar", {100})
            && log().waitFor("FirmwareTransmissionFinished", {}, 60000);
    }

    // Asks for the general information after an upgrade to target and waits
    // for the verdict: installed, or failed with the version the device came
    // back with (comesBackWith not empty).
    bool Verdict(const QString& target, const QString& comesBackWith)
    {
        rig_->invoke("GetGeneral");
        if (comesBackWith.isEmpty())
            return log().waitFor("FirmwareUpgradeFinished", {target});
        return log().waitFor("FirmwareUpgradeFailed", {target, comesBackWith});
    }

    // Has the device report this transport mode when asked, asks, and waits
    // until the controller has logged the mode it took.
    bool UseMode(int mode)
    {
        if (!sim_->control(QStringLiteral("opt transport=%1").arg(mode)))
            return false;
        DebugCapture::instance().clear();
        rig_->invoke("GetTransportMode");
        return DebugCapture::instance().waitFor(
            QStringLiteral("%1 Transport mode: %2").arg(rig_->controller->DisplayName()).arg(mode));
    }

    // The upgrading flag, asked as the main window asks it: blocking, so
    // every slot invoked before has run by the time it answers.
    bool Upgrading()
    {
        bool upgrading = false;
        QMetaObject::invokeMethod(rig_->controller, "UpgradingStatus", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(bool, upgrading));
        return upgrading;
    }

    // Polls as the main window does until the debug line of a refused
    // identity shows; whether it did.
    bool WaitForRefusal(const QString& line)
    {
        for (int i = 0; i < 300 && !DebugCapture::instance().contains(line); ++i) {
            rig_->invoke("Detacting");
            QTest::qWait(100);
        }
        return DebugCapture::instance().contains(line);
    }

    // Once for the suite: the working folder becomes the working directory,
    // the program's temporary folder lives inside it, debug lines are caught.
    bool SetUpSuite()
    {
        if (!work_.isValid() || !QDir::setCurrent(work_.path()))
            return false;
        if (!HasLocalAddressWithPrefix(QStringLiteral("169.254"))) {
            qWarning("run inside tests/sim/netns-run.sh");
            return false;
        }
        SetPctmpPath(Path(QStringLiteral("pctmp")));
        DebugCapture::instance().install();
        return true;
    }

    // Before each test row: a fresh device folder, an empty temporary folder,
    // the firmware server's host pointed at loopback (a test that needs the
    // server starts it itself).
    bool SetUpTest()
    {
        simFolder_ = Path(QStringLiteral("device-%1").arg(QString::fromLatin1(QTest::currentTestFunction())));
        if (QTest::currentDataTag())
            simFolder_ += QLatin1Char('-') + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
        QDir(simFolder_).removeRecursively();
        if (!QDir().mkpath(simFolder_))
            return false;
        QDir(PctmpPath()).removeRecursively();
        AppSettings::SetValue(QStringLiteral("firmware_server_host"), QStringLiteral("127.0.0.1"));
        DebugCapture::instance().clear();
        return true;
    }

    void TearDownTest()
    {
        if (QTest::currentTestFailed() && rig_)
            qWarning().noquote() << "signals:\n" << rig_->log.dump();
        rig_.reset();
        sim_.reset();
    }

private:
    static QString WriteIn(const QString& dir, const QString& name, const QByteArray& content)
    {
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        return TestFiles::WriteFile(path, content) ? path : QString();
    }
};
