// Any bytes as "qorclues.json": reading them never crashes and leaks
// nothing; every item the table then answers has both texts, and a class
// the file does not name answers nothing.
#include "fuzz/fuzz_folder.h"
#include "support/boot.h"
#include "windows/clue/clue_window.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool g_ready = false;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jclue_initclass();
    qor::fuzz::fuzz_folder("clues");
    g_ready = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_ready)
        LLVMFuzzerInitialize(nullptr, nullptr);
    const qor::fuzz::FuzzFolder &folder = qor::fuzz::fuzz_folder("clues");
    qor::fuzz::fuzz_write(folder, "qorclues.json", data, size);
    qor::jclue_cleartable();
    jclue_interface_fromfile("qorclues.json", folder.path);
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
