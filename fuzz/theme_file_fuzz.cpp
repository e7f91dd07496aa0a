// Arbitrary bytes as a theme file: whatever JSON they make, the theme
// applier takes the colour entries and style defaults it can and skips the
// rest, and the table it leaves saves back as a theme that applies again.
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_theme.h"
#include "styles/inheritance/default_style.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool is(const atom &a, const char *classname) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj &&
           object_classname_compare(a.a_w.w_obj, gensym(classname));
}

// Every colour of the table must survive its own theme form.
void round_trip() {
    dictionary *saved = jcolor_create_current_theme_dictionary(2);
    if (!saved)
        return;
    qlong before = 0, after = 0;
    symbol **ids = nullptr;
    jcolor_getnames(&before, &ids);
    if (ids)
        sysmem_freeptr(ids);
    if (jcolor_applytheme(saved, 2) != QERR_NONE)
        std::abort();
    jcolor_getnames(&after, &ids);
    if (ids)
        sysmem_freeptr(ids);
    if (after != before)
        std::abort();
    object_free(saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jcolor_initclass();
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
        if (is(value, "dictionary")) {
            jcolor_applytheme(reinterpret_cast<dictionary *>(value.a_w.w_obj), 0);
            jcolor_applytheme(reinterpret_cast<dictionary *>(value.a_w.w_obj), 2);
            round_trip();
        }
        object_free(value.a_w.w_obj);
    }
    if (reader)
        object_free(reader);
    std::free(bytes);
    // Each input starts from an empty table and the factory style colours.
    qor::jcolor_clear();
    style_resetdefault();
    return 0;
}
