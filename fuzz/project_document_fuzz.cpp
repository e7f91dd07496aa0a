// Feeds arbitrary bytes to a project as the document "deserialize"
// applies: the bytes parsed as JSON, applied to a project whose folder is
// a temporary folder, and the document built again. Mistyped values,
// names that would leave the folder and missing folders must be refused
// without touching anything outside it.
#include "fuzz_json.h"

#include "files/files_entries.h"
#include "projects/project/project_internal.h"
#include "projects/projects_entries.h"
#include "support/boot.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

object *g_project = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    fileformat_init();
    project_init();
    char base[] = "/tmp/qor_fuzz_project_XXXXXX";
    if (!mkdtemp(base))
        std::abort();
    const std::string folder = std::string(base) + "/Fuzz";
    std::filesystem::create_directories(folder + "/Sub");
    int16_t id = 0;
    if (path_frompathname((folder + "/").c_str(), &id, nullptr) != QERR_NONE)
        std::abort();
    // Made without a file to write back and without opening patchers: the
    // project only reads.
    g_project = static_cast<object *>(object_new(
        gensym("nobox"), gensym("project"), gensym("Fuzz"), reinterpret_cast<void *>(qlong(id)),
        reinterpret_cast<void *>(qlong(qor::project::kNoOpen | qor::project::kNoDatabase))));
    if (!g_project)
        std::abort();
    static std::string made = base;
    std::atexit([] {
        object_free(g_project);
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    dictionary *document = qor::fuzz::json_input(data, size);
    if (!document)
        return 0;
    object_method(g_project, gensym("deserialize"), document);
    object_free(document);
    auto *built = static_cast<dictionary *>(object_method(g_project, gensym("serialize")));
    if (built) {
        qor::fuzz::json_text(built);
        object_free(built);
    }
    sched_dequeue();
    return 0;
}
