// Arbitrary bytes as the JSON of a search dictionary run against a small
// index: the search answers 0 with "results" or -1 without, never runs a
// key that is no column, and leaves the index's rows as they were.
#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "support/boot.h"

#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Counts through the same database layer the search uses, so the figure is the table's state at
// the time of the call. A failed query aborts, which keeps an error from passing for a count.
qlong rows() {
    object *result = nullptr;
    if (qor::index::query_bound(&result, "SELECT count(*) FROM _things", {}) != QERR_NONE)
        std::abort();
    const qlong n = db_result_long(result, 0, 0);
    object_free(result);
    return n;
}

// Baseline for every input: set once at start-up after the insert, then compared after each
// search. All inputs share the one index, so a row added or removed by any of them shows.
qlong s_rows = 0;
std::string s_folder;

// Closes the index before deleting its folder. The error_code overload keeps a failed removal from
// throwing inside an exit handler.
void remove_index() {
    qor::index::close();
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/qor_search_dictionary_XXXXXX";
    if (!mkdtemp(folder) || !qor::index::open(std::string(folder) + "/contentindex.db"))
        std::abort();
    s_folder = folder;
    std::atexit(remove_index);
    qor::index::query_bound(nullptr,
                            "INSERT INTO _things (_filename, _path, _kind, _name, _status)"
                            " VALUES ('a.txt', '/x', 'textfile', 'a', ''),"
                            " ('b.qorpat', '/x', 'patcher', 'b', '')",
                            {});
    s_rows = rows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 14)
        return 0;
    // The copy supplies the terminating zero the parser relies on, as it is given no size; an
    // input with a zero byte inside is therefore parsed only up to it.
    const std::string text(reinterpret_cast<const char *>(data), size);
    dictionary *query = nullptr;
    char reason[JSONREADER_ERRORSTRING_MAX] = "";
    if (dictobj_dictionaryfromstring(&query, text.c_str(), 0, reason) != QERR_NONE || !query)
        return 0;
    dictionary *answer = dictionary_new();
    const qerr err = qordb_search(answer, query);
    // Both mismatches abort: success without "results", and an error that still left "results"
    // behind.
    if ((err == QERR_NONE) != (dictionary_hasentry(answer, gensym("results")) != 0))
        std::abort();
    // The same dictionary stands in both places, so the combined search must cope with sharing; it
    // is freed once below.
    dictionary *both[] = {query, query};
    dictionary *again = dictionary_new();
    qordb_search_or(again, 2, both);
    object_free(again);
    object_free(answer);
    object_free(query);
    if (rows() != s_rows)
        std::abort();
    return 0;
}
