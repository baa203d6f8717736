/*
 * Checks that RegisterMetaTypes makes the program's signal and slot argument types known to Qt's
 * meta-type system under their written names. It also checks that a queued call by method name,
 * using such arguments, reaches an object in another thread. The data rows pair each name string
 * with the id that qMetaTypeId gives for the type. The queued test uses Receiver, which reports
 * what it received as plain ints so the spy can read the values back.
 */
#include "DeviceHttp.h"
#include "DeviceRecords.h"
#include "DeviceRegistry.h"
#include "MavLogGetter.h"
#include "Mavlink.h"
#include "MetaTypes.h"
#include "PX4Bootloader.h"

#include <QAbstractSocket>
#include <QThread>
#include <QtTest>
#include <cstdint>

namespace {

// Lives in a worker thread; slots are invoked by name, queued, as the main
// window and the controllers do.
class Receiver : public QObject
{
    Q_OBJECT
public slots:
    // Forwards the arguments as ints, so the spy's QVariants can be read with toInt whatever the
    // original types were.
    void take(uint8_t i, E_OVUDevice d, QAbstractSocket::SocketState s, QVector<int> r)
    {
        emit taken(int(i), int(d), int(s), r);
    }

signals:
    void taken(int index, int device, int state, QVector<int> rows);
};

} // namespace

class TstMetaTypes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test function; every row and the queued call depend on these
    // registrations.
    void initTestCase() { RegisterMetaTypes(); }
    void namesAreRegistered_data();
    void namesAreRegistered();
    void queuedInvocationByName();
};

void TstMetaTypes::namesAreRegistered_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("id");

    // A fixed-width name such as uint8_t must resolve to the same id as its underlying type.
    QTest::newRow("uint8_t") << QByteArray("uint8_t") << qMetaTypeId<uint8_t>();
    QTest::newRow("uint16_t") << QByteArray("uint16_t") << qMetaTypeId<uint16_t>();
    QTest::newRow("uint32_t") << QByteArray("uint32_t") << qMetaTypeId<uint32_t>();
    QTest::newRow("SocketState") << QByteArray("QAbstractSocket::SocketState")
                                 << qMetaTypeId<QAbstractSocket::SocketState>();
    QTest::newRow("T_kolpCmd") << QByteArray("T_kolpCmd") << qMetaTypeId<T_kolpCmd>();
    QTest::newRow("T_OvuGeneralStruct") << QByteArray("T_OvuGeneralStruct") << qMetaTypeId<T_OvuGeneralStruct>();
    QTest::newRow("E_OVUDevice") << QByteArray("E_OVUDevice") << qMetaTypeId<E_OVUDevice>();
    QTest::newRow("QVector<int>") << QByteArray("QVector<int>") << qMetaTypeId<QVector<int>>();
    QTest::newRow("mavlink_message_t") << QByteArray("mavlink_message_t") << qMetaTypeId<mavlink_message_t>();
    QTest::newRow("T_MavLogInfo") << QByteArray("T_MavLogInfo") << qMetaTypeId<T_MavLogInfo>();
    QTest::newRow("QList<T_MavLogInfo>") << QByteArray("QList<T_MavLogInfo>") << qMetaTypeId<QList<T_MavLogInfo>>();
    QTest::newRow("T_LogDataStruct") << QByteArray("T_LogDataStruct") << qMetaTypeId<T_LogDataStruct>();
    QTest::newRow("T_FirmwareInfo") << QByteArray("T_FirmwareInfo") << qMetaTypeId<T_FirmwareInfo>();
    QTest::newRow("E_BL_STATE") << QByteArray("E_BL_STATE") << qMetaTypeId<E_BL_STATE>();
}

void TstMetaTypes::namesAreRegistered()
{
    QFETCH(QByteArray, name);
    QFETCH(int, id);

    // Looks the type up by the string alone, as a queued call does; UnknownType means the name was
    // never registered, and a different id means it was bound to another type.
    const int byName = QMetaType::type(name.constData());
    QVERIFY2(byName != QMetaType::UnknownType, name.constData());
    QCOMPARE(byName, id);
    QVERIFY(QMetaType::isRegistered(byName));
}

void TstMetaTypes::queuedInvocationByName()
{
    QThread thread;
    // Created without a parent so it can move threads; the finished-to-deleteLater connection ties
    // its deletion to the end of the worker thread.
    auto* receiver = new Receiver;
    receiver->moveToThread(&thread);
    connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    thread.start();

    QSignalSpy spy(receiver, &Receiver::taken);
    // The argument type names are what a queued call looks up; an unknown
    // name makes invokeMethod refuse the call.
    QVERIFY(QMetaObject::invokeMethod(receiver, "take", Qt::QueuedConnection,
                                      Q_ARG(uint8_t, 7), Q_ARG(E_OVUDevice, E_OVUDevice::RX40K30),
                                      Q_ARG(QAbstractSocket::SocketState, QAbstractSocket::ConnectedState),
                                      Q_ARG(QVector<int>, QVector<int>({1, 2, 3}))));
    QVERIFY(spy.wait(TestTime::scaled(10000)));
    // The worker is stopped and joined before the checks, so the receiver is finished before its
    // results are read.
    thread.quit();
    thread.wait();

    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    QCOMPARE(args.at(0).toInt(), 7);
    // The enum and the socket state arrive as their integer values through the int parameters of
    // taken.
    QCOMPARE(args.at(1).toInt(), int(E_OVUDevice::RX40K30));
    QCOMPARE(args.at(2).toInt(), int(QAbstractSocket::ConnectedState));
    QCOMPARE(args.at(3).value<QVector<int>>(), QVector<int>({1, 2, 3}));
}

QTEST_GUILESS_MAIN(TstMetaTypes)
#include "tst_metatypes.moc"
