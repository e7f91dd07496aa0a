// The byte parser and builder made from box text in a patcher, with a
// recorder on every outlet: what each sends, in order.
#pragma once

#include "tests/objects/storage/storage_fixture.h"

#include "midiaudio/midiaudio_entries.h"

#include <string>
#include <vector>

namespace qor::test::midibytes {

class MidiBytesTest : public qor::test::storage::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        midiparse_initclass();
        midiformat_initclass();
    }
    // Each byte as an int of its own, as "midiin" sends them.
    void feed(object *x, const std::vector<qlong> &bytes) {
        for (qlong b : bytes)
            send(x, std::to_string(b).c_str());
    }
};

} // namespace qor::test::midibytes
