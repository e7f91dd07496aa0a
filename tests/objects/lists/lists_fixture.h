/*
** tests/objects/lists/lists_fixture.h
** The list and ordering objects made from box text in a patcher, fed as
** patch lines feed them and heard by a recorder on every outlet (the
** storage objects' fixture), with their classes made as start-up makes
** them.
*/
#pragma once

#include "objects/storage/storage_fixture.h"

#include "core/messaging/inout_internal.h"

namespace qor::test::lists {

using storage::Log;
using storage::SentCase;
using storage::Step;
using storage::StorageRecorder;

class ListCases : public storage::StorageCases {
protected:
    void SetUp() override {
        StorageCases::SetUp();
        pack_initclass();
        unpack_initclass();
        trigger_initclass();
        bangbang_initclass();
    }

    // The declared type of each outlet from the left, "-" for anything.
    static std::vector<std::string> outlet_types(object *x) {
        std::vector<std::string> types;
        for (qlong i = 0; i < outlet_count(x); i++) {
            symbol *type = outlet_nth(x, i)->o_type;
            types.push_back(type ? type->name : "-");
        }
        return types;
    }
};

} // namespace qor::test::lists
