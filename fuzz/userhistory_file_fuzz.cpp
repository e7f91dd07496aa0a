// Any bytes as "userhistory.qorpref": reading them never crashes and leaks
// nothing; every class the file names then holds each text once with
// dates that fall from newest to oldest, and what is written back reads
// again into the same lists.
#include "fuzz/fuzz_folder.h"
#include "support/boot.h"
#include "browser/history/userhistory.h"
#include "fuzz_json.h"

#include "qor/path.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string g_folder, g_file;
int16_t g_path = 0;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The class's texts in order, checking the list's rules on the way.
std::vector<symbol *> listed(symbol *cls) {
    qlong n = 0;
    historyentry *found = nullptr;
    userhistory_search(cls, "", &n, &found);
    std::vector<symbol *> texts;
    std::set<symbol *> seen;
    for (qlong i = 0; i < n; i++) {
        check(found[i].text && found[i].text->name[0] && found[i].kind && found[i].othertext);
        check(seen.insert(found[i].text).second);
        check(i == 0 || found[i].date < found[i - 1].date);
        texts.push_back(found[i].text);
    }
    sysmem_freeptr(found);
    return texts;
}

std::vector<symbol *> keys(dictionary *d) {
    std::vector<symbol *> out;
    for (qlong i = 0; d && i < dictionary_getentrycount(d); i++)
        if (symbol *k = dictionary_getorderedkey(d, i))
            out.push_back(k);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    g_folder = qor::fuzz::fuzz_folder("userhistory").dir;
    g_file = g_folder + "/userhistory.qorpref";
    g_path = qor::fuzz::fuzz_folder("userhistory").path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_file.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    userhistory_clear();
    qor::history::userhistory_restorefile(g_path);
    dictionary *d = qor::fuzz::json_input(data, size);
    std::vector<std::vector<symbol *>> before;
    for (symbol *k : keys(d))
        before.push_back(listed(k));
    // Written back and read again, each class holds what it held.
    dictionary *written = qor::history::userhistory_todictionary();
    userhistory_clear();
    qor::history::userhistory_restorefrom(written);
    object_free(written);
    size_t i = 0;
    for (symbol *k : keys(d))
        check(listed(k) == before[i++]);
    if (d)
        object_free(d);
    userhistory_clear();
    return 0;
}
