/*
** objects/chooser/chooser_attributes.cpp
** The chooser's attributes in the order the inspector shows them, and the
** setters that do more than store: the data view's settings, the prefix
** modes against multiple selection, and the prefix folder, collection and
** file kind, which exclude each other and fill the list again.
*/
#include "objects/chooser/chooser.h"
#include "objects/objects_hooks.h"

#include "core/classes/class_record.h"
#include "files/formats/filekind_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace qor::chooser {
namespace {

symbol *sym(const char *text) { return gensym(text); }
// gensym gives the same pointer for the same text, so the setters can test for "no value" by
// comparing pointers with this symbol.
symbol *empty() { return gensym(""); }

// Set by add_attributes before anything else, since set_enumvals has no class argument and skips
// publishing while this is null.
qorclass *g_attrclass = nullptr;
// The number of names last published. No real count is -1, so the first refresh publishes a list
// even when there are no names at all.
qlong g_collections_seen = -1;
qlong g_kinds_seen = -1;

void prop(qorclass *c, const char *attr, const char *name, const char *type, const char *value) {
    class_attr_addattr_parse(c, sym(attr), sym(name), sym(type), 0, value);
}

// Passes the value as one ready-made atom. prop hands over text to be parsed, where spaces
// separate values, so a label such as "Use Custom Selection Color" has to come this way to stay
// one symbol.
void prop_sym(qorclass *c, const char *attr, const char *name, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, sym(attr), sym(name), sym("symbol"), 0, 1, &a);
}

// Call it after the attribute has been added to the class, because the properties are attached by
// attribute name. Labels and categories are translated; style is a fixed keyword, and null leaves
// it out.
void describe(qorclass *c, const char *attr, const char *label, const char *category,
              const char *style) {
    prop_sym(c, attr, "label", gensym_tr(label));
    prop_sym(c, attr, "category", gensym_tr(category));
    if (style)
        prop_sym(c, attr, "style", sym(style));
    prop(c, attr, "save", "long", "1");
}

// The fallback stands in for a missing argument, not for a bad one. Setters that pass -1 use it to
// treat an empty call like a negative number and ignore it.
qlong first_long(qlong argc, atom *argv, qlong fallback) {
    return argc > 0 && argv ? atom_getlong(argv) : fallback;
}

// An atom that is not a symbol counts as no value, so sending a number to such an attribute clears
// it.
symbol *first_sym(qlong argc, atom *argv) {
    return argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : empty();
}

// Filling again after a setter changed what the list is made from.
void repopulate(Chooser *x) {
    if (x->autopopulate)
        dopopulate(x, true);
}

