// Feeds arbitrary bytes as the "package-info.json" of a package folder in
// a package root and builds the table over it: the information record's
// checks (names, versions, platform requirements, extensions) and the
// table must take any text, and the table always holds the base packages.
#include "files/files_entries.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"
#include "support/boot.h"

#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/packages.h"
#include "qor/path.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_info; // the package's information file
int16_t g_root = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    fileformat_init();
    char folder[] = "/tmp/qor_package_info_fuzz_XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    const std::string root = std::string(folder) + "/packages";
    std::filesystem::create_directories(root + "/Fuzzed/externals");
    std::filesystem::create_directories(root + "/Base/help");
    std::ofstream(root + "/Base/package-info.json") << R"({"extensible": 1, "version": "1.0.0"})";
    g_info = root + "/Fuzzed/package-info.json";
    path_frompathname((root + "/").c_str(), &g_root, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_root)
        return 0;
    std::ofstream(g_info, std::ios::binary).write(reinterpret_cast<const char *>(data), std::streamsize(size));
    qor::packages::reset();
    qor::packages::use_roots(g_root, 0, 0);
    packages_path_build();
    if (!packages_getpackagepath("Qor") && !qor::packages::find_ignoring_case("Qor"))
        std::abort();
    if (linklist *l = packages_createsubpathlist("externals", 0))
        object_free(l);
    packages_getsubpathcontents(".", ".json", 0, nullptr, nullptr);
    qor::packages::reset();
    return 0;
}
