/*
** dataview/table/table_window.cpp
** The settings go to the patcher as values, never as message text: a
** translated title may hold quotes, semicolons or "@".
*/
#include "dataview/table/table_window.h"
#include "dataview/table/jdataview_internal.h"

#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/help.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <cmath>

namespace qor {
namespace {

// Values as the window's dictionary takes them: six decimals.
double six_decimals(double v) { return std::round(v * 1e6) / 1e6; }

// Builds table windows and the viewer boxes inside them by filling dictionaries and handing these
// to the object makers. A window comes first, from table_window_new; table_window_viewer then
// places a box in it, and table_viewer_dataview gives such a box its data view. The makers return
// null on failure, so a caller has to test each result before going on to the next step.
dictionary *window_settings(const double r[4], symbol *title, const char *toolbarid) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    atom rect[4], white[4];
    for (int i = 0; i < 4; ++i) {
        // Rounding keeps the stored numbers short: 0.1234567 becomes 0.123457.
        atom_setfloat(rect + i, six_decimals(r[i]));
        atom_setfloat(white + i, 1.0);
    }
    dictionary_appendatoms(d, gensym("defrect"), 4, rect);
    dictionary_appendsym(d, gensym("title"), title);
    dictionary_appendatoms(d, gensym("bgcolor"), 4, white);
    dictionary_appendlong(d, gensym("presentation"), 0);
    dictionary_appendlong(d, gensym("noedit"), 1);
    // A null id is treated like an empty one, so gensym is not handed a null pointer.
    dictionary_appendsym(d, gensym("toolbarid"), gensym(toolbarid ? toolbarid : ""));
    return d;
}

} // namespace

object *table_window_new(const double rect[4], symbol *title, const char *toolbarid) {
    object *window = generated_patcher_new(window_settings(rect, title, toolbarid));
    if (!window)
        return nullptr;
    object_attr_setchar(window, gensym("locked"), 1);
    object_attr_setchar(window, gensym("enablehscroll"), 0);
    object_attr_setchar(window, gensym("enablevscroll"), 0);
    return window;
}

object *table_window_viewer(object *window, const char *classname, double width, double height,
                            const double frgba[4]) {
    dictionary *box = dictionary_new();
    if (!box)
        return nullptr;
    atom rect[4], front[4], back[4];
    // Placed at the origin with the window's full width and height, so that the box fills it.
    const double r[4] = {0, 0, width, height};
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(rect + i, r[i]);
        atom_setfloat(front + i, frgba[i]);
        atom_setfloat(back + i, 1.0);
    }
    dictionary_appendsym(box, gensym("qorclass"), gensym(classname));
    dictionary_appendatoms(box, gensym("patching_rect"), 4, rect);
    dictionary_appendsym(box, gensym("fontname"), gensym(systemfontname()));
    dictionary_appendfloat(box, gensym("fontsize"), 14.0);
    dictionary_appendfloat(box, gensym("rowheight"), 21.0);
    dictionary_appendatoms(box, gensym("frgba"), 4, front);
    dictionary_appendatoms(box, gensym("brgba"), 4, back);
    object *made = newobject_fromdictionary(window, box);
    // The dictionary is only needed while the box is made, so it is freed here whether or not that
    // worked.
    object_free(box);
    // A box of some other class counts as a failure, so a caller may treat a non-null result as a
    // record of the class it asked for.
    return made && object_classname(made) == gensym(classname) ? made : nullptr;
}

// The offset must lead to four consecutive doubles in the viewer's record, since the attribute is
// declared as four float64 values. The attribute has to be added to the class before its style,
// paint and default properties can be attached to it by name.
void table_viewer_addcolour(qorclass *c, const char *name, size_t offset, const char *fallback) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, nullptr,
                                           0, static_cast<qlong>(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, gensym(name), gensym("paint"), gensym("long"), 0, "1");
    class_attr_addattr_parse(c, gensym(name), gensym("default"), gensym("float64"), 0, fallback);
}

object *table_window_newbox(object *patcher, dictionary *inner) {
    if (!inner)
        return nullptr;
    dictionary *outer = dictionary_new();
    if (!outer) {
        // The function takes `inner` over in every case, so it must be freed even when it never
        // reached an outer dictionary.
        object_free(inner);
        return nullptr;
    }
    dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
    object *box = newobject_fromdictionary(patcher, outer);
    // Once appended, `inner` belongs to `outer` and goes with it; freeing it separately would free
    // it twice.
    object_free(outer);
    return box;
}

bool table_window_rect(object *window, double rect[4]) {
    object *view = window ? jpatcher_get_firstview(window) : nullptr;
    // Read into a local array first, so the caller's `rect` stays unchanged on failure. A view
    // reporting {10, 20, 0, 300} has no width and gives false.
    double r[4];
    if (!view || object_attr_getdouble_array(view, gensym("rect"), 4, r) != 4 || r[2] <= 0 ||
        r[3] <= 0)
        return false;
    for (int i = 0; i < 4; ++i)
        rect[i] = r[i];
    return true;
}

t_jdataview *table_viewer_dataview(jbox *box, double rowheight) {
    t_jdataview *dv = jdataview_new();
    if (!dv)
        return nullptr;
    jdataview_setclient(dv, &box->b_ob);
    jdataview_setautosizeright(dv, 1);
    jdataview_setautosizebottom(dv, 1);
    // The setter takes an integer, so a fraction is dropped: 21.7 becomes 21.
    jdataview_setheight(dv, static_cast<qlong>(rowheight));
    // If the box has no font name, the null is ignored by the setter and the data view keeps the
    // one it has.
    jdataview_setfontname(dv, jbox_get_fontname(&box->b_ob));
    jdataview_setfontsize(dv, jbox_get_fontsize(&box->b_ob));
    jdataview_setdragenabled(dv, 0);
    jdataview_link_inspector_colours(dv);
    return dv;
}

} // namespace qor
