/*
** styles/colors/coloreditor.cpp
** The interface colours editor. It keeps nothing of its own: its
** attributes read and write the colour table (through jcolor_setcolor,
** so linked attributes and "themecolor" objects hear of every change) and
** the global style's default colours.
*/
#include "styles/colors/coloreditor.h"

#include "core/classes/class_record.h"
#include "styles/colors/jcolor.h"
#include "styles/defaults/defaults_store.h"
#include "styles/inheritance/default_style.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/filedialog.h"
#include "qor/hashtab.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The object header comes first so that a pointer to the editor is also a pointer to its object.
// No colour is stored here; obex is the slot whose offset coloreditor_initclass hands to the
// class.
struct t_coloreditor {
    object ob;
    void *obex;
};

// Doubles as the built flag of coloreditor_initclass, and coloreditor_alloc needs it to allocate
// an instance.
qorclass *s_class = nullptr;
hashtab *s_offmap = nullptr;   // "<id>_off" -> colour id
hashtab *s_listed = nullptr;   // the last listing's files
// Zero means no such folder. The flag below tells a search that found nothing from one not yet
// made, so the search path is walked once.
int16_t s_interfaces = 0;
bool s_interfaces_looked = false;

symbol *sym(const char *s) { return gensym(s); }

// Asks the attribute object for its own name. This is how one getter and setter pair can serve a
// whole group of attributes: the name picks the colour.
symbol *attr_name(object *attr) {
    return static_cast<symbol *>(object_method(attr, sym("getname")));
}