qerr set_useselectioncolor(Chooser *x, void *, qlong argc, atom *argv) {
    x->useselectioncolor = first_long(argc, argv, 0) ? 1 : 0;
    // The colour can be edited just while the custom colour is in use. This is the inverse of the
    // flag and agrees with the "disabled" 1 that add_colours gives the class at the start.
    object_attr_setdisabled(x, sym("selectioncolor"), x->useselectioncolor ? 0 : 1);
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr set_margin(Chooser *x, void *, qlong argc, atom *argv) {
    x->margin = first_long(argc, argv, 0);
    // margin keeps what the user set, with 0 for automatic, while effectivemargin holds the
    // resulting number. Keeping them apart lets adjust_rowheight work out an automatic margin
    // again after a font change.
    x->effectivemargin = x->margin ? x->margin : automatic_margin(x, font_height(x));
    jbox_redraw(&x->b);
    return QERR_NONE;
}

qerr set_headerheight(Chooser *x, void *, qlong argc, atom *argv) {
    // Heights 0 to 99 are taken. Anything else, or no argument, leaves the old height and still
    // reports no error.
    const qlong h = first_long(argc, argv, -1);
    if (h < 0 || h > 99)
        return QERR_NONE;
    x->headerheight = h;
    if (x->dv)
        jdataview_setcolumnheaderheight(x->dv, double(h));
    return QERR_NONE;
}

qerr set_headerlabel(Chooser *x, void *, qlong argc, atom *argv) {
    // The label is stored even when there is no view or column to show it.
    x->headerlabel = first_sym(argc, argv);
    if (t_jcolumn *c = x->dv ? jdataview_getnamedcolumn(x->dv, list_column()) : nullptr)
        jcolumn_setlabel(c, x->headerlabel);
    return QERR_NONE;
}

qerr set_enabledrag(Chooser *x, void *, qlong argc, atom *argv) {
    x->enabledrag = first_long(argc, argv, 0) ? 1 : 0;
    if (x->dv)
        jdataview_setdragenabled(x->dv, x->enabledrag);
    return QERR_NONE;
}

qerr set_multiselect(Chooser *x, void *, qlong argc, atom *argv) {
    x->multiselect = first_long(argc, argv, 0) ? 1 : 0;
    if (x->dv)
        jdataview_setcanselectmultiple(x->dv, x->multiselect);
    // Prepend mode and multiple selection exclude each other, and here the mode gives way, with a
    // warning. set_prefix_mode settles the same conflict the other way, by refusing the mode. The
    // field is written directly, so object_attr_touch is needed to announce the change.
    if (x->multiselect && x->prefixmode == kPrepend) {
        object_warn(&x->b.b_ob, "multiple selection disables prefix mode 1");
        x->prefixmode = kConcatenate;
        object_attr_touch(x, sym("prefix_mode"));
    }
    return QERR_NONE;
}

qerr set_prefix_mode(Chooser *x, void *, qlong argc, atom *argv) {
    const qlong mode = first_long(argc, argv, 0);
    // Tested before anything is stored, so a refused call leaves the former mode in force.
    if (mode == kPrepend && x->multiselect) {
        object_error(&x->b.b_ob, "cannot use prefix mode 1 with multiple selection");
        return QERR_GENERIC;
    }
    // Forces any number into the three modes: -3 becomes 0 (concatenate), 1 stays prepend, and 7
    // becomes 2 (ignore).
    x->prefixmode = mode < 1 ? kConcatenate : mode == 1 ? kPrepend : kIgnore;
    return QERR_NONE;
}

qerr set_autopopulate(Chooser *x, void *, qlong argc, atom *argv) {
    x->autopopulate = first_long(argc, argv, 0) ? 1 : 0;
    // repopulate reads the flag just stored, so turning it on fills the list at once, while
    // turning it off leaves the present items alone.
    repopulate(x);
    return QERR_NONE;
}

// The prefix as a path id; the prefix gains the separator it ends without.
void pathfromprefix(Chooser *x) {
    int16_t path = 0;
    char name[PATH_FILENAME_MAX] = "";
    // A name left over means that the text does not end at a folder. prefixpath 0 then marks "no
    // folder", and the prefix stays as plain text.
    if (path_frompathname(x->prefix->name, &path, name) != QERR_NONE || name[0]) {
        x->prefixpath = 0;
        return;
    }
    x->prefixpath = path;
    const char separator = path_getseparator(x->prefix->name);
    const size_t n = std::strlen(x->prefix->name);
    // Adds the separator once, so that an item name can be joined straight on: a prefix ending in
    // "/sounds" becomes "/sounds/", and one that already ends in the separator is not changed.
    if (separator && n && x->prefix->name[n - 1] != separator)
        x->prefix = gensym((std::string(x->prefix->name) + separator).c_str());
}

// Starts by dropping the old prefix and folder. An empty value stops there without filling the
// list again, which lets the collection and file kind setters clear the prefix through this setter
// and do a single refill themselves.
qerr set_prefix(Chooser *x, void *, qlong argc, atom *argv) {
    x->prefix = empty();
    x->prefixpath = 0;
    symbol *given = first_sym(argc, argv);
    if (given == empty())
        return QERR_NONE;
    char name[PATH_CHARS_MAX];
    // A writable copy, because locatefile_extended may change the name it is given. Text longer
    // than the buffer is cut off.
    std::snprintf(name, sizeof name, "%s", given->name);
    int16_t path = 0;
    uint32_t type = 0;
    const uint32_t fold = FILETYPE_FOLDER;
    char full[PATH_CHARS_MAX] = "";
    // Searches for folders only. When one is found its full path name replaces the given text;
    // otherwise the text is kept as it was typed.
    if (locatefile_extended(name, &path, &type, &fold, 1) == QERR_NONE &&
        path_topathname(path, name, full) == QERR_NONE)
        x->prefix = gensym(full);
    else
        x->prefix = given;
    pathfromprefix(x);
    // Text that names no folder serves as a prefix only: the collection stays and the list is not
    // filled again.
    if (!x->prefixpath)
        return QERR_NONE;
    // Straight to the field: the collection's setter would clear the prefix.
    if (x->collection != empty()) {
        x->collection = empty();
        object_attr_touch(x, sym("collection"));
    }
    repopulate(x);
    return QERR_NONE;
}

// Publishes the menu choices with an empty symbol in front, so that the user can choose none:
// three names make four atoms. With no names the list still holds that one entry.
void set_enumvals(const char *attr, std::vector<symbol *> names) {
    std::vector<atom> atoms(names.size() + 1);
    atom_setsym(&atoms[0], empty());
    for (size_t i = 0; i < names.size(); ++i)
        atom_setsym(&atoms[i + 1], names[i]);
    if (g_attrclass)
        class_attr_addattr_atoms(g_attrclass, sym(attr), sym("enumvals"), sym("atom"), 0,
                                 qlong(atoms.size()), atoms.data());
}

// Without a hook the count stays 0 and names stays null, and the vector is then built from an
// empty range. The names are sorted before they are published, and the array, though not the
// symbols in it, is released here.
void refreshcollections() {
    auto fetch = objects_hooks().collection_getallnames;
    qlong count = 0;
    symbol **names = nullptr;
    if (fetch)
        fetch(1 | 4, &count, &names);
    if (count != g_collections_seen) {
        g_collections_seen = count;
        if (names && count > 1)
            symbolarray_sort(count, names);
        set_enumvals("collection", std::vector<symbol *>(names, names + (names ? count : 0)));
    }
    sysmem_freeptr(names);
}

// Works like refreshcollections, but keeps the names in the order filekind_getnames returns them.
void refreshfilekinds() {
    qlong count = 0;
    symbol **names = nullptr;
    filekind_getnames(&count, &names);
    if (count != g_kinds_seen) {
        g_kinds_seen = count;
        set_enumvals("filekind", std::vector<symbol *>(names, names + (names ? count : 0)));
    }
    sysmem_freeptr(names);
}

qerr set_collection(Chooser *x, void *, qlong argc, atom *argv) {
    // All the atoms are joined into one name, so a collection whose name has spaces may arrive
    // unquoted as several atoms.
    symbol *now = gensym(text_of(argc, argv).c_str());
    if (now == x->collection)
        return QERR_NONE;
    // Goes through the prefix setter, which returns early on the empty symbol and so neither
    // refills the list nor touches the collection. A prefix that is plain text has prefixpath 0
    // and is kept.
    if (x->prefixpath)
        object_attr_setsym(x, sym("prefix"), empty());
    // The file kind gives way to a real collection name only; clearing the collection leaves it
    // alone.
    if (x->filekind != empty() && now != empty()) {
        x->filekind = empty();
        object_attr_touch(x, sym("filekind"));
    }
    x->collection = now;
    repopulate(x);
    return QERR_NONE;
}

qerr get_collection(Chooser *x, void *, qlong *argc, atom **argv) {
    // Reading the attribute also brings the menu of choices up to date, so collections made since
    // the class was set up can appear in it.
    refreshcollections();
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setsym(*argv, x->collection);
    return QERR_NONE;
}

qerr set_filekind(Chooser *x, void *, qlong argc, atom *argv) {
    refreshfilekinds();
    // The old kind goes first. An empty value then ends the call with the prefix, the collection
    // and the present items as they were.
    x->filekind = empty();
    symbol *given = first_sym(argc, argv);
    if (given == empty())
        return QERR_NONE;
    x->filekind = given;
    // The field is cleared directly and announced by the touch. set_collection would fill the list
    // once by itself before the refill below.
    if (x->collection != empty()) {
        x->collection = empty();
        object_attr_touch(x, sym("collection"));
    }
    if (x->prefixpath)
        object_attr_setsym(x, sym("prefix"), empty());
    repopulate(x);
    return QERR_NONE;
}

qerr get_types(Chooser *x, void *, qlong *argc, atom **argv) {
    char allocated = 0;
    if (atom_alloc_array(x->ntypes, argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < x->ntypes; ++i) {
        const uint32_t t = x->types[i];
        // Unpacks the code from the high byte down and ends it with a zero: 0x54455854 gives
        // "TEXT". Padding spaces are kept, so a type set as "wav" reads back as "wav" and one
        // space.
        const char code[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
        atom_setsym(*argv + i, gensym(code));
    }
    return QERR_NONE;
}

qerr set_types(Chooser *x, void *, qlong argc, atom *argv) {
    x->ntypes = 0;
    // Looks at no more than the first 64 atoms, which keeps ntypes within the array. An atom that
    // is not a symbol is skipped and takes no slot, so the stored types stay contiguous.
    for (qlong i = 0; argv && i < argc && i < kMaxTypes; ++i) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            continue;
        const char *s = atom_getsym(argv + i)->name;
        uint32_t code = 0;
        bool ended = false;
        for (int k = 0; k < 4; ++k) {
            // Once the end of the text is met, ended stays true and s is not read again, so a
            // short name is never read past its terminator. "wav" is filled up with a space to
            // 0x77617620; characters after the fourth are ignored.
            ended = ended || !s[k];
            code = (code << 8) | static_cast<unsigned char>(ended ? ' ' : s[k]);
        }
        x->types[x->ntypes++] = code;
    }
    repopulate(x);
    return QERR_NONE;
}

qerr set_depth(Chooser *x, void *, qlong argc, atom *argv) {
    const qlong d = first_long(argc, argv, -1);
    // A missing or negative depth is ignored, and an unchanged one does not cost another walk of
    // the folder.
    if (d < 0 || d == x->depth)
        return QERR_NONE;
    x->depth = d;
    repopulate(x);
    return QERR_NONE;
}

// One setter for the on/off fields that decide which files are listed. Offset must be that of a
// char member of Chooser, because the byte there is read and written as the flag. Any nonzero
// number becomes 1, so sending 5 to a flag that is already 1 does not fill the list again.
template <size_t Offset> qerr set_flag(Chooser *x, void *, qlong argc, atom *argv) {
    char &flag = *reinterpret_cast<char *>(reinterpret_cast<char *>(x) + Offset);
    const char now = first_long(argc, argv, 0) ? 1 : 0;
    if (now == flag)
        return QERR_NONE;
    flag = now;
    repopulate(x);
    return QERR_NONE;
}

qerr set_filtertext(Chooser *x, void *, qlong argc, atom *argv) {
    symbol *now = first_sym(argc, argv);
    // Equal text is the same symbol, so this pointer test is enough to avoid a needless refill.
    if (now == x->filtertext)
        return QERR_NONE;
    x->filtertext = now;
    repopulate(x);
    return QERR_NONE;
}

struct Colour {
    const char *name;
    size_t offset;
    const char *label;
    const char *stylemap; // null: the style's own colour of that name
    const char *preview;
    const char *fallback;
};

// The fallbacks repeat the colours that set_fields puts into a new box. Change both together, or
// the declared default and the starting colour will differ.
const Colour kColours[] = {
    {"bgcolor", offsetof(Chooser, bgcolor), "Background Color", nullptr, "rect_fill", "1. 1. 1. 1."},
    {"stripecolor", offsetof(Chooser, stripecolor), "Background Color 2", nullptr, "rect_fill",
     "0.93 0.93 0.93 1."},
    {"textcolor", offsetof(Chooser, textcolor), "Text Color", "textcolor_inverse", "text_letter",
     "0. 0. 0. 1."},
    {"selectioncolor", offsetof(Chooser, selectioncolor), "Selection Color", nullptr, "rect_fill",
     "0.6 0.75 0.95 1."},
};

void add_colours(qorclass *c) {
    for (const Colour &k : kColours) {
        // Each colour is exposed as four float64 values starting at the offset, which relies on
        // jrgba being four doubles in a row.
        class_addattr(c, attr_offset_array_new(sym(k.name), sym("float64"), 4, 0, nullptr,
                                               as_method(jgraphics_attr_setrgba), 0,
                                               qlong(k.offset)));
        describe(c, k.name, k.label, "Color", "rgba");
        prop(c, k.name, "paint", "long", "1");
        prop(c, k.name, "preview", "symbol", k.preview);
        prop(c, k.name, "default", "float64", k.fallback);
        class_attr_setstyle(c, sym(k.name));
        if (k.stylemap)
            class_attr_stylemap(c, sym(k.name), sym(k.stylemap));
    }
    // Until "useselectioncolor" is turned on.
    prop(c, "selectioncolor", "disabled", "long", "1");
}

// A null setter leaves plain storing to the attribute itself, as for "preview" and
// "selectedclick". The type name must fit the field at the offset, "char" for a char and "long"
// for a qlong, or the wrong number of bytes is read and written.
void add(qorclass *c, const char *name, const char *type, size_t offset, method setter,
         method getter = nullptr) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, getter, setter, qlong(offset)));
}

