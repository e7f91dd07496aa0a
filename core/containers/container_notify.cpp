/*
** core/containers/container_notify.cpp — the containers' one way of telling clients
** what changed: through registration's notification, with an observer
** that tests may install.
*/
#include "core/containers/container_notify.h"

#include "qor/message.h"

#include <atomic>

namespace qor {

namespace {
std::atomic<ContainerObserver> g_observer{nullptr};
}

void container_notify(void *sender, symbol *message, void *data) {
    if (ContainerObserver observer = g_observer.load(std::memory_order_acquire))
        observer(sender, message, data);
    object_notify(sender, message, data);
}

ContainerObserver container_notify_observe(ContainerObserver observer) {
    return g_observer.exchange(observer, std::memory_order_acq_rel);
}

} // namespace qor
