// Any bytes as a tour file: reading them never crashes and leaks nothing;
// every stop taken has an id that the id table answers with a stop of
// that id, and the window keeps a size it can be shown at.
#include "docs/tours/tour_guide.h"
#include "fuzz/fuzz_folder.h"
#include "support/boot.h"

#include "qor/object.h"
#include "qor/path.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_folder;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    tourguide_initclass();
    g_folder = qor::fuzz::fuzz_folder("tours").dir;
    path_setdefault(qor::fuzz::fuzz_folder("tours").path, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_folder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    qor::fuzz::fuzz_write(qor::fuzz::fuzz_folder("tours"), "fuzz.qortour", data, size);
    _tourguide *g = qor::tourguide_new(gensym("fuzz.qortour"));
    check(g != nullptr);
    check(g->width > 0 && g->height > 0 && g->title);
    check(g->stopcount == 0 || g->stops);
    for (qlong i = 0; i < g->stopcount; ++i) {
        check(g->stops[i].id != nullptr);
        void *found = nullptr;
        check(hashtab_lookup(g->stopsbyid, g->stops[i].id, &found) == QERR_NONE);
        auto *stop = static_cast<_tourstop *>(found);
        check(stop >= g->stops && stop < g->stops + g->stopcount && stop->id == g->stops[i].id);
    }
    object_free(g);
    return 0;
}
