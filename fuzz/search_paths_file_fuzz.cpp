// The text of the file of search path slots kept between runs, of any
// bytes: reading it never crashes and never makes more slots than allowed,
// and what was read is written back and read again unchanged.
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Slot {
    std::string path, label;
    qlong flags;
};

// Slots keep their paths in the program's form, which is not always a
// fixed point: a root name that starts with three or more separators loses
// some each time it is conformed (two are read as the root prefix, one is
// written). Such a path may change again when read back; no other may.
bool stable(const std::string &path) {
    char again[PATH_CHARS_MAX];
    return path_nameconform(path.c_str(), again, PATH_STYLE_PROGRAM, PATH_TYPE_ASIS) != QERR_NONE ||
           path == again;
}

bool same(const std::vector<Slot> &read, const std::vector<Slot> &again) {
    if (read.size() != again.size())
        return false;
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i].label != again[i].label || read[i].flags != again[i].flags ||
            (read[i].path != again[i].path && stable(read[i].path)))
            return false;
    return true;
}

std::vector<Slot> slots() {
    std::vector<Slot> out;
    const qlong size = path_getprefsize(1);
    for (qlong i = 1; i <= size; ++i) {
        symbol *path = nullptr, *label = nullptr;
        qlong flags = 0;
        path_getprefstring(1, i, &path);
        path_getpreflabel(1, i, &label);
        path_getprefflags(1, i, &flags);
        out.push_back({path->name, label->name, flags});
    }
    return out;
}

} // namespace

// The file's text as the reader gets it, read and written in memory: the
// file around it is the file layer's, fuzzed on its own.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    qor::path_resetprefs();
    qor::path_prefpaths_fromtext(text.c_str());
    if (path_getprefsize(1) > 4096)
        std::abort();
    const std::vector<Slot> read = slots();
    if (qor::path_prefs_stored()) {
        handle written = qor::path_prefpaths_totext();
        if (!written)
            std::abort();
        qor::path_resetprefs();
        qor::path_prefpaths_fromtext(*written);
        sysmem_freehandle(written);
        if (!same(read, slots()))
            std::abort();
    }
    qor::path_resetprefs();
    qor::pathlist_clear(path_searchlist());
    qor::pathlist_clear(path_helplist());
    return 0;
}
