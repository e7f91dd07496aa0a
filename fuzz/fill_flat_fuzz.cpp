// Arbitrary bytes as a box dictionary's flat fill entries: whatever JSON
// they make, "bgfillcolor_" keys of any value are read into an object's
// fill (only the keys its fill has), the fill reads as a record, and its
// own flat form reads back into a second object to the same entries.
#include "styles/fills/fills.h"
#include "tests/styles/fills/fill_fixture.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

qorclass *g_class = nullptr;
dictionary *g_fill = nullptr;

// Every key a fill can have, so that every flat key is read.
dictionary *full_fill() {
    t_fillspec s = {};
    s.gradient = 1;
    s.points = 1;
    s.pt2 = {1, 1};
    s.angle = 270;
    s.proportion = 0.39;
    dictionary *d = dictionary_new();
    fillspec_setdictionary(&s, d);
    return d;
}

qlong entries(dictionary *d) { return d ? dictionary_getentrycount(d) : 0; }

void read_into_fill(dictionary *flat) {
    using qor::test::Filled;
    symbol *attr = gensym("bgfillcolor");
    Filled *x = qor::test::filled_new(g_class, g_fill);
    fill_fromdictionary(x, attr, flat, 1);
    t_fillspec spec = {};
    if (object_attr_getfillspec(x, attr, &spec) != QERR_NONE)
        std::abort();
    dictionary *again = dictionary_new();
    fill_appendtodictionary(x->fill, attr, again);
    Filled *y = qor::test::filled_new(g_class, g_fill);
    fill_fromdictionary(y, attr, again, 0);
    if (entries(y->fill) != entries(x->fill))
        std::abort();
    object_free(again);
    object_free(y);
    object_free(x);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    g_class = qor::test::filled_class(FILL_ATTR_SAVE);
    g_fill = full_fill();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    if (reader && jsonreader_parse_len(reader, bytes, static_cast<qlong>(size), &value) == 0) {
        if (value.a_type == ATOM_OBJ && value.a_w.w_obj &&
            object_classname_compare(value.a_w.w_obj, gensym("dictionary")))
            read_into_fill(reinterpret_cast<dictionary *>(value.a_w.w_obj));
        object_free(value.a_w.w_obj);
    }
    if (reader)
        object_free(reader);
    std::free(bytes);
    return 0;
}
