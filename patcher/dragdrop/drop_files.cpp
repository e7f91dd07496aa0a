/*
** patcher/dragdrop/drop_files.cpp
** Drops whose items are files as a whole: inserting patcher files,
** snippets and clippings at staggered drop locations, bpatchers of them,
** opening them, named dictionaries, the sources text of one playlist for
** every item, colours, and the patcher messages that answer a drag.
*/
#include "patcher/dragdrop/patcher_dragdrop.h"

#include "core/classes/class_record.h"
#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/dragdrop/dragdrop_internal.h"
#include "patcher/dragdrop/drop_handlers.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

using qor::dragdrop_hooks;

namespace {

// Handles drops that take files as a whole, and supplies the box creation and playlist text that
// the one-box handlers use. What it knows of the drag comes through the hooks, each tested before
// use because it may not be installed. Handlers receive an item index; those that treat the whole
// drag in one go act on index 0 and loop over the item count themselves. File inserts meet in
// jpatcher_drag_patcher_insertindex, and jpatcher_dragdrop_initclass binds the handlers to the
// patcher class.
qlong item_count(object *drag) {
    auto count = dragdrop_hooks().itemcount;
    return count ? count(drag) : 0;
}

// The first "bpatcher" box dictionary of the document, or null.
dictionary *first_bpatcher(dictionary *document) {
    // The result lies inside the document and is not a separate reference, so callers must finish
    // with it before they free the document.
    object *patcher = nullptr;
    qlong count = 0;
    atom *boxes = nullptr;
    if (dictionary_getdictionary(document, gensym("patcher"), &patcher) != QERR_NONE || !patcher ||
        dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), gensym("boxes"), &count,
                            &boxes) != QERR_NONE)
        return nullptr;
    for (qlong i = 0; i < count; i++) {
        auto *entry = static_cast<object *>(atom_getobj(boxes + i));
        object *box = nullptr;
        symbol *cls = nullptr;
        // The atom's type is tested before entry is used as an object, and entry's class before it
        // is cast to a dictionary. Symbols can be compared by pointer because gensym returns one
        // symbol per text.
        if (atom_gettype(boxes + i) == ATOM_OBJ && entry &&
            object_classname(entry) == gensym("dictionary") &&
            dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), gensym("box"), &box) ==
                QERR_NONE &&
            box &&
            dictionary_getsym(reinterpret_cast<dictionary *>(box), gensym("qorclass"), &cls) ==
                QERR_NONE &&
            cls == gensym("bpatcher"))
            return reinterpret_cast<dictionary *>(box);
    }
    return nullptr;
}

void insert_all(object *p, object *drag, qlong index, object *view) {
    // The loop below already covers the whole drag. Without this guard, three items with one call
    // each would give nine inserts.
    if (index != 0)
        return;
    const qlong count = item_count(drag);
    for (qlong i = 0; i < count; i++)
        jpatcher_drag_patcher_insertindex(p, drag, i, view);
}

void bpatcher_of(object *drag, qlong index, object *view) {
    dictionary *d = dictionary_sprintf("@qorclass bpatcher @embed %ld", 1L);
    if (!d)
        return;
    // The path is added as a string after the creation text has been parsed, so spaces or an @ in
    // it cannot split it into further keys.
    dictionary_appendstring(d, gensym("name"), qor::drag_itemtext(drag, index).c_str());
    qor::drag_createobject(drag, view, d, index);
    // The dictionary is released as soon as the hook returns; the box made from it is separate.
    object_free(d);
}

// ATOM_CANT is used because these methods take raw pointers and an index rather than typed atoms.
void add(qorclass *c, method m, const char *name) { class_addmethod(c, m, name, ATOM_CANT, 0); }

} // namespace

namespace qor {

// Null can mean a missing hook as well as a failed creation, so callers that go on to use the box
// must test it. The dictionary remains the caller's to free.
object *drag_createobject(object *drag, object *view, dictionary *box, qlong index) {
    auto make = dragdrop_hooks().createobject;
    return make ? make(drag, view, box, index) : nullptr;
}

object *drag_createnewobj(object *drag, object *view, const char *classtext, const std::string &args,
                          qlong index) {
    auto make = dragdrop_hooks().createnewobj;
    // The argument text is only borrowed from args and is valid for the length of the call.
    return make ? make(drag, view, classtext, args.c_str(), index) : nullptr;
}

} // namespace qor

