// Any bytes read as a standard MIDI file from memory by the MIDI file
// object: reading answers 0 or -1; a sequence read hands out every event
// with bytes inside it, in time order, and writes back to memory-sized
// files without keeping the tracks and with them.
#include "midiaudio/sequencing/jmidifile.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string g_target;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jmidifile_initclass();
    char folder[] = "/tmp/qor_midifile_fuzz_XXXXXX";
    if (mkdtemp(folder))
        g_target = std::string(folder) + "/out.mid";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || g_target.empty())
        return 0;
    auto *x = static_cast<t_jmidifile *>(object_new(gensym("nobox"), gensym("jmidifile")));
    if (!x)
        std::abort();
    const qlong read = jmidifile_readbytes(x, data + 1, size - 1);
    if (read != 0 && read != -1)
        std::abort();
    double last = -INFINITY;
    for (qlong i = 0; i < jmidifile_getnumevents(x); i++) {
        t_midifile_event e;
        if (jmidifile_getevent(x, i, &e) != 0 || e.count < 0 || (e.count > 0 && !e.bytes))
            std::abort();
        volatile unsigned sum = 0;
        for (qlong k = 0; k < e.count; k++)
            sum += e.bytes[k];
        if (e.time < last)
            std::abort();
        last = e.time;
    }
    if (read == 0 && data[0] & 1) {
        t_midifile_byte b{1.0, 0x90};
        jmidifile_addbyte(x, &b);
        jmidifile_write(x, g_target.c_str(), 0, data[0] & 2);
    }
    object_free(x);
    return 0;
}
