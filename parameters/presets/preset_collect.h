/*
** parameters/presets/preset_collect.h
** The buffer a preset store collects object states into. Each thread has
** its own, so a store collects only what its own "preset" calls hand
** over; it is null outside a store, and every append then does nothing.
*/
#pragma once

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/types.h"

#include <cstddef>
#include <vector>

namespace qor {

// The calling thread's collecting buffer, null outside a store.
binbuf *preset_collecting();

// Makes the buffer the calling thread collects into (null ends the
// store) and answers the one it replaces, for a store to put back.
binbuf *preset_set_collecting(binbuf *b);

// Adds one state message: the object, its class name, the selector, then
// the arguments. Nothing outside a store.
void preset_append(object *x, symbol *selector, qlong argc, const atom *argv);

// A place in a message buffer, as its atom reads go: the type index and
// the value offset.
struct BinbufCursor {
    qlong type = 0, offset = 0;
};

// Messages written as the slot keeps them: the length atom (counting
// itself) in front, filled when the message ends, then its atoms; a
// message ended without atoms leaves nothing.
class StateMessageWriter {
public:
    explicit StateMessageWriter(std::vector<atom> &out) : out_(out), head_(out.size()) {}
    void add(const atom &a) {
        if (out_.size() == head_)
            out_.emplace_back();
        out_.push_back(a);
    }
    void end() {
        if (out_.size() > head_) {
            atom_setlong(&out_[head_], qlong(out_.size() - head_));
            head_ = out_.size();
        }
    }

private:
    std::vector<atom> &out_;
    size_t head_;
};

// Where a store takes its answers as state messages straight, while its
// buffer is the collecting one: an answer is then never written into the
// buffer and read back. Whatever does reach the buffer (the messages a
// store nested inside hands over through it) the store takes after each
// answer, from `read` on; until then answers go into the buffer behind
// it, so their order stays.
struct PresetSink {
    binbuf *buffer;
    std::vector<atom> *out;
    BinbufCursor read;
};

// Makes the sink the calling thread's (null for none) and answers the one
// it replaces, for a store to put back.
PresetSink *preset_set_sink(PresetSink *sink);

} // namespace qor
