/*
** patcher/document/document_read.cpp
** Applying a whole document to a patcher: its settings in the order of
** the format, the file it came from, its snippet information and toolbar
** changes, and then its contents through the paste.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/symbol.h"

#include <cstring>

using namespace qor;

namespace {

// Loads a document in fixed steps that feed one another. jpatcher_fromdictionary resets the
// patcher, then reads identity, settings, window and file before the paste makes boxes and lines,
// because later steps use fields that earlier ones set: the file version decides the font
// conversion, openrect adjusts the default rectangle, and vol decides whether the paste opens an
// event context. Many keys pass through object_attr_setvalueof so that the attribute setters run;
// others go straight into jpatcher fields.
symbol *sym(const char *text) { return gensym(text); }

// The key's value through the attribute's own setter; a missing key
// leaves the attribute as it is.
void set_attr(jpatcher *x, dictionary *d, const char *key, const char *attrname) {
    // A key with an empty value counts as missing.
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym(key), &n, &v) == QERR_NONE && n > 0)
        object_attr_setvalueof(&x->p_ob, sym(attrname), n, v);
}

// For keys whose attribute has the same name. The order of the names is the order in which the
// setters run.
void set_attrs(jpatcher *x, dictionary *d, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        set_attr(x, d, key, key);
}

// Through the setter, so that a colour read becomes the patcher's own
// only where it differs from what it would inherit.
void set_colour(jpatcher *x, dictionary *d, const char *key, const char *attrname) {
    qlong n = 0;
    atom *v = nullptr;
    // Fewer than four components are ignored, and those beyond the fourth are dropped.
    if (dictionary_getatoms(d, sym(key), &n, &v) == QERR_NONE && n >= 4)
        object_attr_setvalueof(&x->p_ob, sym(attrname), 4, v);
}

// Steps 4 and 5: the arguments an abstraction was given, the version and
// the class namespace.
void read_identity(jpatcher *x, dictionary *d) {
    qlong n = 0;
    atom *v = nullptr;
    // Adds the arguments as an attribute of this one patcher, then marks it invisible. The paste
    // reads it back to fill "#" arguments in saved parameters, so it must exist before
    // jpatcher_pastefromdictionary runs.
    if (dictionary_getatoms(d, sym("arguments"), &n, &v) == QERR_NONE && n > 0 &&
        object_addattr_atoms(x, sym("arguments"), sym("atom"), 0, n, v) == QERR_NONE)
        object_attr_addattr_parse(x, sym("arguments"), sym("invisible"), sym("long"), 0, "1");
    // A document without the key counts as version 0, which turns on the font size conversion in
    // read_settings.
    qlong version = 0;
    dictionary_getlong(d, sym("fileversion"), &version);
    x->fileversion = version;
    symbol *ns = nullptr;
    dictionary_getsym(d, sym("classnamespace"), &ns);
    // An empty name counts as missing too. "box" is also the namespace for which the dependency
    // cache collects classes.
    x->classnamespace = ns && ns->name[0] ? ns : sym("box");
}

// Steps 6 to 12.
void read_settings(jpatcher *x, dictionary *d, qlong *imprint) {
    set_attrs(x, d, {"rect", "defrect", "openrect"});
    // Key and attribute names differ here, as they do for the default font keys below, so these
    // cannot join a set_attrs list.
    set_colour(x, d, "bgcolor", "locked_bgcolor");
    set_colour(x, d, "editing_bgcolor", "editing_bgcolor");
    set_attr(x, d, "default_fontname", "fontname");
    set_attr(x, d, "default_fontface", "fontface");
    set_attr(x, d, "default_fontsize", "fontsize");
    // Version-0 documents gave font sizes in the units of another screen
    // resolution and another measure of the font's height.
    double size = 0;
    // Must follow the font name above, since the ratio is asked for x->fontname. The size is taken
    // from the document again, not from the attribute. A stored 12 with a ratio of 1.25 becomes 12
    // * 1.3333 / 1.25 = 12.8; without the hook, or with a ratio of 0 or less, the size set above
    // stands.
    PatchersHooks &h = patchers_hooks();
    if (x->fileversion == 0 && h.font_heightratio &&
        dictionary_getfloat(d, sym("default_fontsize"), &size) == QERR_NONE)
        if (double ratio = h.font_heightratio(x->fontname, size); ratio > 0)
            object_attr_setfloat(&x->p_ob, sym("fontsize"), size * 1.333333333333 / ratio);
    set_attrs(x, d, {"subpatcher_template", "bglocked", "boxanimatetime", "openinpresentation",
                     "globalpatchername", "toolbarid", "tallnewobj"});
    qlong grid = 0;
    // Only the value 2 sets this flag; 0, 1 and a missing key all clear it.
    x->gridonopen = dictionary_getlong(d, sym("gridonopen"), &grid) == QERR_NONE && grid == 2;
    grid = 0;
    x->gridsnaponopen =
        dictionary_getlong(d, sym("gridsnaponopen"), &grid) == QERR_NONE && grid == 2;
    set_attrs(x, d, {"objectsnaponopen", "statusbarvisible", "toolbarvisible",
                     "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned",
                     "bottomtoolbarpinned", "toolbars_unpinned_last_save", "enablehscroll",
                     "enablevscroll", "defaultfocusbox"});
    dictionary_getlong(d, sym("imprint"), imprint);
    set_attrs(x, d, {"devicewidth", "showrootpatcherontab", "showontab", "workspacedisabled",
                     "helpsidebarclosed", "description", "digest", "tags", "saveundostack",
                     "isolateaudio", "style"});
}

// Steps 14 to 18.
void read_window(jpatcher *x, dictionary *d) {
    qlong n = 0;
    atom *v = nullptr;
    // Any count but two leaves the spacing as it was.
    if (dictionary_getatoms(d, sym("gridsize"), &n, &v) == QERR_NONE && n == 2) {
        x->gridsize[0] = atom_getfloat(v);
        x->gridsize[1] = atom_getfloat(v + 1);
    }
    symbol *name = nullptr;
    if (dictionary_getsym(d, sym("name"), &name) == QERR_NONE && name)
        x->name = name;
    set_attrs(x, d, {"title", "noedit"});
    // openrect, set in read_settings, overrides defrect, with origin and size judged apart. An
    // openrect of 0 0 640 480 over a defrect of 100 100 400 300 gives 100 100 640 480. A pair with
    // one zero counts as not given, so an origin of 0 50 is passed over.
    if (x->openrect[0] != 0 && x->openrect[1] != 0) {
        x->defrect[0] = x->openrect[0];
        x->defrect[1] = x->openrect[1];
    }
    if (x->openrect[2] != 0 && x->openrect[3] != 0) {
        x->defrect[2] = x->openrect[2];
        x->defrect[3] = x->openrect[3];
    }
    // Only the view at index 0 gets the rectangle. With no views, defrect alone carries it.
    if (x->p_views && linklist_getsize(x->p_views) > 0) {
        atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, x->defrect[i]);
        object_attr_setvalueof(linklist_getindex(x->p_views, 0), sym("rect"), 4, r);
    }
}

// Step 19: the document's file, from the keys or the loader's entries.
void read_file(jpatcher *x, dictionary *d) {
    symbol *filename = nullptr;
    // The document's key wins and the patcher's obex entry is the fallback; name and volume are
    // looked up separately, so they may come from different places.
    if (dictionary_getsym(d, sym("filename"), &filename) != QERR_NONE)
        object_obex_lookupsym(x, sym("filename"), &filename);
    qlong vol = 0;
    bool hasvol = dictionary_getlong(d, sym("vol"), &vol) == QERR_NONE ||
                  object_obex_lookuplong(x, sym("vol"), &vol) == QERR_NONE;
    // A name is used only together with a volume. A volume alone is still stored, while a name
    // alone changes nothing.
    if (filename && filename->name[0] && hasvol)
        jpatcher_filename(&x->p_ob, filename->name, static_cast<int16_t>(vol));
    else if (hasvol)
        x->vol = vol;
}

void read_snippetinfo(jpatcher *x, dictionary *d) {
    object *info = nullptr;
    if (dictionary_getdictionary(d, sym("snippetinfo"), &info) != QERR_NONE || !info)
        return;
    if (x->p_snippetinfo)
        object_free(x->p_snippetinfo);
    // A clone, since the original stays part of the document.
    x->p_snippetinfo = dictionary_clone(reinterpret_cast<dictionary *>(info));
}

} // namespace

extern "C" {

// Accepts the document with or without an outer "patcher" dictionary. A null document or an object
// without a patcher record also returns QERR_NONE, so that result does not prove anything was
// read.
qerr jpatcher_fromdictionary(object *p, dictionary *document) {
    jpatcher *x = patcher_record(p);
    if (!x || !document)
        return QERR_NONE;
    dictionary *d = document;
    object *inner = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &inner) == QERR_NONE && inner)
        d = reinterpret_cast<dictionary *>(inner);
    // The holding box is no setting of the document.
    object *box = x->box;
    // Runs before any key is read, so that defaults cannot overwrite settings from the document.
    jpatcher_initdefaults(p);
    x->box = box;
    object *holder = nullptr;
    // A box found under this key is kept in the patcher's obex until the contents are pasted. It
    // is stored by reference, so clearing the entry later does not free it.
    bool stored_box = dictionary_getobject(d, sym("###box###"), &holder) == QERR_NONE && holder;
    if (stored_box)
        object_obex_storeflags(x, sym("###box###"), holder, HASHTAB_REFERENCE);
    read_identity(x, d);
    qlong imprint = 0;
    read_settings(x, d, &imprint);
    jpatcher_restoredependencies(p, d);
    read_window(x, d);
    read_file(x, d);
    read_snippetinfo(x, d);
    if (auto colours = patchers_hooks().jpatcher_stylecolors_fromdictionary)
        colours(p, d);
    jpatcher_toolbarmods_fromdictionary(p, d);
    // Styles are defined before the boxes are made, and the differences are applied once they
    // exist.
    jpatcher_definestylesfromdictionary(p, d, nullptr);
    jpatcher_pastefromdictionary(p, d);
    jpatcher_applystyledifferences(p, d);
    if (stored_box)
        object_obex_storeflags(x, sym("###box###"), nullptr, HASHTAB_REFERENCE);
    // Set last: during the paste the field still gives the document's own version. The font size
    // is converted by now, so the patcher no longer counts as version 0.
    x->fileversion = 1;
    return QERR_NONE;
}

} // extern "C"