extern "C" {

void jpatcher_drag_patcher_insertindex(object *p, object *drag, qlong index, object *view) {
    const std::string path = qor::drag_itemtext(drag, index);
    auto &hooks = dragdrop_hooks();
    // A snippet goes to its own hook and returns either way, so it never falls through to the
    // plain file paste below.
    if (hooks.matchdragrole && hooks.matchdragrole(drag, gensym("snippetfile"), 0)) {
        if (hooks.snippet_drop)
            hooks.snippet_drop(p, drag, index, view, path.c_str());
        return;
    }
    double x = 0, y = 0;
    if (hooks.getlocation)
        hooks.getlocation(drag, view, &x, &y);
    // Each item is shifted by 15 in both directions so that boxes do not cover each other: for a
    // drop at 100, 50, item 0 lands there and item 2 at 130, 80. Without a location hook the count
    // starts from 0, 0.
    qor::drop_pastefileat(p, path, x + 15.0 * double(index), y + 15.0 * double(index));
}

// Joins the prefix and all items into one text, each item followed by a space: "@sources" with
// a.wav and my b.wav gives @sources a.wav "my b.wav" and a trailing space. The caller frees the
// result with sysmem_freeptr and must be ready for null.
char *jpatcher_drag_format_args(object *drag, const char *prefix) {
    const qlong count = item_count(drag);
    // An upper limit for the result, terminator included. The prefix "@sources" and two items give
    // 8 + 4096 + 256 = 4360 bytes, so at most 4359 characters are kept.
    const size_t room = std::strlen(prefix ? prefix : "") + size_t(count) * 2048 + 256;
    std::string text(prefix ? prefix : "");
    text += ' ';
    for (qlong i = 0; i < count; i++) {
        std::string item = qor::drag_itemtext(drag, i);
        // Quotes already around an item are removed, or the writer below would escape them as part
        // of the name. The size test keeps a lone quote from counting as both ends.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        // Only text with a slash or backslash is treated as a path; other names pass unchanged. If
        // conforming fails, the item is used as it was.
        if (item.find_first_of("/\\") != std::string::npos) {
            char conformed[PATH_CHARS_MAX];
            if (item.size() < sizeof conformed &&
                path_nameconform(item.c_str(), conformed, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) ==
                    QERR_NONE)
                item = conformed;
        }
        // Through the message-text writer: spaces quoted, quotes escaped.
        atom a;
        atom_setsym(&a, gensym(item.c_str()));
        qlong size = 0;
        char *quoted = nullptr;
        if (atom_gettext(1, &a, &size, &quoted, 0) == QERR_NONE && quoted) {
            text += quoted;
            text += ' ';
        }
        sysmem_freeptr(quoted);
    }
    if (text.size() + 1 > room)
        text.resize(room - 1);
    auto *out = static_cast<char *>(sysmem_newptr(qlong(text.size() + 1)));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The answer rests on the first bpatcher box alone: 1 when its "embed" is present and not zero,
// and 0 otherwise, including when the file cannot be found or read.
qlong jpatcher_file_contains_bpatcher(const char *path) {
    char name[PATH_CHARS_MAX];
    if (!path || !*path || std::strlen(path) >= sizeof name)
        return 0;
    // The lookup takes a writable name, so it works on a local copy rather than on the caller's
    // text.
    std::strcpy(name, path);
    int16_t folder = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &folder, &type, nullptr, 0) != QERR_NONE)
        return 0;
    dictionary *document = nullptr;
    if (dictionary_read(name, folder, &document) != QERR_NONE || !document)
        return 0;
    qlong embed = 0;
    dictionary *box = first_bpatcher(document);
    const qlong answer = box && dictionary_getlong(box, gensym("embed"), &embed) == QERR_NONE &&
                                 embed != 0
                             ? 1
                             : 0;
    // The answer is worked out before this point because box is part of the document.
    object_free(document);
    return answer;
}

// Reads "color" from the first dragged item whatever index the handler was called with. Items
// without that attribute, or with an empty value, leave the patcher as it is.
void jpatcher_setdragcolor(object *p, object *drag, symbol *attribute) {
    auto get = dragdrop_hooks().getobject;
    object *o = get ? get(drag, 0) : nullptr;
    if (!o || !object_attr_get(o, gensym("color")))
        return;
    // Starting from zero and null lets the getter allocate the value, which is why it is freed
    // below.
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(o, gensym("color"), &argc, &argv) == QERR_NONE && argc > 0)
        qor::drop_setpatcherattr(p, attribute, argc, argv);
    sysmem_freeptr(argv);
}

