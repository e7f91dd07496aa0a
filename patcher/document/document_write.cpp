/*
** patcher/document/document_write.cpp
** The document writer: a patcher's settings in the fixed key order of the
** document format, then its boxes, lines and what the other subsystems
** keep in it. Subpatchers are written by their boxes, so one save walks
** the whole nesting; the outermost patcher of that walk is remembered.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/controller/controller_hooks.h"
#include "patcher/document/document_internal.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

using namespace qor;

namespace {

// Saves run on the main thread, one nesting at a time.
object *g_outermost = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// A null symbol and the symbol of the empty string count alike as unset.
bool empty(symbol *s) { return !s || !s->name[0]; }

// Writes the current value of the attribute attrname under the document's own key. The two names
// may differ: "default_fontsize" in the document is the patcher's "fontsize".
void put_attr(dictionary *d, const char *key, jpatcher *x, const char *attrname) {
    dictionary_appendattribute(d, sym(key), sym(attrname), &x->p_ob);
}

// The four numbers go in as one array of float atoms, in the order they are held.
void put_rect(dictionary *d, const char *key, const double *rect) {
    atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, rect[i]);
    dictionary_appendatoms(d, sym(key), 4, a);
}

// Step 2: the save view's visibility, else the root view's, else none.
bool visible(jpatcher *x) {
    // The save view answers for one save only: it is cleared as it is read, so the next save falls
    // back on the root view unless a save view has been set again.
    if (object *view = x->p_saveview) {
        x->p_saveview = nullptr;
        return object_attr_getlong(view, sym("visible")) != 0;
    }
    if (!x->p_views)
        return false;
    // The first root view in the list decides; without one the patcher counts as not visible.
    for (linklist_element *e = x->p_views->l_head; e; e = e->next) {
        auto *view = static_cast<object *>(e->item);
        if (view_is_root(view))
            return object_attr_getlong(view, sym("visible")) != 0;
    }
    return false;
}

// True for a visible subpatcher that is not the outermost of this save and whose box either has no
// "displaycontainingview" method or answers zero to it. It compares with g_outermost, so that must
// be set before the call.
bool shown_in_own_window(jpatcher *x, bool isvisible) {
    if (!isvisible || !x->box || g_outermost == &x->p_ob)
        return false;
    object *box = x->box;
    return !object_getmethod(box, sym("displaycontainingview")) ||
           !object_method(box, sym("displaycontainingview"));
}

// Rows 1 to 20.
void put_window(dictionary *d, jpatcher *x) {
    put_attr(d, "fileversion", x, "fileversion");
    jpatcher_appendappversiontodictionary(d);
    jpatcher_appendclassnamespacetodictionary(&x->p_ob, d);
    const double *o = x->openrect;
    // "rect" comes from defrect when the first or the last pair of openrect is zero, and
    // "openrect" is written when any of its numbers is not. So 0 0 0 0 gives only "rect", 100 100
    // 640 480 only "openrect", and 0 0 640 480 gives both.
    if ((o[0] == 0 && o[1] == 0) || (o[2] == 0 && o[3] == 0))
        put_rect(d, "rect", x->defrect);
    if (o[0] != 0 || o[1] != 0 || o[2] != 0 || o[3] != 0)
        put_attr(d, "openrect", x, "openrect");
    put_attr(d, "bglocked", x, "bglocked");
    put_attr(d, "openinpresentation", x, "openinpresentation");
    put_attr(d, "default_fontsize", x, "fontsize");
    put_attr(d, "default_fontface", x, "fontface");
    put_attr(d, "default_fontname", x, "fontname");
    // The flag is stored as 2 for on and 1 for off, so a written value is never 0;
    // "gridsnaponopen" below does the same.
    dictionary_appendlong(d, sym("gridonopen"), x->gridonopen ? 2 : 1);
    put_attr(d, "gridsize", x, "gridsize");
    dictionary_appendlong(d, sym("gridsnaponopen"), x->gridsnaponopen ? 2 : 1);
    // Here key and attribute share one name, and the order of this list is the order of the rows.
    for (const char *key : {"objectsnaponopen", "statusbarvisible", "toolbarvisible",
                            "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned",
                            "bottomtoolbarpinned"})
        put_attr(d, key, x, key);
}

// Rows 21 to 41.
void put_settings(dictionary *d, jpatcher *x) {
    for (const char *key : {"toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime"})
        put_attr(d, key, x, key);
    dictionary_appendlong(d, sym("imprint"), 0);
    for (const char *key : {"enablehscroll", "enablevscroll", "devicewidth", "description",
                            "digest", "tags", "style", "subpatcher_template"})
        put_attr(d, key, x, key);
    // From here on a row may be missing: this one is written only when the flag is off, the
    // closed, disabled and isolated flags below only when they are on.
    if (!x->showrootpatcherontab)
        dictionary_appendlong(d, sym("showrootpatcherontab"), 0);
    if (x->p_tab)
        put_attr(d, "showontab", x, "showontab");
    if (x->helpsidebarclosed)
        dictionary_appendlong(d, sym("helpsidebarclosed"), 1);
    if (x->workspacedisabled)
        dictionary_appendlong(d, sym("workspacedisabled"), 1);
    if (x->isolateaudio)
        dictionary_appendlong(d, sym("isolateaudio"), 1);
    jpatcher_savedependencies(&x->p_ob, d);
    // These three names are left out while unset, rather than written as empty strings.
    if (!empty(x->globalpatchername))
        put_attr(d, "globalpatchername", x, "globalpatchername");
    if (!empty(x->defaultfocusbox))
        put_attr(d, "defaultfocusbox", x, "defaultfocusbox");
    if (!empty(x->title))
        put_attr(d, "title", x, "title");
}

// Rows 47 and 48: what the attribute definer and an owned project keep.
void put_companions(dictionary *d, jpatcher *x) {
    // The definer stays null when nothing is stored under this name; otherwise it writes its own
    // entries straight into the dictionary.
    void *definer = nullptr;
    if (object_obex_lookup(x, sym("##attributedefiner##"), &definer) == QERR_NONE && definer &&
        object_getmethod(static_cast<object *>(definer), sym("saveattributes")))
        object_method(static_cast<object *>(definer), sym("saveattributes"), x, d);
    // A project the patcher merely refers to is not written, only one it owns, and nothing is
    // added when "serialize" returns null.
    if (x->project && x->p_projectowned && object_getmethod(x->project, sym("serialize")))
        if (auto *serialized =
                static_cast<object *>(object_method(x->project, sym("serialize"))))
            dictionary_appenddictionary(d, sym("project"), serialized);
}

// Must run after put_settings, because it looks at the "tags" and "description" rows already in
// the dictionary.
void put_snippetinfo(dictionary *d, jpatcher *x) {
    if (!x->p_snippetinfo)
        return;
    // The information follows the boxes as they are now.
    if (auto update = patchers_hooks().snippetinfo_update)
        update(&x->p_ob, nullptr, x->p_snippetinfo, 0, nullptr);
    for (const char *key : {"tags", "description"}) {
        // Both start as null for each key, so a missing row counts as empty. With "tags" empty in
        // the document and "synth" in the snippet information, the row becomes "synth"; a
        // patcher's own "drum" would stay.
        symbol *mine = nullptr, *theirs = nullptr;
        dictionary_getsym(d, sym(key), &mine);
        if (empty(mine) && dictionary_getsym(x->p_snippetinfo, sym(key), &theirs) == QERR_NONE &&
            !empty(theirs))
            dictionary_appendsym(d, sym(key), theirs); // in place: the key keeps its row
    }
    // The document gets a clone, so that p_snippetinfo remains the patcher's own dictionary after
    // the save.
    if (dictionary *copy = dictionary_clone(x->p_snippetinfo))
        dictionary_appenddictionary(d, sym("snippetinfo"), &copy->d_ob);
    if (auto tell = patchers_hooks().snippet_written)
        tell(&x->p_ob, x->p_snippetinfo);
}

} // namespace

namespace qor {

// Null except while a save is running.
object *document_outermost() { return g_outermost; }

} // namespace qor

extern "C" {

// Everything is gathered in a new inner dictionary, which joins d under "patcher" only at the end.
// Boxes holding subpatchers lead back here, so calls nest. The order of the calls is the key order
// of the document.
qerr jpatcher_appendtodictionary(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return QERR_GENERIC;
    dictionary *inner = dictionary_new();
    if (!inner)
        return QERR_OUTOFMEM;
    // Only the call that finds no mark sets it, and the same call clears it below; nested calls
    // leave it alone. The early returns come before this point, so they cannot leave a mark
    // behind.
    bool outermost = !g_outermost;
    if (outermost)
        g_outermost = p;
    // Asked once and kept, because asking clears the save view and a second call could answer
    // differently.
    bool isvisible = visible(x);
    put_window(inner, x);
    put_settings(inner, x);
    if (shown_in_own_window(x, isvisible))
        dictionary_appendlong(inner, sym("visible"), 1);
    // The 0 asks for all boxes and, below, all lines, not just the marked ones.
    jpatcher_doappendboxestodictionary(p, inner, 0);
    jpatcher_doappendlinestodictionary(p, inner, 0);
    if (auto groups = patchers_hooks().boxgroups_appendtodictionary)
        groups(p, inner);
    if (PatchersHooks &h = patchers_hooks(); h.parameter_hub)
        if (object *hub = h.parameter_hub(p, 0))
            object_method(hub, sym("appendtodictionary"), inner);
    // The mapping table belongs to the top-level patcher; it is written
    // also without a hub, so that no mapping is lost on save.
    if (auto mappings = controller_hooks().map_appendtodictionary;
        mappings && !jpatcher_getparentpatcher(p))
        mappings(p, inner);
    // As with the mappings, only a patcher without a parent writes the dependency cache.
    if (!jpatcher_getparentpatcher(p))
        jpatcher_doappenddependencycachetodictionary(p, inner, 0);
    put_companions(inner, x);
    put_snippetinfo(inner, x);
    jpatcher_snapshot_appendtodictionary(p, inner);
    jpatcher_boxstyles_appendtodictionary(p, inner);
    jpatcher_toolbarmods_appendtodictionary(p, inner);
    if (auto colours = patchers_hooks().jpatcher_stylecolors_appendtodictionary)
        colours(p, inner);
    // Cleared after the last writer has run, since any of them may ask for document_outermost().
    if (outermost)
        g_outermost = nullptr;
    return dictionary_appenddictionary(d, sym("patcher"), &inner->d_ob);
}

qerr jpatcher_appendappversiontodictionary(dictionary *d) {
    if (!d)
        return QERR_GENERIC;
    dictionary *v = dictionary_new();
    if (!v)
        return QERR_OUTOFMEM;
    // The version is packed with four bits to each part: 0x123 would give major 1, minor 2 and
    // revision 3.
    const qlong packed = qorversion();
    dictionary_appendlong(v, sym("major"), (packed >> 8) & 0xf);
    dictionary_appendlong(v, sym("minor"), (packed >> 4) & 0xf);
    dictionary_appendlong(v, sym("revision"), packed & 0xf);
    dictionary_appendsym(v, sym("architecture"), sym("x64"));
    dictionary_appendlong(v, sym("modernui"), 1);
    return dictionary_appenddictionary(d, sym("appversion"), &v->d_ob);
}

void jpatcher_snapshot_appendtodictionary(object *p, dictionary *d) {
    object *list = jpatcher_get_snapshotlist(p);
    if (list && d && object_getmethod(list, sym("appendtodictionary")))
        object_method(list, sym("appendtodictionary"), d);
}

// A patcher with no class namespace set is written as "box", so the row is there for every valid
// patcher.
void jpatcher_appendclassnamespacetodictionary(object *p, dictionary *d) {
    jpatcher *x = patcher_record(p);
    if (x && d)
        dictionary_appendsym(d, sym("classnamespace"),
                             empty(x->classnamespace) ? sym("box") : x->classnamespace);
}

} // extern "C"
