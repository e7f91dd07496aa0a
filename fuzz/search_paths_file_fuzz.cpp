// The file of search path slots kept between runs, of any bytes: reading
// it never crashes and never makes more slots than allowed, and what was
// read is written back and read again unchanged.
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Slot {
    std::string path, label;
    qlong flags;
    bool operator==(const Slot &) const = default;
};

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

// One folder for the whole run, removed when the process ends.
std::string &folder_name() {
    static std::string *name = [] {
        auto *n = new std::string("/tmp/qor_fuzz_searchpaths_XXXXXX");
        if (!mkdtemp(n->data()))
            std::abort();
        std::atexit([] {
            std::remove((folder_name() + "/qorsearchpaths.json").c_str());
            std::remove((folder_name() + "/qorsearchpaths-unreadable.json").c_str());
            rmdir(folder_name().c_str());
        });
        return n;
    }();
    return *name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qor::test::boot();
    int16_t folder = 0;
    if (path_frompathname(folder_name().c_str(), &folder, nullptr) != 0)
        std::abort();
    FILE *f = std::fopen((folder_name() + "/qorsearchpaths.json").c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    qor::path_resetprefs();
    qor::path_readprefpaths(folder);
    if (path_getprefsize(1) > 4096)
        std::abort();
    const std::vector<Slot> read = slots();
    if (qor::path_prefs_stored()) {
        if (qor::path_writeprefpaths(folder) != 0)
            std::abort();
        qor::path_resetprefs();
        qor::path_readprefpaths(folder);
        if (slots() != read)
            std::abort();
    }
    qor::path_resetprefs();
    qor::pathlist_clear(path_searchlist());
    qor::pathlist_clear(path_helplist());
    return 0;
}
