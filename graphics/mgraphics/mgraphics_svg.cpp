/*
** graphics/mgraphics/mgraphics_svg.cpp
** "mgraphics_svg": one SVG drawing, read from text or a file, with an
** optional colour map that recolours it for rendering. The map follows
** the drawing: a new drawing gets the map's pairs again.
*/
#include "graphics/mgraphics/mgraphics_record.h"

#include "core/classes/class_record.h"
#include "qor/symbol.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/locatefile.h"
#include "qor/obex.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace qor {
namespace {

// Keeps one parsed drawing together with a list of colour pairs, from which the colour map is
// built. Setting a drawing replaces the old one and rebuilds the map, mapcolor extends list and
// map together, and mapreset empties both. The held drawing itself is not recoloured:
// mgraphics_svg_drawing applies the map when a caller asks for something to render. Until set-up
// has stored the class here, the lookup and mgraphics_svg_new_from answer null.
qorclass *s_class = nullptr;

// Leaves the pairs alone, so that rebuild_map can still read them; m_mapreset deletes them as
// well.
void drop_map(t_mgraphics_svg *x) {
    jsvg_remap_destroy(x->remap);
    x->remap = nullptr;
}

// Makes the map again for the drawing held now, with every pair; none
// without a drawing.
void rebuild_map(t_mgraphics_svg *x) {
    drop_map(x);
    if (!x->svg || !x->pairs || x->pairs->empty())
        return;
    x->remap = jsvg_remap_create(x->svg);
    for (const MgraphicsColorPair &p : *x->pairs)
        jsvg_remap_addcolor(x->remap, &p.from, &p.to);
}

// A guess from the content: "</" anywhere is enough, while a plain name such as "logo.svg" matches
// none of the three and is looked up as a file.
bool is_xml(const char *text) {
    return std::strstr(text, "<svg") || std::strstr(text, "<SVG") || std::strstr(text, "</");
}

t_jsvg *load(t_mgraphics_svg *x, const char *text) {
    if (is_xml(text)) {
        t_jsvg *svg = jsvg_create_from_xmlstring(text);
        if (!svg)
            object_error(x, "could not create svg object from XML string");
        return svg;
    }
    char name[2048];
    // strncpy writes no end mark when the text fills the buffer, so the last byte is set by hand;
    // longer names are cut to 2047 characters.
    std::strncpy(name, text, sizeof name - 1);
    name[sizeof name - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE) {
        object_error(x, "could not locate svg file: %s", name);
        return nullptr;
    }
    t_jsvg *svg = jsvg_create_from_file(name, path);
    if (!svg)
        object_error(x, "could not create svg object for file: %s", name);
    return svg;
}

// Returns 0 with a drawing and -1 without. An argument that is neither a symbol nor a string
// object, or none at all, simply empties the object.
qlong setsvg(t_mgraphics_svg *x, qlong argc, atom *argv) {
    const char *text = nullptr;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        text = atom_getsym(argv)->name;
    else if (argc > 0 && atom_gettype(argv) == ATOM_OBJ &&
             object_classname_compare(atom_getobj(argv), gensym("string")))
        text = string_getptr(static_cast<stringobj *>(atom_getobj(argv)));
    // The old drawing goes before the new one is read, so a failed load leaves no drawing instead
    // of the previous one.
    jsvg_destroy(x->svg);
    x->svg = text ? load(x, text) : nullptr;
    x->loaded = x->svg ? 1 : 0;
    // The pairs outlive a failed load too, and the next drawing that loads gets them.
    rebuild_map(x);
    return x->svg ? 0 : -1;
}

// Reports twice with different values: rv gets 1 for success and 0 for failure, the method result
// is 0 or -1.
void *m_setsvg(t_mgraphics_svg *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const qlong done = setsvg(x, argc, argv);
    if (rv)
        atom_setlong(rv, done == 0 ? 1 : 0);
    return reinterpret_cast<void *>(intptr_t(done));
}

// Reads two rgba colours, the one to replace and then its replacement: "0 0 0 1 1 0 0 1" maps
// opaque black to opaque red. Numbers after the eighth are ignored.
void *m_mapcolor(t_mgraphics_svg *x, symbol *, qlong argc, atom *argv) {
    if (argc < 8)
        return mgraphics_fail();
    if (!x->svg) {
        object_error(x, "mgraphics_svg: mapcolor needs a drawing: send setsvg first");
        return mgraphics_fail();
    }
    MgraphicsColorPair p;
    p.from = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
              atom_getfloat(argv + 3)};
    p.to = {atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6),
            atom_getfloat(argv + 7)};
    if (!x->pairs)
        x->pairs = new std::vector<MgraphicsColorPair>;
    // Stored as well as added to the map, because the map is thrown away with the next setsvg and
    // only this list can restore it.
    x->pairs->push_back(p);
    if (!x->remap)
        x->remap = jsvg_remap_create(x->svg);
    jsvg_remap_addcolor(x->remap, &p.from, &p.to);
    return nullptr;
}

