/*
** windows/auxiliary/weak_object.h
** A reference to an object that may be freed while the reference is
** kept: it answers null from then on, even when a new object was made at
** the same address.
*/
#pragma once

#include "core/objects/object_serial.h"

#include "qor/types.h"

#include <cstdint>

namespace qor {

class WeakObject {
public:
    WeakObject() = default;
    explicit WeakObject(object *x) : serial_(x ? object_serial(x) : 0), plain_(x) {}

    // The object while it lives; null once it was freed.
    object *get() const {
        if (!plain_)
            return nullptr;
        // An object that cannot carry a serial is taken as it is.
        if (!serial_)
            return plain_;
        return object_byserial(serial_);
    }
    void reset() { serial_ = 0, plain_ = nullptr; }

private:
    uint64_t serial_ = 0;
    object *plain_ = nullptr;
};

} // namespace qor
