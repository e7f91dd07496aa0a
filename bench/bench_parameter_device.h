/*
 * Fills a new patcher with parameter-bearing objects, has the patcher's hub gather and swap once
 * they are all loaded, and on destruction frees the objects ahead of the patcher.
 */
#pragma once

// What the hub benchmarks share: a device of `count` registered
// parameters of a few orders in a patcher of its own, named as the
// benchmark asks, gathered and swapped once.
#include "bench/bench_parameter_owner.h"
#include "bench/bench_patcher.h"

#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"

#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <functional>
#include <string>
#include <vector>

namespace qor::bench {

struct ParameterDevice {
    object *patcher;
    std::vector<object *> owners;
    // Parallel to owners: records[i] belongs to owners[i], and both are shorter than count when a
    // record could not be made.
    std::vector<param_object *> records;
    object *hub = nullptr;
    ParameterDevice(size_t count, const std::function<std::string(size_t)> &name_of)
        : patcher(new_patcher()) {
        for (size_t i = 0; i < count; i++) {
            auto *owner = static_cast<object *>(object_alloc(parameter_owner_class()));
            object_obex_store(owner, gensym("#P"), patcher);
            param_object *x = param_object_new(owner);
            if (!x) {
                // Not yet in owners, so the destructor would never reach it.
                object_free(owner);
                continue;
            }
            object_obex_store(owner, gensym("_parameter"), x);
            x->longname = gensym(name_of(i).c_str());
            // Orders cycle through 0 to 4: of 12 parameters, orders 0 and 1 get three each, the
            // others two.
            x->order = qlong(i % 5);
            owners.push_back(owner);
            param_object_loadfn(x);
            records.push_back(x);
        }
        hub = parameter_get_hub_for_patcher(patcher, 0);
        object_method(hub, gensym("gather"), qlong{0});
        object_method(hub, gensym("swap"));
    }
    ~ParameterDevice() {
        for (object *o : owners)
            object_free(o);
        object_free(patcher);
    }
    // A copy would free the same owners and patcher a second time.
    ParameterDevice(const ParameterDevice &) = delete;
    ParameterDevice &operator=(const ParameterDevice &) = delete;
};

} // namespace qor::bench
