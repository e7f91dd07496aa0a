#pragma once

// Message buffers owned by a test: freed however the test ends.
#include "qor/binbuf.h"
#include "qor/object.h"

#include <memory>

namespace qor::test {

struct BinbufDeleter {
    void operator()(binbuf *b) const { freeobject(b); }
};
using BinbufPtr = std::unique_ptr<binbuf, BinbufDeleter>;

} // namespace qor::test