void jpatcher_embedproject(object *p, object *project) {
    if (!p || !project)
        return;
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    atom a;
    atom_setobj(&a, project);
    object_attr_setvalueof(p, gensym("project"), 1, &a);
    x->p_projectowned = 1;
    qlong value = 0;
    if (object_obex_lookuplong(p, gensym("###pluginvol###"), &value) == QERR_NONE)
        object_attr_setlong(project, gensym("pluginvol"), value);
    if (object_obex_lookuplong(p, gensym("###qdevtype###"), &value) == QERR_NONE) {
        const auto code = uint32_t(value);
        // Reverses the four bytes of the stored code: 0x61626364 becomes 0x64636261. The masks
        // keep each middle byte in its new place, and the unsigned type keeps the shifts free of
        // sign extension.
        const uint32_t reversed = (code >> 24) | ((code >> 8) & 0xff00) | ((code << 8) & 0xff0000) |
                                  (code << 24);
        object_method(project, gensym("setqdevtype"), reinterpret_cast<void *>(qlong(reversed)));
        if (object_attr_get(project, gensym("qdevtype"))) {
            // One flag for each of four enum entries: the first is disabled, the other three stay
            // enabled.
            atom enabled[4];
            atom_setlong(enabled, 0);
            for (int i = 1; i < 4; i++)
                atom_setlong(enabled + i, 1);
            object_attr_attr_setvalueof(project, gensym("qdevtype"), gensym("enumvals_enabled"), 4,
                                        enabled);
        }
    }
}

void *drag_patcher_insert(object *p, object *drag, qlong index, object *view, symbol *) {
    insert_all(p, drag, index, view);
    return nullptr;
}

void *drag_snippet(object *p, object *drag, qlong index, object *view, symbol *) {
    // Snippets share the insert loop; the role test in jpatcher_drag_patcher_insertindex is what
    // sends them to the snippet hook.
    insert_all(p, drag, index, view);
    return nullptr;
}

// A dropped module inserts its contents, as "drag_patcher_insert" does.
void *drag_module(object *p, object *drag, qlong index, object *view, symbol *) {
    insert_all(p, drag, index, view);
    return nullptr;
}

void *drag_clipping_patcher(object *p, object *drag, qlong index, object *view, symbol *) {
    // Runs once for the whole drag, since the loop below visits each item and chooses between a
    // bpatcher and an insert for it.
    if (index != 0)
        return nullptr;
    const qlong count = item_count(drag);
    for (qlong i = 0; i < count; i++) {
        const std::string path = qor::drag_itemtext(drag, i);
        if (jpatcher_file_contains_bpatcher(path.c_str())) {
            dictionary *d = dictionary_sprintf("@qorclass bpatcher @extract 1");
            // Skips just this file, so the remaining items are still dropped.
            if (!d)
                continue;
            dictionary_appendstring(d, gensym("name"), path.c_str());
            qor::drag_createobject(drag, view, d, i);
            object_free(d);
        } else {
            jpatcher_drag_patcher_insertindex(p, drag, i, view);
        }
    }
    return nullptr;
}

void *drag_clipping_bpatcher(object *, object *drag, qlong index, object *view, symbol *) {
    // Makes one bpatcher per call for the item at index, so it needs no guard on index 0.
    bpatcher_of(drag, index, view);
    return nullptr;
}

// A dropped patcher module becomes a bpatcher, as "drag_patcher_bpatcher"
// makes one.
void *drag_patchermodule(object *, object *drag, qlong index, object *view, symbol *) {
    bpatcher_of(drag, index, view);
    return nullptr;
}

void *drag_clipping_open(object *p, object *drag, qlong index, object *view, symbol *word) {
    return drag_patcher_open(p, drag, index, view, word);
}

void *drag_patcher_dictionary(object *p, object *drag, qlong index, object *view, symbol *) {
    double x = 0, y = 0;
    if (auto where = dragdrop_hooks().getlocation)
        where(drag, view, &x, &y);
    // The item's text is a registered name here. No stagger is added, so the paste goes exactly to
    // the drop location.
    qor::drop_pastedictionaryat(p, gensym(qor::drag_itemtext(drag, index).c_str()), x, y);
    return nullptr;
}

void jpatcher_dragdrop_initclass(qorclass *c) {
    add(c, qor::as_method(jpatcher_acceptsdrag), "acceptsdrag");
    add(c, qor::as_method(jpatcher_couldacceptdrag), "couldacceptdrag");
    add(c, qor::as_method(jpatcher_dragenter), "dragenter");
    add(c, qor::as_method(jpatcher_dragmove), "dragmove");
    add(c, qor::as_method(jpatcher_dragexit), "dragexit");
    add(c, qor::as_method(jpatcher_dragdrop), "dragdrop");
    add(c, qor::as_method(jpatcher_dragfail), "dragfail");
    add(c, qor::as_method(jpatcher_insertdrag), "insertdrag");
    add(c, qor::as_method(jpatcher_isindrop), "isindrop");
    add(c, qor::as_method(jpatcher_embedproject), "embedproject");
// The stringized handler name becomes the message name, which is how the strings in the
// drop-action lists reach these functions.
#define QOR_ADD_DROP_HANDLER(name) add(c, qor::as_method(name), #name);
    QOR_DROP_HANDLERS(QOR_ADD_DROP_HANDLER)
#undef QOR_ADD_DROP_HANDLER
}

} // extern "C"
