// Feeds arbitrary bytes to the archive object's reader as an archive file
// on disk: its entry list, every file entry's data, and unpacking into a
// fresh folder. Whatever the bytes, nothing may appear outside that
// folder, and no link may be made inside it.
#include "projects/archive/qorzlib.h"
#include "support/boot.h"

#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string g_root; // holds the archive and the target folder, nothing else

size_t count_entries(const fs::path &folder, bool &links) {
    size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec), n++)
        links = links || it->is_symlink();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    char folder[] = "/tmp/qor_zip_archive_fuzz_XXXXXX";
    if (mkdtemp(folder))
        g_root = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_root.empty())
        return 0;
    const std::string archive = g_root + "/in.zip", target = g_root + "/out";
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directory(target, ec);
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char *>(data), std::streamsize(size));

    std::vector<qor::archive::Entry> entries;
    std::string why;
    if (qor::archive::list(archive, entries, why) == QERR_NONE)
        for (const qor::archive::Entry &e : entries) {
            char *bytes = nullptr;
            qlong length = 0;
            if (qor::archive::data(archive, e.name, &bytes, &length, why) == QERR_NONE)
                sysmem_freeptr(bytes);
        }
    qor::archive::extract(archive, target, why, nullptr);

    // Only the archive and the target folder stand in the root.
    size_t beside = 0;
    for (const auto &item : fs::directory_iterator(g_root, ec))
        if (item.path() != archive && item.path() != target)
            beside++;
    bool links = false;
    count_entries(target, links);
    if (beside || links)
        std::abort();
    return 0;
}
