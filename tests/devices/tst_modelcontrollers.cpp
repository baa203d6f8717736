// The controller the window builds for each row of the model table: of the
// model's own class (its display name and profile index), of its interface
// group's class, and a serial device exactly where the row is a serial one,
// with the detection item that recognises that model's identity reply.
#include "AudioController.h"
#include "DeviceRegistry.h"
#include "Kolp.h"
#include "MemoryController.h"
#include "ModelControllers.h"
#include "ModelTable.h"
#include "NetworkController.h"
#include "SerialDevice.h"

#include <QtTest>

#include <cstring>
#include <memory>

class TstModelControllers : public QObject
{
    Q_OBJECT

private slots:
    void eachRowHasItsController_data();
    void eachRowHasItsController();
    void otherIndicesHaveNone();
    void serialKolpItemsRecogniseTheirModel();
};

void TstModelControllers::eachRowHasItsController_data()
{
    QTest::addColumn<int>("index");
    for (const ModelFacts& model : AllModels())
        QTest::newRow(model.name) << model.index;
}

void TstModelControllers::eachRowHasItsController()
{
    QFETCH(int, index);
    const ModelFacts* model = FindModel(index);
    QVERIFY(model);
    std::unique_ptr<DeviceController> controller(CreateModelController(index));
    QVERIFY(controller);
    QCOMPARE(controller->profile().deviceIndex, index);
    // The class is the model's own: its name without the dash.
    QCOMPARE(QString::fromLatin1(controller->metaObject()->className()),
             QString::fromLatin1(model->name).remove(QLatin1Char('-')));

    const bool music = qobject_cast<AudioController*>(controller.get());
    const bool memory = qobject_cast<MemoryController*>(controller.get());
    const bool network = qobject_cast<NetworkController*>(controller.get());
    const bool serial = qobject_cast<SerialDevice*>(controller.get());
    switch (model->group) {
    case InterfaceGroup::Music:
        QVERIFY(music);
        break;
    case InterfaceGroup::MemoryOnly:
        QVERIFY(memory && !music);
        break;
    case InterfaceGroup::Plain:
        QVERIFY(network && !memory);
        break;
    case InterfaceGroup::Serial:
    case InterfaceGroup::FlightUnit:
        QVERIFY(!network);
        break;
    }
    QCOMPARE(serial, model->isSerial());
    // The registry's flags agree with the class.
    QCOMPARE(memory, model->memory);
    QCOMPARE(network, model->logUpload);
}

void TstModelControllers::otherIndicesHaveNone()
{
    for (int index : {-1, 0, 1, 21, 1000})
        QVERIFY(!CreateModelController(index));
}

void TstModelControllers::serialKolpItemsRecogniseTheirModel()
{
    // An identity reply with each serial KOLP model's code goes to that
    // model's item alone.
    QList<std::pair<int, KolpDetectItem>> items;
    for (const ModelFacts& model : AllModels()) {
        std::unique_ptr<DeviceController> controller(CreateModelController(model.index));
        auto* serial = qobject_cast<SerialDevice*>(controller.get());
        if (!serial)
            continue;
        const SerialDetectItem item = serial->DetectItem();
        if (const auto* kolp = std::get_if<KolpDetectItem>(&item)) {
            QVERIFY(kolp->buildProbe && kolp->decode && kolp->check);
            QVERIFY(!kolp->buildProbe().isEmpty());
            items.append({model.index, *kolp});
        } else {
            const auto* mavlink = std::get_if<MavlinkDetectItem>(&item);
            QVERIFY(mavlink && mavlink->buildProbe && mavlink->decode && mavlink->check);
        }
    }
    QCOMPARE(items.size(), 2);
    for (const auto& owner : qAsConst(items)) {
        const char* code = FindModel(owner.first)->snPrefix;
        T_kolpCmd reply{};
        reply.cmd = 0xF0;
        reply.len = uint16_t(std::strlen(code));
        std::memcpy(reply.data, code, reply.len);
        bool ok = true;
        for (const auto& item : qAsConst(items))
            QCOMPARE(item.second.check(reply, &ok), item.first == owner.first ? owner.first : 0);
    }
}

QTEST_GUILESS_MAIN(TstModelControllers)
#include "tst_modelcontrollers.moc"
