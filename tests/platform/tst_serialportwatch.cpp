// The watch behind the serial detection, on folders of its own in place of
// /dev and udev's records.
#include "SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstSerialPortWatch : public QObject
{
    Q_OBJECT

private:
    // Appends one byte and creates the file if it is missing. It serves both to make a node and to
    // write to an existing one, and returns true only if the byte was written.
    static bool Touch(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write("x") == 1;
    }

private slots:
    void noticesPortsComingAndGoing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");

        QTest::newRow("USB serial node made") << "dev" << "make" << "ttyUSB0";
        QTest::newRow("ACM node removed") << "dev" << "remove" << "ttyACM1";
        QTest::newRow("renamed into a Bluetooth port") << "dev" << "rename" << "rfcomm0";
        QTest::newRow("udev record written") << "records" << "make" << "c188:0";
        QTest::newRow("udev record removed") << "records" << "remove" << "c166:1";
    }

    void noticesPortsComingAndGoing()
    {
        QFETCH(QString, folder);
        QFETCH(QString, action);
        QFETCH(QString, name);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir dir(root.path());
        QVERIFY(dir.mkdir("dev") && dir.mkdir("records"));
        const QString dev = dir.filePath("dev");
        const QString records = dir.filePath("records");
        const QString target = dir.filePath(folder + "/" + name);
        // ttyS0 and the block device record b8:0 exist before the watch starts, so the later
        // writes to them are not port arrivals.
        QVERIFY(Touch(dev + "/ttyS0"));
        QVERIFY(Touch(records + "/b8:0"));
        // For remove the target must exist first; for rename a source node is made that is later
        // moved onto the target name.
        if (action == "remove")
            QVERIFY(Touch(target));
        if (action == "rename")
            QVERIFY(Touch(dir.filePath(folder + "/new-node")));

        std::unique_ptr<SerialPortWatch> watch = WatchSerialDeviceFolder(dev, records);
        QVERIFY(watch);
        QSignalSpy changed(watch.get(), &SerialPortWatch::Changed);

        // What is no port's business: a write to a port, other nodes, a
        // block device's record. Events are queued as they happen, so one
        // pass of the event loop hands them over.
        QVERIFY(Touch(dev + "/ttyS0"));
        // A permission change on a port node must not raise Changed either.
        QVERIFY(QFile::setPermissions(dev + "/ttyS0", QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(Touch(dev + "/sda1"));
        QVERIFY(Touch(records + "/b8:1"));
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);

        if (action == "make")
            QVERIFY(Touch(target));
        else if (action == "remove")
            QVERIFY(QFile::remove(target));
        else
            QVERIFY(QFile::rename(dir.filePath(folder + "/new-node"), target));
        // Changed may already have come before the wait starts, making it return false; the count
        // covers that case, and each port event must give exactly one Changed.
        QVERIFY(changed.wait(TestTime::scaled(10000)) || changed.count() > 0);
        QCOMPARE(changed.count(), 1);
    }

    void unwatchableFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A folder that does not exist yields a null watch, not a watch that never reports.
        QVERIFY(!WatchSerialDeviceFolder(root.filePath("missing")));
    }
};

QTEST_GUILESS_MAIN(TstSerialPortWatch)
#include "tst_serialportwatch.moc"
