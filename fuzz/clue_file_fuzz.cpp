// Any bytes as "qorclues.json": reading them never crashes and leaks
// nothing; every item the table then answers has both texts, and a class
// the file does not name answers nothing.
#include "support/boot.h"
#include "windows/clue/clue_window.h"

#include "qor/path.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_folder;
int16_t g_path = 0;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jclue_initclass();
    char name[] = "/tmp/qor_fuzz_clues_XXXXXX";
    check(mkdtemp(name) != nullptr);
    g_folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    check(path_frompathname((g_folder + "/").c_str(), &g_path, nullptr) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_folder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    std::ofstream(g_folder + "/qorclues.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    qor::jclue_cleartable();
    jclue_interface_fromfile("qorclues.json", g_path);
    for (const char *c : {"commands", "a", "jpatcher"})
        for (const char *item : {"a", "b", "open", "growbox"}) {
            const char *headline = nullptr, *text = nullptr;
            jclue_getmessage(c, item, &headline, &text);
            check((headline == nullptr) == (text == nullptr));
        }
    const char *headline = nullptr, *text = nullptr;
    jclue_getmessage("no class of a clue file \x01", "a", &headline, &text);
    check(!headline && !text);
    return 0;
}