// For attributes with no single field behind them, such as "items" and "types"; the getter and
// setter do all the work.
void add_atoms(qorclass *c, const char *name, method getter, method setter) {
    class_addattr(c, attribute_new(sym(name), sym("atom"), 0, getter, setter));
}

} // namespace

double font_height(Chooser *x) {
    // Bit 1 of the face is bold and bit 2 italic, so 3 asks for both.
    const char face = x->b.b_fontface;
    t_jfont *font = jfont_create(jbox_get_fontname(&x->b.b_ob)->name,
                                 (face & 2) ? JGRAPHICS_FONT_SLANT_ITALIC : JGRAPHICS_FONT_SLANT_NORMAL,
                                 (face & 1) ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL,
                                 jbox_get_fontsize(&x->b.b_ob));
    double h = 0;
    if (font) {
        // "Xg" has a capital and a descender, so its height covers a full line of text. If no font
        // can be made, the height returned is 0.
        jfont_text_measure(font, "Xg", nullptr, &h);
        jfont_destroy(font);
    }
    return h;
}

// The fraction is dropped: a font height of 15.5 gives 12.4 and so a margin of 12.
qlong automatic_margin(Chooser *, double fontheight) { return qlong(0.8 * fontheight); }

// Run when the box is made and after each font change. A font height of 15 gives rows of 24 and,
// unless the user set a margin, a margin of 12. The margin is worked out even when there is no
// view.
void adjust_rowheight(Chooser *x) {
    const double h = font_height(x);
    if (x->dv)
        jdataview_setheight(x->dv, qlong(1.6 * h));
    x->effectivemargin = x->margin ? x->margin : automatic_margin(x, h);
}

