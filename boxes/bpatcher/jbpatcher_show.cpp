/*
** boxes/bpatcher/jbpatcher_show.cpp
** What the embedded patcher box shows: a file found on the search path
** and loaded with the box's arguments, a patcher made from a dictionary,
** the first embedded box's patcher of a file when extracting, and the
** change from one shown patcher to the next with the box's lines kept.
*/
#include "boxes/bpatcher/jbpatcher.h"

#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "core/symbols/symbol_binding.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/loadargs.h"
#include "qor/loadbang.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <cstring>
#include <string>

extern "C" {
/* The file names (without suffix) already tagged in the object database. */
hashtab *bpatcher_metadata_cache_hash = nullptr;
}

namespace {

// Finds or makes the patcher the box shows and swaps it in. jbpatcher_doreplace and
// jbpatcher_pupdate get one from a file through jbpatcher_load, jbpatcher_fromdictionary makes one
// from a dictionary, and all three end in jbpatcher_setpatcher. That call drops the old patcher,
// extracts an inner one if asked, ties the result to the box and puts the patch lines back.
// shownpatcher, b_object, b_bogus and haspatcher describe one state and have to change together.
// The two file routes keep loadbangs suspended until the swap is done.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kDevice = FOURCC('q', 'd', 'e', 'v');
constexpr size_t kNameMax = 2048;

symbol *sym(const char *name) { return gensym(name); }

bool unnamed(symbol *s) { return !s || !s->name[0] || s == gensym("<none>"); }

// Suspends loadbangs for the life of a scope, so every return path resumes them. It cannot be
// copied, since a copy would resume a second time for one suspend.
class LoadbangHeld {
public:
    LoadbangHeld() { loadbang_suspend(); }
    ~LoadbangHeld() { loadbang_resume(); }
    LoadbangHeld(const LoadbangHeld &) = delete;
    LoadbangHeld &operator=(const LoadbangHeld &) = delete;
};

void notify(jbpatcher *x, const char *what) { qor::box_tell(&x->b, what); }

void error_loading(jbpatcher *x, const char *file) {
    object_error(x, str_tr("bpatcher: error loading patcher %s"), file);
}

void patcher_types(uint32_t *types, int16_t *count) {
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_DEVICES, count);
}

// The name's file on the search path: as given, then without its suffix.
bool locate(const char *given, char *file, int16_t *path, uint32_t *type) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    patcher_types(types, &count);
    strncpy_zero(file, given, kNameMax);
    if (locatefile_extended(file, path, type, types, count) == QERR_NONE)
        return true;
    // The first search had file as a writable buffer, so the second starts afresh from given. A
    // name such as "foo.bar" is tried whole and then as "foo".
    strncpy_zero(file, given, kNameMax);
    char *dot = std::strrchr(file, '.');
    // A dot in first place starts the name and is no suffix; cutting there would leave nothing to
    // search for.
    if (!dot || dot == file)
        return false;
    *dot = '\0';
    return locatefile_extended(file, path, type, types, count) == QERR_NONE;
}

// A file that is no JSON document is replaced by the ".qorpat" of the
// same name beside it, when there is one.
void prefer_json(char *file, int16_t path, uint32_t *type) {
    if (*type == kJson || *type == kDevice)
        return;
    std::string json = file;
    // "drum.pat" becomes "drum.qorpat", and a name without a suffix just gains one.
    const size_t dot = json.rfind('.');
    if (dot != std::string::npos && dot > 0)
        json.resize(dot);
    json += ".qorpat";
    // The longest name that fits is kNameMax - 1 characters plus the terminator; beyond that the
    // file found first is kept.
    if (json.size() >= kNameMax)
        return;
    t_fileinfo info{};
    // Looks only in the folder already found, without a new search. Name and type are then changed
    // together, because the loader is given both.
    if (path_fileinfo(json.c_str(), path, &info) != QERR_NONE)
        return;
    strncpy_zero(file, json.c_str(), kNameMax);
    *type = kJson;
}

void tag_once(const char *file) {
    // The suffix is dropped so that "a.pat" and "a.qorpat" count as one entry.
    std::string stem = file;
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    if (!bpatcher_metadata_cache_hash)
        bpatcher_metadata_cache_hash = hashtab_new(0);
    // Without a table the tagging is skipped, and loading goes on regardless.
    if (!bpatcher_metadata_cache_hash)
        return;
    symbol *key = gensym(stem.c_str());
    void *seen = nullptr;
    if (hashtab_lookup(bpatcher_metadata_cache_hash, key, &seen) == QERR_NONE)
        return;
    // The stored 1 is only a marker; the lookup above cares whether the key exists, not about its
    // value.
    hashtab_store(bpatcher_metadata_cache_hash, key, reinterpret_cast<void *>(1));
    if (auto tag = qor::boxes_hooks().object_tag)
        tag(key, sym("patcher"), sym("bpatcher"));
}

