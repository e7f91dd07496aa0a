// Arbitrary bytes as an undo log left by a crash: adopted by a patcher with
// a few boxes, read and replayed, then undone and redone to the ends and
// written back whole. Whatever the log holds, nothing may crash or leak,
// the replay flags must be down afterwards, and a log that does not read
// restores nothing.
#include "boxes/base/box_record.h"
#include "fuzz/fuzz_registry.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char kLogName[] = "stack-2020-01-01_00-00-00.log";
std::string g_home;

struct FuzzBox {
    jbox b;
};

void fuzzbox_free(FuzzBox *x) { jbox_free(&x->b); }

qorclass *fuzzbox_class() {
    static qorclass *c =
        class_new("undo_log_fuzz_box", nullptr,
                  reinterpret_cast<method>(reinterpret_cast<void (*)()>(fuzzbox_free)),
                  sizeof(FuzzBox), nullptr, 0);
    return c;
}

void remove_home() {
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
}

std::string logs_folder() {
    int16_t path = jpatchercontroller_geteditorlogspath();
    char full[PATH_CHARS_MAX] = {}, native[PATH_CHARS_MAX] = {};
    if (!path || path_topathname(path, "", full) != 0 ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != 0)
        std::abort();
    return native;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The logs go to a folder of this run, never the user's own.
    char home[] = "/tmp/qor_undo_log_fuzz_XXXXXX";
    if (!mkdtemp(home))
        std::abort();
    g_home = home;
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
    std::atexit(remove_home);
    qor::test::boot();
    jpatcher_initclass();
    qor::fuzz::warm_registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    {
        // A new file each time: truncating the last one's bytes made the
        // file system flush it on close.
        const std::string log = logs_folder() + "/" + kLogName;
        std::remove(log.c_str());
        std::ofstream out(log, std::ios::binary);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    pound_p->thing = loading;
    if (!p)
        std::abort();
    for (int i = 0; i < 3; i++) {
        auto *x = static_cast<FuzzBox *>(object_alloc(fuzzbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
    }
    reinterpret_cast<jpatcher *>(p)->p_savedserial = size ? data[0] % 8 : 0;
    object *c = reinterpret_cast<jpatcher *>(p)->controller;
    undomanager *u = jpatchercontroller_undomanager(c);
    jpatchercontroller_setlogfilename(c, kLogName);
    jpatchercontroller_restorependingchanges(c);
    if (undomanager_inside_loadfromlogfile(u) || undomanager_inside_undo_or_redo(u))
        std::abort();
    while (jpatchercontroller_undo(c) == 0)
        ;
    while (jpatchercontroller_redo(c) == 0)
        ;
    dictionary *whole = dictionary_new();
    undomanager_appendtodictionary(u, whole, 1);
    object_free(whole);
    object_free(p); // and the adopted log with it
    return 0;
}
