/*
** docs/tours/tour_guide_read.cpp
** The tour file, read into its guide. A JSON dictionary found by name on
** the search path:
**
**   { "title": "<window title>",          default: "Welcome", translated
**     "locked": 0 | 1,                    default 1
**     "overlaycolor": [r, g, b, a],       default 0 0 0 0.4
**     "bgcolor": [r, g, b, a],            default 0.33 0.33 0.31 1
**     "size": [width, height],            default 800 600; only two values
**     "stops": [ { "id": "<stop>", "patcher": "<file>", "locked": 0 | 1,
**                  "lockedit": 0 | 1, "opaque": 0 | 1 } … ] }
**
** A stop that is not a dictionary, or has no "id", is passed over with an
** error naming the file. A later stop of an id is the one every move
** reaches; the array keeps both.
*/
#include "docs/tours/tour_guide.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/locatefile.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>

namespace {

symbol *sym(const char *name) { return gensym(name); }

qlong long_or(dictionary *d, const char *key, qlong fallback) {
    qlong v = 0;
    return dictionary_getlong(d, sym(key), &v) == QERR_NONE ? v : fallback;
}

// A colour of four numbers; anything else leaves the default.
void read_color(dictionary *d, const char *key, jrgba *color) {
    qlong count = 0;
    atom *values = nullptr;
    if (dictionary_getatoms(d, sym(key), &count, &values) != QERR_NONE || count != 4 || !values)
        return;
    double *out[4] = {&color->red, &color->green, &color->blue, &color->alpha};
    for (int i = 0; i < 4; ++i)
        if (atom_gettype(values + i) != ATOM_LONG && atom_gettype(values + i) != ATOM_FLOAT)
            return;
    for (int i = 0; i < 4; ++i)
        *out[i] = atom_getfloat(values + i);
}

void read_size(_tourguide *x, dictionary *d) {
    qlong count = 0;
    atom *values = nullptr;
    if (dictionary_getatoms(d, sym("size"), &count, &values) != QERR_NONE || count != 2 || !values)
        return;
    const qlong w = atom_getlong(values), h = atom_getlong(values + 1);
    // A window of no or negative size cannot be shown; keep the default.
    if (w > 0 && h > 0)
        x->width = w, x->height = h;
}

dictionary *as_dictionary(atom *a) {
    if (atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    auto *o = static_cast<object *>(atom_getobj(a));
    return o && object_classname(o) == sym("dictionary") ? reinterpret_cast<dictionary *>(o) : nullptr;
}

bool read_stop(_tourguide *x, atom *element, qlong index, _tourstop *stop) {
    dictionary *d = as_dictionary(element);
    if (!d) {
        object_error(&x->ob, "%s: tour stop %ld is not a dictionary", x->filename->name,
                     long(index + 1));
        return false;
    }
    symbol *id = nullptr;
    if (dictionary_getsym(d, sym("id"), &id) != QERR_NONE || !id) {
        object_error(&x->ob, "%s: tour stop %ld has no id", x->filename->name, long(index + 1));
        return false;
    }
    stop->id = id;
    symbol *patcher = nullptr;
    if (dictionary_getsym(d, sym("patcher"), &patcher) == QERR_NONE)
        stop->patcher = patcher;
    stop->locked = long_or(d, "locked", 1);
    stop->lockedit = long_or(d, "lockedit", 0);
    stop->notopaque = long_or(d, "opaque", 0) == 0 ? 1 : 0;
    return true;
}

void read_stops(_tourguide *x, dictionary *d) {
    object *array = nullptr;
    qlong count = 0;
    atom *values = nullptr;
    if (dictionary_getatomarray(d, sym("stops"), &array) != QERR_NONE || !array ||
        atomarray_getatoms(reinterpret_cast<atomarray *>(array), &count, &values) != QERR_NONE ||
        count <= 0 || !values)
        return;
    x->stops = static_cast<_tourstop *>(sysmem_newptrclear(sizeof(_tourstop) * size_t(count)));
    if (!x->stops)
        return;
    for (qlong i = 0; i < count; ++i) {
        _tourstop *stop = x->stops + x->stopcount;
        if (read_stop(x, values + i, i, stop)) {
            hashtab_store(x->stopsbyid, stop->id, stop);
            ++x->stopcount;
        }
    }
}

} // namespace

namespace qor {

bool tourguide_read(_tourguide *x) {
    char name[256];
    std::strncpy(name, x->filename ? x->filename->name : "", sizeof name - 1);
    name[sizeof name - 1] = '\0';
    int16_t path = 0;
    uint32_t type = 0;
    if (!name[0] || locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE)
        return false;
    dictionary *d = nullptr;
    dictionary_read(name, path, &d);
    if (!d)
        return false;
    symbol *title = nullptr;
    if (dictionary_getsym(d, sym("title"), &title) == QERR_NONE && title)
        x->title = title;
    x->locked = long_or(d, "locked", 1);
    read_color(d, "overlaycolor", &x->overlaycolor);
    read_color(d, "bgcolor", &x->bgcolor);
    read_size(x, d);
    read_stops(x, d);
    object_free(d);
    return x->stopcount > 0;
}

} // namespace qor
