/*
** core/objects/object_serial.cpp
** Object serials: kept in the extension's fixed record, and in two maps
** (serial to object, object to serial) so that a live object can be found
** by serial and a stale pointer asked about without being read. The maps
** are changed only when a serial is first given and when it is forgotten;
** reading an existing serial from the record takes no lock, and neither
** does asking whether anything was forgotten since a check.
*/
#include "core/objects/object_serial.h"

#include "core/classes/class_record.h"
#include "core/objects/obex_record.h"
#include "qor/object.h"
#include "qor/systhread.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace qor {
namespace {

struct SerialMaps {
    std::mutex lock;
    std::unordered_map<uint64_t, object *> objects;
    std::unordered_map<const void *, uint64_t> serials;
};

// Never destroyed: objects are freed during static destruction too.
SerialMaps &maps() {
    static auto *m = new SerialMaps;
    return *m;
}

std::atomic<uint64_t> g_next{1};
// Starts above 0, so that a check never made (0) never matches it.
std::atomic<uint64_t> g_generation{1};

std::atomic_ref<uint64_t> serial_cell(mobex *r) { return std::atomic_ref<uint64_t>(r->serial); }

} // namespace

uint64_t object_serial(void *x) {
    if (!x || !object_isvalid(x))
        return 0;
    mobex *r = mobex_of(x);
    if (!r && systhread_ismainthread())
        r = obex_record(static_cast<hashtab *>(object_obex_enforce(x)));
    if (!r)
        return 0;
    uint64_t serial = serial_cell(r).load(std::memory_order_acquire);
    if (serial)
        return serial;
    // Two threads may race to give the first serial: one wins, and the
    // maps are filled under the lock by the winner alone.
    SerialMaps &m = maps();
    std::lock_guard<std::mutex> hold(m.lock);
    serial = serial_cell(r).load(std::memory_order_acquire);
    if (serial)
        return serial;
    serial = g_next.fetch_add(1, std::memory_order_relaxed);
    m.objects[serial] = static_cast<object *>(x);
    m.serials[x] = serial;
    serial_cell(r).store(serial, std::memory_order_release);
    return serial;
}

uint64_t object_serial_peek(const void *x) {
    if (!x)
        return 0;
    SerialMaps &m = maps();
    std::lock_guard<std::mutex> hold(m.lock);
    auto found = m.serials.find(x);
    return found == m.serials.end() ? 0 : found->second;
}

object *object_byserial(uint64_t serial) {
    if (!serial)
        return nullptr;
    SerialMaps &m = maps();
    std::lock_guard<std::mutex> hold(m.lock);
    auto found = m.objects.find(serial);
    return found == m.objects.end() ? nullptr : found->second;
}

uint64_t object_serial_generation() { return g_generation.load(std::memory_order_acquire); }

uint64_t object_serials_prune(uint64_t *serials, size_t count) {
    SerialMaps &m = maps();
    std::lock_guard<std::mutex> hold(m.lock);
    for (size_t i = 0; i < count; i++)
        if (serials[i] && !m.objects.count(serials[i]))
            serials[i] = 0;
    return g_generation.load(std::memory_order_relaxed);
}

void object_serial_forget(uint64_t serial) {
    if (!serial)
        return;
    SerialMaps &m = maps();
    std::lock_guard<std::mutex> hold(m.lock);
    auto found = m.objects.find(serial);
    if (found == m.objects.end())
        return;
    m.serials.erase(found->second);
    m.objects.erase(found);
    // Moved under the lock, before the object's memory can be used again:
    // a check answered at the old count saw the serial still there.
    g_generation.fetch_add(1, std::memory_order_release);
}

} // namespace qor
