// Feeds arbitrary bytes to the package installer as a ".qorpack" beside an
// installation folder: whatever the bytes, nothing may appear beside the
// archive and that folder, no link may be made inside it, and no staging
// folder may be left behind.
#include "files/files_entries.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"
#include "support/boot.h"

#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/preferences.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string g_root; // holds the archive and the installation folder, nothing else
int16_t g_root_id = 0, g_installation = 0;

bool suspicious(const fs::path &installation) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(installation, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_symlink() || it->path().filename().string().rfind(".qorinstall-", 0) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    fileformat_init();
    char folder[] = "/tmp/qor_package_archive_fuzz_XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    g_root = folder;
    fs::create_directories(g_root + "/Packages");
    path_frompathname((g_root + "/").c_str(), &g_root_id, nullptr);
    path_frompathname((g_root + "/Packages/").c_str(), &g_installation, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_root_id || !g_installation)
        return 0;
    const std::string archive = g_root + "/in.qorpack", installation = g_root + "/Packages";
    std::error_code ec;
    for (const auto &item : fs::directory_iterator(installation, ec))
        fs::remove_all(item.path(), ec);
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char *>(data), std::streamsize(size));
    qor::packages::reset();
    qor::packages::use_roots(0, 0, g_installation);
    packages_unpack("in.qorpack", g_root_id, 1, 1);
    qor::packages::reset();
    // A package asking for a restart waits in the preference folder.
    int16_t prefs = 0;
    char pending[PATH_CHARS_MAX] = "";
    if (preferences_path(nullptr, 1, &prefs) == QERR_NONE &&
        path_toabsolutesystempath(prefs, "packages_install", pending) == QERR_NONE)
        fs::remove_all(pending, ec);

    size_t beside = 0;
    for (const auto &item : fs::directory_iterator(g_root, ec))
        if (item.path() != archive && item.path() != installation)
            beside++;
    if (beside || suspicious(installation))
        std::abort();
    return 0;
}
