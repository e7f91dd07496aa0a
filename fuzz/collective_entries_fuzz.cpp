// Opens arbitrary bytes as a collective, so that its assets (flagged
// entries, Java files, zipped folders) are copied out, looks every name
// it lists up every way the collectives offer, and rebuilds each stored
// external into a folder made for it. Whatever the names in the bytes
// say, nothing may be written outside the collective's own temporary
// folder and that destination: the application's temporary folder must
// hold, after each input, only what it held before.
#include "projects/archive/qorzlib.h"
#include "fuzz/fuzz_collective.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_directory.h"
#include "projects/collectives/collective_rebuild.h"
#include "projects/collectives/collective_record.h"

#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string native_of(int16_t folder) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(folder, "", full) != 0 ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != 0)
        return {};
    return native;
}

// Every item below the root, symbolic links not followed.
std::set<std::string> tree(const std::string &root) {
    std::set<std::string> items;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
         !ec && it != end; it.increment(ec))
        items.insert(it->path().string());
    return items;
}

// The application's temporary folder lies in the user's settings, which
// every process of the user shares: a home of the target's own keeps what
// other processes write there out of the count of what the input wrote.
void own_home() {
    static const bool made = [] {
        char name[] = "/tmp/qor_fuzz_collhome_XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        static std::string home = name;
        setenv("HOME", home.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(home, ignored);
        });
        return true;
    }();
    (void)made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    own_home();
    qor::archive::initclass();
    const int16_t temp = path_tempfolder();
    const std::string root = temp ? native_of(temp) : std::string();
    if (root.empty())
        return 0;
    qor::collective_tempparent();
    const std::set<std::string> before = tree(root);

    object *c = qor::fuzz::collective_from_bytes(data, size);
    if (!c)
        return 0;
    const int16_t vol = xpcoll_getvol(c);
    int16_t destination = 0;
    path_createfolder(temp, "fuzz_rebuilt", &destination);
    std::vector<qor::CollectiveEntry> &entries = *qor::collective_record(c)->entries;
    for (size_t i = 0; i < entries.size(); i++) {
        qor::CollectiveEntry &e = entries[i];
        const char *name = e.filename.c_str();
        int16_t found = 0;
        uint32_t type = 0;
        xpcoll_filesearch(name, 0, &found, &type, nullptr, 0, nullptr);
        xpcoll_gettype(name, vol, &type);
        xpcoll_fromname(name);
        xpcentry **matches = nullptr;
        qlong count = 0;
        if (xpcoll_getmatchingentries(c, name, &matches, &count) == 0 && count)
            sysmem_freeptr(matches);
        filehandle entry = nullptr;
        if (xpcoll_openfile(name, vol, &entry, PATH_READ_PERM) == 0) {
            char buffer[64];
            qlong n = sizeof buffer;
            sysfile_read(entry, &n, buffer);
            sysfile_close(entry);
        }
        if (e.type == FOURCC('i', 'L', 'a', 'X') && destination) {
            xpcoll_writemachoextern(c, &e, e.lookup.c_str(), name, destination, 1);
            xpcoll_unzipfolder(c, name, destination);
        }
    }
    xpcoll_dereference(c); // its temporary folder goes with it
    std::string rebuilt = destination ? native_of(destination) : std::string();
    while (rebuilt.size() > 1 && rebuilt.back() == '/')
        rebuilt.pop_back();
    for (const std::string &item : tree(root))
        if (!before.count(item) &&
            (rebuilt.empty() || item.compare(0, rebuilt.size(), rebuilt) != 0))
            std::abort(); // written outside the folders it was given
    if (destination)
        path_deletefolder(temp, "fuzz_rebuilt");
    return 0;
}
