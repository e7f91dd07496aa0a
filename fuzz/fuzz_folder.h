#pragma once
// A folder of the target's own for the files it writes its input into:
// made once under /tmp, removed when the target ends, and known to the
// path layer. What several targets that read a file by name share.

#include "qor/path.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace qor::fuzz {

struct FuzzFolder {
    std::string dir;
    int16_t path = 0;
};

// `prefix` names the folder ("qor_fuzz_<prefix>_XXXXXX"); aborts when it
// cannot be made, as a target with no folder tests nothing.
inline FuzzFolder &fuzz_folder(const char *prefix) {
    static FuzzFolder folder;
    if (!folder.dir.empty())
        return folder;
    std::string name = std::string("/tmp/qor_fuzz_") + prefix + "_XXXXXX";
    if (!mkdtemp(name.data()))
        std::abort();
    folder.dir = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder.dir, ignored);
    });
    if (path_frompathname((folder.dir + "/").c_str(), &folder.path, nullptr) != 0)
        std::abort();
    return folder;
}

// The input written whole as the folder's file of that name.
inline void fuzz_write(const FuzzFolder &folder, const std::string &name, const uint8_t *data,
                       size_t size) {
    std::ofstream(folder.dir + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
}

} // namespace qor::fuzz
