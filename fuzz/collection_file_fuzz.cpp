// Any bytes as a collection or a collection list file: making them never
// crashes and leaks nothing; every full name a list gives is found again
// by that name, and what is written back reads as the same names.
#include "fuzz/fuzz_json.h"
#include "support/boot.h"
#include "browser/collections/collections.h"

#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG and the fuzzer
// reports the input.
void check(bool ok) {
    if (!ok)
        std::abort();
}

// Copies the symbol pointers out and frees only the array that held them; the symbols stay valid
// for later comparison.
std::vector<symbol *> names_of(collectionlist *list) {
    qlong n = 0;
    symbol **names = nullptr;
    check(collectionlist_getnames(list, &n, &names) == QERR_NONE);
    std::vector<symbol *> out(names, names + n);
    sysmem_freeptr(names);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    collection_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Runs for every input, so it has to tolerate repeated calls.
    collection_initclass();
    // One dictionary is tried both as a collection and as a list, so it is freed only after both
    // attempts.
    dictionary *d = qor::fuzz::json_input(data, size);
    if (!d)
        return 0;
    if (collection *c = collection_fromdictionary(d)) {
        check(collection_getname(c) && collection_getname(c)->name[0]);
        dictionary *back = collection_todictionary(c);
        collection *again = collection_fromdictionary(back);
        // Symbols are unique per name, so comparing pointers compares the names.
        check(again && collection_getname(again) == collection_getname(c));
        check(collection_gettype(again) == collection_gettype(c));
        if (collection *copy = collection_clone(c)) {
            check(collection_texts(copy) == collection_texts(c));
            object_free(copy);
        }
        object_free(again);
        object_free(back);
        object_free(c);
    }
    if (collectionlist *list = collectionlist_fromdictionary(d)) {
        const std::vector<symbol *> names = names_of(list);
        // The lookup need not return the same entry the name came from, only some collection that
        // is not a container.
        for (symbol *name : names) {
            collection *found = collectionlist_getnamed(list, name);
            check(found && collection_getkind(found) != COLLECTION_KIND_CONTAINER);
        }
        if (dictionary *back = collectionlist_todictionary(list)) {
            collectionlist *again = collectionlist_fromdictionary(back);
            // Vector equality also covers count and order: names a, b that came back as b, a would
            // abort.
            check(again && names_of(again) == names);
            object_free(again);
            object_free(back);
        }
        object_free(list);
    }
    object_free(d);
    return 0;
}
