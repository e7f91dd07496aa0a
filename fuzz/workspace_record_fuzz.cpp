// Arbitrary bytes as the workspace record of a patcher, as read back from
// the settings folder after a crash: a fresh untitled patcher takes the
// record (name, undo log, saved serial number, flags, views, nested
// entries), then the record's logs are cleaned up. Whatever it holds,
// nothing may crash or leak, and no file outside the editor-logs folder
// may go, whatever the log names say.
#include "fuzz/fuzz_registry.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/recovery/patcher_recovery.h"
#include "runtime/workspace/workspace.h"

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_home;
std::string g_settings;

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

// Files a record could name with ".." or a whole path: they must stay.
// Written once: rewriting them for every input truncated files that held
// data, and the file system answers that with a flush on close, which
// cost more than the input itself.
const char *const kSentinels[] = {"victim.log", "stack-2020-01-01_00-00-00.log"};

void put_sentinels() {
    for (const char *name : kSentinels)
        std::ofstream(g_settings + "/" + name) << "keep";
    std::ofstream(g_home + "/stack-2020-01-01_00-00-00.log") << "keep";
}

void check_sentinels() {
    for (const char *name : kSentinels)
        if (!std::filesystem::exists(g_settings + "/" + name))
            std::abort();
    if (!std::filesystem::exists(g_home + "/stack-2020-01-01_00-00-00.log"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Everything goes to a folder of this run, never the user's own.
    char home[] = "/tmp/qor_workspace_record_fuzz_XXXXXX";
    if (!mkdtemp(home))
        std::abort();
    g_home = home;
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
    std::atexit(remove_home);
    qor::test::boot();
    jpatcher_initclass();
    qor::fuzz::warm_registry();
    g_settings = std::filesystem::path(logs_folder()).parent_path().string();
    qor::qorworkspace_adopt(qorworkspace_getglobal(), nullptr, true);
    put_sentinels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    dictionary *record = dictionary_fromjson(text.c_str());
    if (!record)
        return 0;
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    pound_p->thing = loading;
    if (!p)
        std::abort();
    jpatcher_restorefromqorworkspace_initpatcher(p, record);
    jpatcher_restorefromqorworkspace(p, record, 0);
    // The views the record asked for end with the patcher.
    object_free(p);
    object_free(record);
    check_sentinels();
    return 0;
}
