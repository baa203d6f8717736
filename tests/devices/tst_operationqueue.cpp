// Operations in turn on the controller core alone, without a device: the
// test's steps stand for the operations' work and end them when the test
// says. A repeat of a request joins the one under way, another request of
// the same kind replaces it with the replaced one's text, and an end that
// comes late for an operation no longer running ends nothing else.

#include "DeviceController.h"
#include "NK80.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The core with nothing below it: each operation's first step records its
// name and id and goes on until the test ends it.
class QueueModel : public DeviceController
{
public:
    QueueModel() : DeviceController(NK80::Profile(), nullptr) { RunOperationsInTurn(); }

    bool AcceptsFirmwareName(const QString&) const override { return true; }

    void Ask(int kind, const QVariant& request, const QString& name)
    {
        RunOperation(kind, request, [this, name] {
            started << name;
            ids[name] = ThisOperation();
            OperationContinues();
        });
    }
    void End(const QString& name) { EndOperation(ids.value(name)); }

    QStringList started;
    QMap<QString, quint64> ids;

protected:
    bool IsLinkConnected() const override { return true; }
    void RequestIdentity() override {}
    void RequestGeneral() override {}
    void StartFirmwareTransfer(const QString&, const QString&) override {}
};

QStringList Texts(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& args : spy)
        texts << args.value(0).toString();
    return texts;
}

} // namespace

class TestOperationQueue : public QObject
{
    Q_OBJECT

private slots:
    // Firmware A runs; A again joins it; B replaces it and says so once;
    // a log waits. A's end, coming late, must not end B: the log starts
    // only when B ends.
    void lateEndOfAReplacedOperation()
    {
        QueueModel m;
        QSignalSpy stops(&m, &DeviceController::StopProcessing);
        QSignalSpy snacks(&m, &DeviceController::SnakeMessage);
        m.Ask(OpFirmware, QStringLiteral("a.bin"), QStringLiteral("A"));
        m.Ask(OpFirmware, QStringLiteral("a.bin"), QStringLiteral("A again"));
        QCoreApplication::processEvents();
        QCOMPARE(m.started, QStringList{"A"});
        QVERIFY(stops.isEmpty());

        m.Ask(OpFirmware, QStringLiteral("b.bin"), QStringLiteral("B"));
        m.Ask(OpLog, QStringLiteral("/logs"), QStringLiteral("L"));
        QTRY_COMPARE(m.started, (QStringList{"A", "B"}));
        QCOMPARE(Texts(stops), QStringList{"固件发送失败！"});
        QCOMPARE(Texts(snacks), QStringList{"固件发送失败！"});

        m.End(QStringLiteral("A"));
        // Whatever the late end set off has run by now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m.started, (QStringList{"A", "B"}));

        m.End(QStringLiteral("B"));
        QTRY_COMPARE(m.started, (QStringList{"A", "B", "L"}));
        QCOMPARE(stops.size(), 1);
    }

    // A request that waits: its repeat joins it, another request of its
    // kind takes its place (a kind without a failure text of the core's
    // own says nothing here), and one of another kind queues behind.
    void waitingRequests()
    {
        QueueModel m;
        QSignalSpy stops(&m, &DeviceController::StopProcessing);
        m.Ask(OpLog, QStringLiteral("/logs"), QStringLiteral("L"));
        m.Ask(OpFirmware, QStringLiteral("a.bin"), QStringLiteral("A"));
        m.Ask(OpFirmware, QStringLiteral("a.bin"), QStringLiteral("A again"));
        m.Ask(OpFirmware, QStringLiteral("b.bin"), QStringLiteral("B"));
        m.Ask(OpMediaList, QVariant(), QStringLiteral("M"));
        m.Ask(OpMediaList, QVariant(), QStringLiteral("M again"));
        QCOMPARE(Texts(stops), QStringList{"固件发送失败！"});
        m.End(QStringLiteral("L"));
        QTRY_COMPARE(m.started, (QStringList{"L", "B"}));
        m.End(QStringLiteral("B"));
        QTRY_COMPARE(m.started, (QStringList{"L", "B", "M"}));
        m.End(QStringLiteral("M"));
        QCoreApplication::processEvents();
        QCOMPARE(m.started, (QStringList{"L", "B", "M"}));
        QCOMPARE(stops.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOperationQueue)
#include "tst_operationqueue.moc"
