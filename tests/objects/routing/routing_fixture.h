/*
** tests/objects/routing/routing_fixture.h
** The routing objects as a patch uses them: the storage objects' fixture
** (boxes from text, messages into inlets, recorders on outlets) with the
** routing classes made as start-up makes them.
*/
#pragma once

#include "objects/storage/storage_fixture.h"

namespace qor::test::routing {

using storage::Log;
using storage::SentCase;
using storage::Step;
using storage::StorageRecorder;

inline void make_routing_classes() {
    route_initclass();
    select_initclass();
    gate_initclass();
    switch_initclass();
    grab_initclass();
}

class RoutingCases : public storage::StorageCases {
protected:
    void SetUp() override {
        storage::StorageCases::SetUp();
        make_routing_classes();
    }

    // A recorder on one outlet of any object, noting itself as `as`.
    void listen_outlet(object *x, qlong n, qlong as) {
        auto *r = static_cast<StorageRecorder *>(object_alloc(storage::storage_recorder_class()));
        r->outlet = as;
        r->log = &heard;
        recorders.push_back(&r->ob);
        ASSERT_EQ(outlet_add(outlet_nth(x, n), r), 0) << "outlet " << n;
    }
};

} // namespace qor::test::routing
