// Any bytes as "userhistory.qorpref": reading them never crashes and leaks
// nothing; every class the file names then holds each text once with
// dates that fall from newest to oldest, and what is written back reads
// again into the same lists.
#include "support/boot.h"
#include "browser/history/userhistory.h"
#include "fuzz_json.h"

#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string g_file;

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
    int16_t folder = 0;
    char full[PATH_CHARS_MAX] = "";
    check(preferences_path(nullptr, 1, &folder) == QERR_NONE);
    check(path_toabsolutesystempath(folder, "userhistory.qorpref", full) == QERR_NONE);
    g_file = full;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_file.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    userhistory_clear();
    qor::history::userhistory_restore();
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
    std::remove(g_file.c_str());
    return 0;
}
