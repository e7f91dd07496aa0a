// Arbitrary bytes as a typed search: the tree, the normalised text and the
// statement are always made, and every statement prepares on an in-memory
// index with exactly as many parameters as it binds values.
#include "browser/index/index_schema.h"
#include "browser/search/search_normalize.h"
#include "browser/search/search_sql.h"
#include "browser/search/search_tokens.h"
#include "support/boot.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
sqlite3 *s_index = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    std::string error;
    if (sqlite3_open(":memory:", &s_index) != SQLITE_OK ||
        !qor::index::create_schema(s_index, error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 14)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    using namespace qor::search;
    TokenList list = unibrowser_search_searchstring_to_tokenlist(text.c_str());
    Elements elements;
    const std::string normal = normalized(list, elements);
    if (normal.size() > text.size() * 8 + 64)
        std::abort();
    for (bool builtin : {false, true}) {
        QueryBuilder b(list, builtin);
        b.head = "SELECT _filename FROM _things WHERE ";
        if (unibrowser_search_parse(b) != 0)
            continue;
        const std::string sql = b.querystring();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(s_index, sql.c_str(), -1, &stmt, &tail) != SQLITE_OK || !stmt)
            std::abort();
        for (const char *t = tail; *t; t++)
            if (*t != ' ')
                std::abort(); // one statement, nothing after it
        if (sqlite3_bind_parameter_count(stmt) != int(b.values.size()))
            std::abort();
        sqlite3_finalize(stmt);
    }
    return 0;
}
