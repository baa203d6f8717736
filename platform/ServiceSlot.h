#pragma once

#include <QMutex>
#include <functional>
#include <memory>

// Holds the one implementation of a platform service that the program uses.
// The system implementation is made on first use; tests install a fake and
// restore the default by installing nullptr. Safe from any thread.
template <class Service>
class ServiceSlot
{
public:
    explicit ServiceSlot(std::function<std::shared_ptr<Service>()> makeDefault)
        : makeDefault_(std::move(makeDefault))
    {
    }

    std::shared_ptr<Service> Get()
    {
        QMutexLocker lock(&mutex_);
        if (!service_)
            service_ = makeDefault_();
        return service_;
    }

    void Set(std::shared_ptr<Service> service)
    {
        QMutexLocker lock(&mutex_);
        service_ = std::move(service);
    }

private:
    QMutex mutex_;
    std::function<std::shared_ptr<Service>()> makeDefault_;
    std::shared_ptr<Service> service_;
};