// The order of the calls is the order the inspector shows, so moving a line moves its entry. Each
// attribute is added before it is described.
void add_attributes(qorclass *c) {
    g_attrclass = c;
    add_colours(c);
    add(c, "useselectioncolor", "char", offsetof(Chooser, useselectioncolor),
        as_method(set_useselectioncolor));
    describe(c, "useselectioncolor", "Use Custom Selection Color", "Color", "onoff");
    add(c, "margin", "long", offsetof(Chooser, margin), as_method(set_margin));
    describe(c, "margin", "Text Margin", "Appearance", nullptr);
    add(c, "headerheight", "long", offsetof(Chooser, headerheight), as_method(set_headerheight));
    describe(c, "headerheight", "Header Height", "Appearance", nullptr);
    add(c, "headerlabel", "symbol", offsetof(Chooser, headerlabel), as_method(set_headerlabel));
    describe(c, "headerlabel", "Header Label", "Appearance", "text_onesymbol");
    add(c, "preview", "char", offsetof(Chooser, preview), nullptr);
    describe(c, "preview", "Show Preview", "Appearance", "onoff");
    add(c, "enabledrag", "char", offsetof(Chooser, enabledrag), as_method(set_enabledrag));
    describe(c, "enabledrag", "Enable Drag", "Behavior", "onoff");
    prop(c, "enabledrag", "default", "long", "1");
    add(c, "selectedclick", "char", offsetof(Chooser, selectedclick), nullptr);
    describe(c, "selectedclick", "Report Clicks on Selected Items", "Behavior", "onoff");
    add(c, "multiselect", "char", offsetof(Chooser, multiselect), as_method(set_multiselect));
    describe(c, "multiselect", "Multiple Selection", "Behavior", "onoff");
    add_atoms(c, "items", as_method(items_get), as_method(items_set));
    describe(c, "items", "Items", "Items", "text_large");
    prop(c, "items", "basic", "long", "1");
    add(c, "autopopulate", "char", offsetof(Chooser, autopopulate), as_method(set_autopopulate));
    describe(c, "autopopulate", " Auto-Populate", "Files", "onoff");
    add(c, "prefix_mode", "long", offsetof(Chooser, prefixmode), as_method(set_prefix_mode));
    describe(c, "prefix_mode", "Prefix Mode", "Files", "enumindex");
    // The names must follow the PrefixMode values, because the "enumindex" style stores the
    // position chosen: Concatenate 0, Prepend 1, Ignore 2.
    prop(c, "prefix_mode", "enumvals", "atom", "Concatenate Prepend Ignore");
    add(c, "prefix", "symbol", offsetof(Chooser, prefix), as_method(set_prefix));
    describe(c, "prefix", "Prefix or Folder", "Files", "filefolder");
    add(c, "collection", "symbol", offsetof(Chooser, collection), as_method(set_collection),
        as_method(get_collection));
    describe(c, "collection", "Collection Name", "Files", "enum");
    add_atoms(c, "types", as_method(get_types), as_method(set_types));
    describe(c, "types", "File Types", "Files", "text_large");
    add(c, "filekind", "symbol", offsetof(Chooser, filekind), as_method(set_filekind));
    describe(c, "filekind", "File Kind", "Files", "enum");
    add(c, "depth", "long", offsetof(Chooser, depth), as_method(set_depth));
    describe(c, "depth", "Folder Depth", "Files", nullptr);
    add(c, "showdotfiles", "char", offsetof(Chooser, showdotfiles),
        as_method(set_flag<offsetof(Chooser, showdotfiles)>));
    describe(c, "showdotfiles", "Show Dot Files", "Files", "onoff");
    add(c, "factorycontent", "char", offsetof(Chooser, factorycontent),
        as_method(set_flag<offsetof(Chooser, factorycontent)>));
    describe(c, "factorycontent", "Include Factory Content", "Files", "onoff");
    add(c, "filtertext", "symbol", offsetof(Chooser, filtertext), as_method(set_filtertext));
    describe(c, "filtertext", "Filter Text", "Files", "text_onesymbol");
    // These come last because they attach their choices to "collection" and "filekind", which must
    // already be in the class.
    refreshcollections();
    refreshfilekinds();
}

} // namespace qor::chooser