void *m_mapreset(t_mgraphics_svg *x) {
    drop_map(x);
    delete x->pairs;
    x->pairs = nullptr;
    return nullptr;
}

qerr size_get(t_mgraphics_svg *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    // Uses the caller's atoms when there are at least two; otherwise *argv is pointed at new
    // memory, which passes to the caller.
    if (!*argv || *argc < 2) {
        *argv = static_cast<atom *>(sysmem_newptr(2 * sizeof(atom)));
        if (!*argv)
            return QERR_GENERIC;
    }
    *argc = 2;
    double w = 0, h = 0;
    jsvg_get_size(x->svg, &w, &h);
    atom_setfloat(*argv, w);
    atom_setfloat(*argv + 1, h);
    return QERR_NONE;
}

void *svg_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_mgraphics_svg *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // These must be set before setsvg runs, since it destroys the drawing and map it finds here. A
    // failed load still yields an object, with loaded at 0.
    x->svg = nullptr;
    x->loaded = 0;
    x->remap = nullptr;
    x->pairs = nullptr;
    if (argc > 0)
        setsvg(x, argc, argv);
    return x;
}

void svg_free(t_mgraphics_svg *x) {
    m_mapreset(x);
    jsvg_destroy(x->svg);
    x->svg = nullptr;
}

} // namespace

void mgraphics_svg_initclass() {
    qorclass *c = class_new("mgraphics_svg", as_method(svg_new), as_method(svg_free),
                            sizeof(t_mgraphics_svg), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_mgraphics_svg, obex));
    class_addattr(c, attr_offset_new(gensym("loaded"), gensym("long"), ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, qlong(offsetof(t_mgraphics_svg, loaded))));
    class_addattr(c, attr_offset_array_new(gensym("size"), gensym("float32"), 2,
                                           ATTR_FLAG_USER_NOSET, as_method(size_get), nullptr, 0,
                                           0));
    class_addmethod(c, as_method(m_setsvg), "setsvg", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_mapcolor), "mapcolor", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_mapreset), "mapreset", 0);
    object_addattr_parse(class_getmethod_object(c, gensym("setsvg")), gensym("atomex"),
                         gensym("long"), 0, "1");
    class_register(gensym("nobox"), c);
    s_class = c;
}

t_mgraphics_svg *mgraphics_svg_of(object *o) {
    return o && s_class && object_class(o) == s_class ? reinterpret_cast<t_mgraphics_svg *>(o)
                                                      : nullptr;
}

// A non-null answer does not mean that a drawing was read; the svg field tells that.
t_mgraphics_svg *mgraphics_svg_new_from(qlong argc, atom *argv) {
    return s_class ? static_cast<t_mgraphics_svg *>(svg_new(nullptr, argc, argv)) : nullptr;
}

t_jsvg *mgraphics_svg_drawing(t_mgraphics_svg *x, bool *copy) {
    *copy = false;
    if (!x->remap || !x->svg)
        return x->svg;
    t_jsvg *recoloured = nullptr;
    jsvg_remap_perform(x->remap, &recoloured);
    // When recolouring gives nothing, the drawing is rendered in its own colours, and *copy stays
    // false so that the caller does not destroy what the object owns.
    if (!recoloured)
        return x->svg;
    *copy = true;
    return recoloured;
}

} // namespace qor