qerr four_out(const jrgba &c, qlong *argc, atom **argv) {
    char allocated = 0;
    if (!argc || !argv || atom_alloc_array(4, argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    jrgba_to_atoms(&c, *argv);
    *argc = 4;
    return QERR_NONE;
}

// Fewer than four numbers are refused and leave the colour untouched; extra ones are ignored. The
// values are not checked for range.
bool four_in(qlong argc, const atom *argv, jrgba *c) {
    if (argc < 4 || !argv)
        return false;
    *c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
          atom_getfloat(argv + 3)};
    return true;
}

std::string rgba_text(const jrgba &c) {
    char text[128];
    // Blanks between the numbers let the attribute parser read four atoms: red 1, green 0.5, blue
    // 0 and alpha 1 give "1.0000 0.5000 0.0000 1.0000".
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", c.red, c.green, c.blue, c.alpha);
    return text;
}

// Category text: quoted when it holds blanks, so it stays one symbol.
std::string category_text(symbol *category) {
    const char *tr = str_tr(category->name);
    if (!std::strpbrk(tr, " \t\n"))
        return tr;
    return std::string("\"") + tr + "\"";
}

// Adds one colour attribute with its label, category and default. If the attribute cannot be made
// or added, its properties are not set and the class simply lacks it.
void add_colour_attr(qorclass *c, symbol *name, const std::string &label,
                     symbol *category, const jrgba &dflt, method get, method set) {
    object *attr = attribute_new(name, sym("atom"), 0, get, set);
    if (!attr || class_addattr(c, attr) != QERR_NONE)
        return;
    class_attr_addattr_parse(c, name, sym("style"), sym("symbol"), 0, "rgba");
    // Quoted so that a label with blanks is parsed as one symbol rather than several.
    const std::string quoted = "\"" + label + "\"";
    class_attr_addattr_parse(c, name, sym("label"), sym("symbol"), 0, quoted.c_str());
    if (category)
        class_attr_addattr_parse(c, name, sym("category"), sym("symbol"), 0,
                                 category_text(category).c_str());
    class_attr_addattr_parse(c, name, sym("default"), sym("atom"), 0, rgba_text(dflt).c_str());
}

// The user's own colour files are saved here and looked up here. Zero stands for a folder that
// could not be had, and the callers then skip it.
int16_t customized_folder() {
    int16_t prefs = 0, folder = 0;
    if (preferences_path(nullptr, 1, &prefs) != QERR_NONE || !prefs ||
        preferences_subpath("customized-interfaces", prefs, 1, &folder) != QERR_NONE)
        return 0;
    return folder;
}

int16_t interfaces_folder() {
    if (!s_interfaces_looked) {
        // Set before the search, so that a failed one is remembered too.
        s_interfaces_looked = true;
        int16_t path = 0;
        if (path_sysnameinpath("interfaces", &path) == QERR_NONE)
            s_interfaces = path;
    }
    return s_interfaces;
}

// Accepts a single path component only, so a typed or sent name cannot lead out of the colour
// folders. The array is taken by reference so that sizeof gives its full 512 bytes; a longer name
// is cut to fit.
bool file_name(const char *name, char (&file)[512]) {
    if (!qor::defaults_single_component(name)) {
        error("coloreditor: %s is no colour file name", name ? name : "(null)");
        return false;
    }
    std::snprintf(file, sizeof file, "%s", name);
    return true;
}

// Asks for a name, then writes the editor's attribute values to a dictionary file, keyed by
// attribute name. That is the form coloreditor_applydictionary reads back.
qerr savecolors(object *x, symbol *, qlong, atom *, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    const int16_t folder = customized_folder();
    if (!folder)
        return QERR_NONE;
    char full[PATH_CHARS_MAX];
    if (path_topathname(folder, "", full) == QERR_NONE)
        cpost("path is %s\n", full);
    char *typed = nullptr;
    if (!jdialog_showtext(str_tr("Color Filename"), "untitled", 0, &typed) || !typed)
        return QERR_NONE;
    char base[512], file[512];
    const bool ok = file_name(typed, base);
    // Freed as soon as the name is copied and before the check, so a refused name does not leak
    // it.
    sysmem_freeptr(typed);
    if (!ok)
        return QERR_NONE;
    // The limit of 500 keeps the suffix whole: 500 characters, 10 for ".qorcolors" and the closing
    // zero make 511, within the 512 of the buffer.
    std::snprintf(file, sizeof file, "%.500s.qorcolors", base);
    dictionary *d = dictionary_new();
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    for (qlong i = 0; i < count; ++i) {
        qlong n = 0;
        // Starts null with a zero count, so the getter supplies the array; each round frees the
        // one it was given.
        atom *v = nullptr;
        if (object_attr_getvalueof(x, names[i], &n, &v) == QERR_NONE && n > 0)
            dictionary_appendatoms(d, names[i], n, v);
        if (v)
            sysmem_freeptr(v);
    }
    if (names)
        sysmem_freeptr(names);
    if (const qerr err = dictionary_write(d, file, folder); err != QERR_NONE)
        error("error %d writing %s", int(err), file);
    else
        jmenu_command_invalidate(sym("loadcolorfile"), nullptr, nullptr);
    object_free(d);
    return QERR_NONE;
}

qerr loadcolorfile(object *x, symbol *, qlong argc, atom *argv, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    // Anything but a symbol as first argument counts as no name, and the call then changes
    // nothing.
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    char file[512];
    if (!name || !file_name(name->name, file))
        return QERR_NONE;
    dictionary *d = nullptr;
    const int16_t shipped = interfaces_folder();
    // The "interfaces" folder is tried first and the user's folder only if that gives no
    // dictionary, so of two files with the same name the one in "interfaces" wins.
    if (!shipped || dictionary_read(file, shipped, &d) != QERR_NONE || !d) {
        d = nullptr;
        if (const int16_t own = customized_folder())
            dictionary_read(file, own, &d);
    }
    if (!d)
        return QERR_NONE;
    coloreditor_applydictionary(x, d);
    object_free(d);
    return QERR_NONE;
}

void *inspector_title(object *, symbol **title) {
    if (title)
        *title = symbol_tr(sym("Interface Colors"));
    return nullptr;
}

// Registered under two messages, "inspector_customize" and "inspector_editor", so a change here
// affects both.
void *inspector_customize(object *, object *inspector) {
    if (inspector)
        object_attr_setlong(inspector, sym("name_width"), 260);
    return nullptr;
}

void *inspector_toolbarid(object *, symbol **id) {
    if (id)
        *id = sym("coloreditorwindow");
    return nullptr;
}

void *coloreditor_alloc() {
    auto *x = static_cast<t_coloreditor *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    if (symbol *name = object_register_unique(sym("nobox"), sym("__coloreditor__"), x))
        (void)name;
    // Lets other code reach the editor through the symbol. With several editors, the latest one
    // made holds the binding.
    sym("__coloreditor__")->thing = &x->ob;
    return x;
}

void coloreditor_free(t_coloreditor *x) {
    // Clears the binding only if it is still this editor's: when A is freed after B was made, the
    // symbol goes on pointing at B.
    if (sym("__coloreditor__")->thing == &x->ob)
        sym("__coloreditor__")->thing = nullptr;
    object_unregister(x);
}

qlong colorfile_filter(uint32_t, const char *name, int16_t) {
    // Answers 0 for a name that contains ".qorcolors" and 1 for the others, a null name included.
    return name && std::strstr(name, ".qorcolors") ? 0 : 1;
}

// Adapts the message form, which passes the receiving object first, to the plain function.
void listcolorfiles_method(object *, t_jmenu *menu, t_jcommand *command) {
    coloreditor_listcolorfiles(menu, command);
}

} // namespace