// Frees what the box shows, and the outer patcher when extracting,
// unless it is what comes next.
void free_shown(jbpatcher *x, object *next) {
    // Both pointers are taken out of the box before anything is freed, so code that runs during
    // the freeing does not find a dying patcher through the box.
    object *shown = x->shownpatcher;
    object *outer = x->outerpatcher;
    x->shownpatcher = nullptr;
    x->outerpatcher = nullptr;
    // The box's header words lend the shown patcher's chains.
    x->b.b_ob.o_inlet = nullptr;
    x->b.b_ob.o_outlet = nullptr;
    // The box being its own held object is the state for showing nothing.
    x->b.b_object = &x->b.b_ob;
    // An extracted patcher left its box in the outer one: both go.
    if (shown && shown != next)
        object_free(shown);
    if (outer && outer != next)
        object_free(outer);
}

// The arguments a load takes: none when "args" is one empty atom.
qlong load_argc(const jbpatcher *x) {
    if (x->argc == 1 && atom_gettype(x->args) == ATOM_SYM && atom_getsym(x->args) == gensym(""))
        return 0;
    return x->argc;
}

} // namespace

extern "C" {

// out needs room for ARGPAD_COUNT atoms, as the array in jbpatcher_fromdictionary has. It is left
// untouched when the answer is 0.
qlong jbpatcher_loadargs(jbpatcher *x, atom *out) {
    if (!load_argc(x))
        return 0;
    qlong count = 0;
    argpad(x->argc, x->args, &count, out);
    return count;
}

void jbpatcher_checkpath(jbpatcher *x, const char *file, int16_t path) {
    // A file in the parent's own folder needs no search and gives no warning.
    jpatcher *parent = qor::patcher_record(x->b.b_patcher);
    if (parent && parent->vol == path)
        return;
    char name[kNameMax];
    int16_t found = 0;
    uint32_t type = 0;
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    patcher_types(types, &count);
    strncpy_zero(name, file, sizeof name);
    // The file has to be found by name and in this very folder. If path is 7 but the search
    // answers 3, a namesake comes first and the warning is given.
    if (locatefile_extended(name, &found, &type, types, count) == QERR_NONE && found == path)
        return;
    object_warn(x, str_tr("%s: patcher is not in the search path"), file);
}

object *jbpatcher_load(jbpatcher *x, const char *file, int16_t path, uint32_t type, qlong argc,
                       atom *argv) {
    if (!file)
        return nullptr;
    tag_once(file);
    atom args[ARGPAD_COUNT];
    qlong count = 0;
    if (argc > 0 && argv)
        argpad(argc, argv, &count, args);
    // lowload_type has to run while these bindings are in place; as locals they last until its
    // result has been taken.
    qor::SymbolBinding parent(sym("#P"), x->b.b_patcher);
    qor::SymbolBinding box(sym("#B"), &x->b.b_ob);
    qor::SymbolBinding hidden(sym("inhibit_subpatcher_vis"), &x->b.b_ob);
    // args is filled only when there were arguments, so it is passed as null for a count of 0.
    return lowload_type(file, path, type, count, count ? args : nullptr, 0);
}

// Ends in one of three ways: an unnamed file empties the box, a file not found gives an error and
// empties it, and a file found is loaded and shown.
void jbpatcher_doreplace(jbpatcher *x, symbol *name, qlong flag) {
    if (x->shownpatcher) {
        notify(x, "freecontainedview");
        object *c = x->b.b_patcher ? jpatcher_get_controller(x->b.b_patcher) : nullptr;
        // The old contents are saved while the patcher still exists, and only when flag is nonzero
        // and a transaction is open on the parent's controller to take them.
        if (c && flag && jpatchercontroller_insidetransaction(c)) {
            atom self;
            atom_setobj(&self, &x->b.b_ob);
            jpatchercontroller_saveattr(c, 1, 1, &self, sym("patcherdictionary"));
        }
    }
    if (unnamed(name)) {
        if (x->name != sym("<none>"))
            object_attr_setsym(x, sym("name"), sym("<none>"));
        jbpatcher_setpatcher(x, nullptr);
        return;
    }
    char file[kNameMax];
    int16_t path = 0;
    uint32_t type = 0;
    // On this path name, path and filetype keep their earlier values.
    if (!locate(name->name, file, &path, &type)) {
        error_loading(x, name->name);
        jbpatcher_setpatcher(x, nullptr);
        return;
    }
    prefer_json(file, path, &type);
    // Lives until the function returns, so loadbangs resume only after the new patcher has been
    // tied to the box.
    LoadbangHeld held;
    object *loaded = jbpatcher_load(x, file, path, type, load_argc(x), x->args);
    if (!loaded)
        error_loading(x, file);
    // The name found may differ from the one asked for, having lost or changed its suffix. It is
    // stored before the swap because jbpatcher_setpatcher passes name and path on to the new
    // patcher.
    x->name = gensym(file);
    x->path = path;
    x->filetype = type;
    jbpatcher_setpatcher(x, loaded);
    if (loaded)
        jbpatcher_checkpath(x, file, path);
}

void jbpatcher_setpatcher(jbpatcher *x, object *o) {
    // Showing the same patcher again changes nothing. A null o goes on, so that the fields for an
    // empty box are set even if nothing was shown.
    if (o && o == x->shownpatcher)
        return;
    // Null empties the box quietly; an object that is no patcher empties it too and posts an
    // error.
    if (!o || !jpatcher_is_patcher(o)) {
        if (x->shownpatcher) {
            notify(x, "freecontainedview");
            free_shown(x, o);
        }
        // Set here as well, since free_shown runs only when there was something to free.
        x->b.b_object = &x->b.b_ob;
        x->b.b_bogus = 1;
        x->haspatcher = 0;
        if (o)
            object_error(x, "what was loaded is not a patcher!");
        return;
    }
    // These stay 0 and null when no patcher was shown, and the restoring at the end is then
    // skipped.
    qlong nlines = 0;
    atom *lines = nullptr;
    if (x->shownpatcher) {
        if (object *parent = x->b.b_patcher) {
            // Kept as dictionaries, then gone with the inlets and outlets
            // they join: a patcher being freed leaves its box's lines.
            jpatcher_baglines(parent, &x->b.b_ob, &nlines, &lines);
            for (object *line = jpatcher_get_firstline(parent); line;) {
                // Read before the call below, which may free the line and its link to the next.
                object *next = jpatchline_get_nextline(line);
                jpatcher_freeifconnected_func(line, &x->b.b_ob);
                line = next;
            }
        }
        // The view goes before the patcher it displays.
        notify(x, "freecontainedview");
        free_shown(x, o);
    }
    // Must come after free_shown, which frees and clears outerpatcher; extracting sets that field
    // to the newly loaded patcher.
    if (x->extract)
        o = jbpatcher_extract(x, o);
    x->shownpatcher = o;
    x->b.b_object = o;
    x->b.b_bogus = 0;
    x->haspatcher = 1;
    // Tells the new patcher which box holds it, if it has a method for that.
    if (zgetfn(o, sym("imbed")))
        object_method(o, sym("imbed"), &x->b.b_ob);
    notify(x, "rebuildcontainedview");
    // fromfile is always the opposite of embed here; the context menu reads both to choose between
    // opening the file and copying the contents.
    if (x->embed) {
        x->fromfile = 0;
    } else {
        x->fromfile = 1;
        object_method(o, sym("setclass"));
    }
    // An embedded patcher is given path 0 with the name, and an unnamed box sends no file name at
    // all.
    if (!unnamed(x->name))
        object_method(o, sym("filename"), x->name->name,
                      reinterpret_cast<void *>(qlong(x->embed ? 0 : x->path)),
                      reinterpret_cast<void *>(qlong(0)));
    // After the file name, which would name it after the file.
    if (x->embed)
        object_attr_setsym(o, sym("name"), sym("bpatcher"));
    if (lines) {
        if (x->b.b_patcher)
            jpatcher_restorelines(x->b.b_patcher, nlines, lines);
        // The saved line dictionaries belong to this function and are freed even if the box has no
        // parent to restore them in.
        for (qlong i = 0; i < nlines; i++)
            if (auto *d = static_cast<object *>(atom_getobj(lines + i)))
                object_free(d);
        sysmem_freeptr(lines);
    }
}

// Answers the patcher of the first bpatcher box that is embedded and shows something, or loaded
// itself when there is none. In the second case outerpatcher is not set, as there is no outer
// patcher to keep.
object *jbpatcher_extract(jbpatcher *x, object *loaded) {
    jpatcher *outer = qor::patcher_record(loaded);
    if (!outer)
        return loaded;
    for (object *box = jpatcher_get_firstobject(loaded); box; box = jbox_get_nextobject(box)) {
        if (object_classname(box) != sym("bpatcher"))
            continue;
        auto *inner = reinterpret_cast<jbpatcher *>(box);
        if (!inner->embed || !inner->shownpatcher)
            continue;
        object *patcher = inner->shownpatcher;
        qrect r{}, mine{};
        jbox_get_patching_rect(box, &r);
        jbox_get_patching_rect(&x->b.b_ob, &mine);
        // Only the size is taken over. A box at 40, 60 whose inner box measures 300 by 200 stays
        // at 40, 60 and becomes 300 by 200.
        mine.width = r.width, mine.height = r.height;
        jbox_set_patching_rect(&x->b.b_ob, &mine);
        if (jbox_get_presentation(box)) {
            qrect pr{}, own{};
            jbox_get_presentation_rect(box, &pr);
            jbox_get_presentation_rect(&x->b.b_ob, &own);
            own.width = pr.width, own.height = pr.height;
            jbox_set_presentation_rect(&x->b.b_ob, &own);
        }
        // The inner box lets its patcher go without freeing it.
        notify(inner, "freecontainedview");
        inner->shownpatcher = nullptr;
        inner->b.b_ob.o_inlet = nullptr;
        inner->b.b_ob.o_outlet = nullptr;
        inner->b.b_object = box;
        inner->b.b_bogus = 1;
        inner->haspatcher = 0;
        // The patcher's link back to the inner box is cut as well, so neither side refers to the
        // other.
        if (jpatcher *p = qor::patcher_record(patcher))
            p->box = nullptr;
        // The loaded patcher must outlive this call, so the box keeps it and free_shown later
        // frees it along with the extracted one.
        x->outerpatcher = loaded;
        return patcher;
    }
    return loaded;
}

void jbpatcher_fromdictionary(jbpatcher *x, dictionary *d) {
    dictionary *source = d;
    object *inner = nullptr;
    // A nested "patcher" dictionary is preferred; without one, d itself describes the patcher.
    if (d && dictionary_getdictionary(d, sym("patcher"), &inner) == QERR_NONE && inner)
        source = reinterpret_cast<dictionary *>(inner);
    atom args[ARGPAD_COUNT];
    const qlong count = jbpatcher_loadargs(x, args);
    object *made = nullptr;
    {
        qor::SymbolBinding parent(sym("#P"), x->b.b_patcher);
        if (source) {
            // The arguments belong to this making only.
            qlong kept = 0;
            atom *before = nullptr;
            // The entry is copied so that it can be put back: a source holding 1 2 is used with
            // the box's own arguments and afterwards holds 1 2 again.
            const bool had = dictionary_hasentry(source, sym("arguments")) &&
                             dictionary_copyatoms(source, sym("arguments"), &kept, &before) ==
                                 QERR_NONE;
            // Deleted even when the box has no arguments, so the new patcher does not pick up
            // those stored in the dictionary.
            dictionary_deleteentry(source, sym("arguments"));
            if (count)
                dictionary_appendatoms(source, sym("arguments"), count, args);
            atom a;
            atom_setobj(&a, source);
            made = static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
            dictionary_deleteentry(source, sym("arguments"));
            if (had)
                dictionary_appendatoms(source, sym("arguments"), kept, before);
            sysmem_freeptr(before);
        } else {
            // With no dictionary at all, a temporary empty one still yields a patcher, carrying
            // the box's arguments if there are any.
            dictionary *empty = dictionary_new();
            if (empty && count)
                dictionary_appendatoms(empty, sym("arguments"), count, args);
            atom a;
            atom_setobj(&a, empty);
            made = empty ? static_cast<object *>(
                               object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a))
                         : nullptr;
            if (empty)
                object_free(empty);
        }
    }
    // Outside the block, so the "#P" binding covers the making and not the swap. A null made
    // empties the box.
    jbpatcher_setpatcher(x, made);
}

void jbpatcher_pupdate(jbpatcher *x, object *box, object *patcher) {
    // Only a patcher from a named file can be loaded again; an embedded one has no file to reread.
    if (x->embed || unnamed(x->name))
        return;
    LoadbangHeld held;
    object *loaded = nullptr;
    {
        // These hold for the message to the old patcher; jbpatcher_load binds both symbols again,
        // to the box and its own parent.
        qor::SymbolBinding pound_p(sym("#P"), patcher);
        qor::SymbolBinding pound_b(sym("#B"), box);
        // When extracting, the outer patcher is told, since it stands for the whole loaded file.
        if (object *shown = x->outerpatcher ? x->outerpatcher : x->shownpatcher)
            object_method(shown, sym("preparetofree"));
        loaded = jbpatcher_load(x, x->name->name, x->path, x->filetype, load_argc(x), x->args);
    }
    // A failed reload reports the error and leaves the box empty, with its name, path and type
    // kept.
    if (!loaded)
        error_loading(x, x->name->name);
    if (x->shownpatcher)
        notify(x, "freecontainedview");
    jbpatcher_setpatcher(x, loaded);
}

} // extern "C"
