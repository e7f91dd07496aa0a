// Any bytes opened by the sound-file object from memory: the toolkit's
// readers and the raw format that takes what they refuse. Opening always
// succeeds (the raw format reads anything); reading frames, the mono mix
// and a block of playback stay inside their buffers, whatever the header
// claims. The first byte picks the channels asked for.
#include "midiaudio/soundfiles/jsoundfile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jsoundfile_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static object *x = static_cast<object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
    if (!x)
        std::abort();
    auto *sf = reinterpret_cast<jsoundfile *>(x);
    const int channels = 1 + data[0] % 3;
    if (qor::sndfile::jsoundfile_openmemory(sf, data + 1, size - 1, channels, 64) != 0)
        std::abort();
    std::vector<float> frames(size_t(32) * size_t(channels) + 1, 0.0f);
    qor::sndfile::jsoundfile_readfloats(sf, frames.data(), 0, 32, channels);
    qor::sndfile::jsoundfile_readfloats(sf, frames.data(), 1000000, 8, 1);
    std::vector<double> left(48), right(48);
    double *outputs[] = {left.data(), right.data()};
    object_method(x, gensym("start"));
    qor::sndfile::jsoundfile_playsamples(sf, 2, 48, outputs); // not prepared: silence
    double rate = 44100;
    object_method(x, gensym("preparetoplay"), reinterpret_cast<void *>(qlong(32)), &rate);
    qor::sndfile::jsoundfile_playsamples(sf, 2, 48, outputs);
    qor::sndfile::jsoundfile_close(sf);
    return 0;
}