extern "C" {

// Goes through the attribute setters, so colours and style defaults each reach their own store.
// Keys the editor has no attribute for are skipped, and attributes the file does not name keep
// their values.
void coloreditor_applydictionary(object *x, dictionary *d) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (!x || !d || dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i) {
        qlong n = 0;
        atom *v = nullptr;
        // Only numbers make a colour; anything else in the file is skipped.
        if (object_attr_get(x, keys[i]) &&
            dictionary_getatoms(d, keys[i], &n, &v) == QERR_NONE && n > 0 &&
            atom_gettype(v) != ATOM_OBJ && atom_gettype(v) != ATOM_SYM)
            object_attr_setvalueof(x, keys[i], n, v);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
}

// The attribute is named after the colour id itself, so its name leads straight to the table.
qerr coloreditor_attr_get(object *, object *attr, qlong *argc, atom **argv) {
    t_jcolor *c = jcolor_lookup(attr_name(attr));
    return c ? four_out(c->oncolor, argc, argv) : qerr(QERR_GENERIC);
}

qerr coloreditor_attr_set(object *, object *attr, qlong argc, atom *argv) {
    jrgba on;
    symbol *id = attr_name(attr);
    if (!jcolor_lookup(id) || !four_in(argc, argv, &on))
        return QERR_NONE;
    // The null stands for the off colour, which is not being set here. An unknown id or too few
    // numbers return above without an error.
    jcolor_setcolor(id, &on, nullptr);
    return QERR_NONE;
}

qerr coloreditor_attr_off_get(object *, object *attr, qlong *argc, atom **argv) {
    void *id = nullptr;
    // The map turns the attribute's name back into a colour id, so no suffix has to be cut off and
    // an id that itself ends in "_off" causes no mix-up.
    if (!s_offmap || hashtab_lookup(s_offmap, attr_name(attr), &id) != QERR_NONE)
        return QERR_GENERIC;
    t_jcolor *c = jcolor_lookup(static_cast<symbol *>(id));
    return c ? four_out(c->offcolor, argc, argv) : qerr(QERR_GENERIC);
}

qerr coloreditor_attr_off_set(object *, object *attr, qlong argc, atom *argv) {
    void *id = nullptr;
    jrgba off;
    if (!s_offmap || hashtab_lookup(s_offmap, attr_name(attr), &id) != QERR_NONE ||
        !jcolor_lookup(static_cast<symbol *>(id)) || !four_in(argc, argv, &off))
        return QERR_NONE;
    jcolor_setcolor(static_cast<symbol *>(id), nullptr, &off);
    return QERR_NONE;
}

qerr coloreditor_styleattr_get(object *, object *attr, qlong *argc, atom **argv) {
    qlong n = 0;
    atom *v = nullptr;
    // The value is fetched before the caller's array is released, so a failure leaves that array
    // as it was.
    if (!argc || !argv || style_getdefaultvalue(attr_name(attr), &n, &v) != QERR_NONE)
        return QERR_GENERIC;
    // The new array takes the place of the caller's, which would be lost if it were not freed
    // first. The caller then owns the new one.
    if (*argv && *argc > 0)
        sysmem_freeptr(*argv);
    *argc = n;
    *argv = v;
    return QERR_NONE;
}

qerr coloreditor_styleattr_set(object *, object *attr, qlong argc, atom *argv) {
    // An empty list is ignored, so it does not clear the default.
    if (argc > 0 && argv)
        style_setdefaultvalue(attr_name(attr), argc, argv);
    return QERR_NONE;
}

// Builds the class once, from the colours and style defaults known at that moment; a colour added
// to the table later gets no attribute. If class_new fails, s_class stays null and the next call
// tries again.
void coloreditor_initclass(void) {
    if (s_class)
        return;
    qorclass *c = class_new("coloreditor", qor::as_method(coloreditor_alloc),
                            qor::as_method(coloreditor_free), sizeof(t_coloreditor), nullptr, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_coloreditor, obex));
    s_offmap = hashtab_new(0);
    // The stored values are colour ids, which are symbols and not objects the table may free.
    hashtab_flags(s_offmap, HASHTAB_DATA);
    qlong count = 0;
    symbol **ids = nullptr;
    jcolor_getnames(&count, &ids);
    for (qlong i = 0; i < count; ++i) {
        t_jcolor *colour = jcolor_lookup(ids[i]);
        if (!colour)
            continue;
        const char *label = str_tr(colour->label ? colour->label->name : colour->id->name);
        add_colour_attr(c, colour->id, label, colour->category, colour->oncolor,
                        qor::as_method(coloreditor_attr_get), qor::as_method(coloreditor_attr_set));
        // Colours with this bit set get a single attribute; the others get a second one for their
        // off colour.
        if (colour->flags & 1)
            continue;
        // An id "accent" would give the attribute "accent_off", and the map entry stored below
        // leads from that name back to "accent".
        const std::string off = std::string(colour->id->name) + "_off";
        char offlabel[512];
        std::snprintf(offlabel, sizeof offlabel, str_tr("%s (off)"),
                      colour->label ? colour->label->name : colour->id->name);
        add_colour_attr(c, sym(off.c_str()), offlabel, colour->category, colour->offcolor,
                        qor::as_method(coloreditor_attr_off_get),
                        qor::as_method(coloreditor_attr_off_set));
        hashtab_store(s_offmap, sym(off.c_str()), colour->id);
    }
    if (ids)
        sysmem_freeptr(ids);
    // A scratch dictionary: it supplies the names and defaults of the second group of attributes
    // and is freed once they are added.
    if (dictionary *styled = dictionary_new()) {
        style_defaultcolors_appendtodictionary(styled);
        qlong n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(styled, &n, &keys);
        for (qlong i = 0; i < n; ++i) {
            if (std::strstr(keys[i]->name, "bgfillcolor_"))
                continue;
            // Opaque black is the default when the entry has fewer than four numbers.
            jrgba dflt = {0, 0, 0, 1};
            qlong k = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(styled, keys[i], &k, &v) == QERR_NONE && k >= 4)
                four_in(k, v, &dflt);
            add_colour_attr(c, keys[i], str_tr(keys[i]->name), sym("Style"), dflt,
                            qor::as_method(coloreditor_styleattr_get),
                            qor::as_method(coloreditor_styleattr_set));
        }
        // The keys are released through the dictionary they came from, so this has to happen
        // before it is freed.
        if (keys)
            dictionary_freekeys(styled, n, keys);
        object_free(styled);
    }
    // These two take message atoms and give back a value. The ones marked ATOM_CANT take C
    // pointers, so they must not be reachable by a typed message.
    class_addmethod(c, qor::as_method(savecolors), "savecolors", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(loadcolorfile), "loadcolorfile", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(inspector_title), "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(inspector_customize), "inspector_customize", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(inspector_customize), "inspector_editor", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(inspector_toolbarid), "inspector_toolbarid", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
    // The listing method goes on the application object's class, not the editor's, so it needs no
    // open editor. It is skipped if "qor" is bound to nothing at this point.
    if (auto *app = static_cast<object *>(sym("qor")->thing))
        class_addmethod(object_class(app), qor::as_method(listcolorfiles_method),
                        "listcolorfiles", ATOM_CANT, 0);
}

object *coloreditor_new(void) {
    // Makes sure the class exists, so callers need no set-up step before asking for an editor.
    coloreditor_initclass();
    return static_cast<object *>(object_new(sym("nobox"), sym("coloreditor")));
}

void coloreditor_listcolorfiles(t_jmenu *menu, t_jcommand *command) {
    const int16_t shipped = interfaces_folder();
    const int16_t own = customized_folder();
    // The table is kept after the call and released only when the next listing starts. Both
    // folders are enumerated with the same new table.
    if (s_listed)
        object_free(s_listed);
    s_listed = hashtab_new(0);
    if (shipped)
        jmenu_enumerate_path(menu, command, shipped, 2, colorfile_filter, 0, s_listed, nullptr);
    if (own)
        jmenu_enumerate_path(menu, command, own, 10, colorfile_filter, 0, s_listed, nullptr);
}

} // extern "C"
