/*
** patcher/controller/controller_paste.cpp
** Boxes that come from elsewhere as undoable edits: copy and cut through
** the clipboard object, paste with the offset that moves each paste 15
** further, paste at a point, duplicate, replace and paste-replace. Every
** road ends in the patcher's dictionary or message-buffer paste, logged
** so that the new boxes are treated by the creation flags and recorded.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/prototypes/patcher_prototypes.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/binbuf.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <string>

namespace {

using qor::controller_record;

// Brings boxes into the patcher from the clipboard, a dictionary, a message buffer, a file or a
// prototype, and records each arrival as an edit. Pastes run through paste_road, which sets the
// offset, logs the boxes that the patcher makes and then processes them as the flags say.
// Replacing boxes goes its own way and writes its undo and redo messages by hand. Copying builds a
// "patcher" dictionary that clipboard and duplicate share. Callers with a position of their own
// set the patcher's offset and switch off the controller's until they are done.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// The kinds that clipboard_has asks the clipboard object about. paste_flags tries the dictionary
// first and the message buffer only if there is none.
enum ClipboardType { CLIPBOARD_BINBUF = 2, CLIPBOARD_DICTIONARY = 4 };

// The result may be null, and the caller has to free it.
object *new_clipboard() {
    return static_cast<object *>(object_new(gensym("nobox"), gensym("clipboard")));
}

// Common frame of the pastes, with the work itself passed in as a callable. The order is fixed:
// offset, saved selection, log, paste, then processing of the new boxes while the log is still
// there.
template <typename Paste>
qerr paste_road(object *c, const char *name, qlong flags, Paste paste) {
    jpatchercontroller *x = controller_record(c);
    if (!x)
        return -1;
    qor::EditTransaction t(c, name);
    // With the offset disabled, a caller has placed its own in the patcher, and neither this line
    // nor the reset at the end may overwrite it.
    if (!x->c_offsetdisabled)
        jpatcher_setoffset(x->c_patcher, x->c_pasteoffset[0], x->c_pasteoffset[1]);
    // Has to happen before the paste, as automatic connecting needs the selection from before the
    // new boxes arrived.
    if (flags & NEWOBJ_AUTOCONNECT)
        jpatchercontroller_saveselections(c);
    // A log the caller runs stays open for the caller to read.
    bool logging = qor::patcher_record(x->c_patcher)->p_newobjlog != nullptr;
    qor::controller_beginlog(x->c_patcher);
    qerr err = paste();
    // Reads the boxes from the log, so it must run after paste() and before the log is ended.
    jpatchercontroller_processnewobjects(c, x->c_view, flags);
    if (!logging)
        qor::controller_endlog(x->c_patcher);
    t.end();
    jpatchercontroller_freesavedselections(c);
    if (!x->c_offsetdisabled)
        jpatcher_setoffset(x->c_patcher, 0, 0);
    return err;
}

// Serves two messages and tells them apart by the name it was called with.
void *copy_msg(object *c, symbol *s, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_copyboxes(c, argc, argv, s == gensym("copycompressed")));
}

void *cut_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_cutboxes(c, argc, argv));
}

// The method's answer comes back as a pointer, of which only null or not null counts.
bool clipboard_has(object *clip, qlong kind) {
    return object_method(clip, gensym("hasdatatype"), reinterpret_cast<void *>(kind)) != nullptr;
}

// Legacy patcher text goes into this patcher, so it is not wrapped into a
// document of its own; the clipboard answers whether it was one already,
// and that is the mode the message-buffer paste takes.
qerr paste_legacy_text(object *c, object *clip, qlong flags) {
    binbuf *b = binbuf_new();
    if (!b)
        return QERR_OUTOFMEM;
    // Passed by address, so that the clipboard can fill it in while converting.
    short mode = 0;
    qerr err = qerr(reinterpret_cast<qlong>(object_method(clip, gensym("tobinbuf"), b, &mode)));
    if (err == QERR_NONE)
        jpatchercontroller_pastefrombinbuf(c, b, mode, flags);
    // The buffer belongs to this function and is freed whether or not the conversion worked. The
    // error returned is that of the conversion.
    freeobject(b);
    return err;
}

qerr paste_flags(object *c, qlong flags) {
    jpatchercontroller *x = controller_record(c);
    if (!x)
        return -1;
    // Opened around the inner paste, which opens a transaction of its own in paste_road.
    qor::EditTransaction t(c, nullptr, gensym("paste"), true);
    object *clip = new_clipboard();
    if (!clip)
        return -1;
    qerr err = -1;
    if (clipboard_has(clip, CLIPBOARD_DICTIONARY)) {
        dictionary *d = nullptr;
        err = qerr(reinterpret_cast<qlong>(object_method(clip, gensym("todictionary"), &d)));
        // The dictionary is tested as well as fetched, because the clipboard may announce one and
        // still not deliver it. It is freed here after the paste.
        if (d) {
            jpatchercontroller_pastefromdictionary(c, d, flags);
            object_free(d);
        }
    } else if (clipboard_has(clip, CLIPBOARD_BINBUF)) {
        err = paste_legacy_text(c, clip, flags);
    }
    // The next paste lands 15 further both ways. After a copy, which sets 15, the pastes go to 15,
    // 30, 45; after a cut, which sets 0, to 0, 15, 30.
    x->c_pasteoffset[0] += 15;
    x->c_pasteoffset[1] += 15;
    object_free(clip);
    return err;
}

void *paste_msg(object *c, symbol *, qlong argc, atom *argv) {
    // Without an argument the flags are the same 83 that jpatchercontroller_paste uses.
    return as_result(paste_flags(c, argc > 0 ? atom_getlong(argv) : 83));
}

// Takes an optional number for the flags, then the dictionary, then at least one box. That is also
// the order in which jpatchercontroller_replaceboxes records the message, so a redo comes through
// here.
void *replace_msg(object *c, symbol *, qlong argc, atom *argv) {
    qlong flags = 0;
    if (argc > 0 && (argv->a_type == ATOM_LONG || argv->a_type == ATOM_FLOAT)) {
        flags = atom_getlong(argv);
        argc--;
        argv++;
    }
    auto *d = argc > 0 ? static_cast<dictionary *>(atom_getobjclass(argv, gensym("dictionary")))
                       : nullptr;
    // argc no longer counts the flags here: the dictionary and one box make the minimum of 2.
    if (!d || argc < 2)
        return as_result(-1);
    return as_result(jpatchercontroller_replaceboxes(c, d, argc - 1, argv + 1, flags));
}

// Replaces the given boxes with what the clipboard holds as a dictionary; message-buffer text is
// not tried and leaves the answer at -1.
void *pastereplace_msg(object *c, symbol *, qlong argc, atom *argv) {
    qor::EditTransaction t(c, nullptr, gensym("pastereplace"), true);
    object *clip = new_clipboard();
    if (!clip)
        return as_result(-1);
    dictionary *d = nullptr;
    object_method(clip, gensym("todictionary"), &d);
    // The replacement records a clone of d, so d can be freed right after.
    qerr err = d ? jpatchercontroller_replaceboxes(c, d, argc, argv, 18) : -1;
    if (d)
        object_free(d);
    object_free(clip);
    return as_result(err);
}

void *duplicate_msg(object *c, symbol *, qlong argc, atom *argv) {
    return as_result(jpatchercontroller_duplicateboxes(c, argc, argv));
}

// A prototype as a patcher dictionary of one box: its dictionary file,
// else its message-buffer form made into a box of a scratch patcher.
dictionary *prototype_dictionary(symbol *classname, symbol *name) {
    dictionary *d = nullptr;
    if (prototype_getdictionary(classname, name, &d) == QERR_NONE && d)
        return d;
    if (d)
        object_free(d);
    binbuf *b = nullptr;
    qerr read = prototype_getbinbuf(classname, name, &b);
    // The scratch patcher is made only once the buffer has been read. It exists to let the
    // patcher's own paste turn old text into boxes that can be written out as dictionaries.
    object *scratch = b && read == QERR_NONE ? jpatcher_new(gensym("jpatcher"), 0, nullptr)
                                             : nullptr;
    dictionary *written = scratch ? dictionary_new() : nullptr;
    object *inner = nullptr, *first = nullptr;
    qlong n = 0;
    atom *boxes = nullptr;
    // Each step of this chain needs the one before it, and the first failure leaves first null.
    // inner and boxes belong to written and are not freed separately.
    if (written && jpatcher_pastefrombinbuf(scratch, b, 0) == QERR_NONE &&
        jpatcher_appendtodictionary(scratch, written) == QERR_NONE &&
        dictionary_getdictionary(written, gensym("patcher"), &inner) == QERR_NONE && inner &&
        dictionary_getatoms(reinterpret_cast<dictionary *>(inner), gensym("boxes"), &n, &boxes) ==
            QERR_NONE &&
        n > 0)
        first = static_cast<object *>(atom_getobjclass(boxes, gensym("dictionary")));
    if (first && (d = dictionary_new())) {
        atom one;
        // Cloned because the original box is part of written, which is freed below.
        atom_setobj(&one, dictionary_clone(reinterpret_cast<dictionary *>(first)));
        atomarray *array = atomarray_new(1, &one);
        if (array) {
            // From here on the array owns the clone. If the array could not be made, nobody does,
            // hence the free in the else branch.
            atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
            dictionary_appendatomarray(d, gensym("boxes"), &array->a_ob);
        } else {
            object_free(one.a_w.w_obj);
        }
    }
    if (written)
        object_free(written);
    if (scratch)
        object_free(scratch);
    if (b)
        object_free(b);
    return d;
}

} // namespace

extern "C" {

// On success the caller owns the dictionary in out; on failure out is not touched. The boxes and
// their lines are not written at the top level but under the entry "patcher".
qerr jpatchercontroller_copytodictionary(object *c, qlong count, atom *boxes, dictionary **out) {
    jpatchercontroller *x = controller_record(c);
    std::vector<object *> found = qor::controller_resolve(c, count, boxes);
    if (!x || !out || found.empty())
        return -1;
    std::vector<atom> atoms(found.size());
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(&atoms[i], found[i]);
    dictionary *patcher = dictionary_new();
    dictionary *d = dictionary_new();
    // If just one of the two could be made, it has to be freed before giving up.
    if (!patcher || !d) {
        if (patcher)
            object_free(patcher);
        if (d)
            object_free(d);
        return -1;
    }
    jpatcher_appendboxestodictionary(x->c_patcher, patcher, qlong(atoms.size()), atoms.data());
    qlong n = 0;
    atom *lines = nullptr;
    // Only lines with both ends among the copied boxes go along, since a line to a box left behind
    // would have nothing to connect to.
    jpatcher_getfullyconnectedlines(x->c_patcher, qlong(atoms.size()), atoms.data(), &n, &lines);
    jpatcher_appendlinestodictionary(x->c_patcher, patcher, n, lines);
    if (lines)
        sysmem_freeptr(lines);
    if (auto groups = qor::controller_hooks().boxgroups_appendcopy)
        groups(x->c_patcher, patcher, qlong(atoms.size()), atoms.data());
    // The inner dictionary becomes part of d, so freeing d is enough from here on.
    dictionary_appenddictionary(d, gensym("patcher"), &patcher->d_ob);
    *out = d;
    return 0;
}

qerr jpatchercontroller_copyboxes(object *c, qlong count, atom *boxes, qlong compressed) {
    jpatchercontroller *x = controller_record(c);
    dictionary *d = nullptr;
    if (!x || jpatchercontroller_copytodictionary(c, count, boxes, &d) != 0)
        return -1;
    // Set only after the boxes were copied, so a failed copy leaves the running offset as it was.
    // With 15 the first paste does not cover the originals.
    x->c_pasteoffset[0] = x->c_pasteoffset[1] = 15;
    object *inner = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &inner);
    if (inner) {
        jpatcher_appendappversiontodictionary(reinterpret_cast<dictionary *>(inner));
        // The class namespace is added for the clipboard, whose content may be pasted into another
        // patcher; duplicating stays in the same patcher and does without it.
        jpatcher_appendclassnamespacetodictionary(x->c_patcher, reinterpret_cast<dictionary *>(inner));
    }
    // Stays -1 when no clipboard object can be made; d is freed either way.
    qerr err = -1;
    if (object *clip = new_clipboard()) {
        err = qerr(reinterpret_cast<qlong>(object_method(
            clip, gensym(compressed ? "fromdictionary_compress" : "fromdictionary"), d,
            reinterpret_cast<void *>(compressed ? qlong(1) : qlong(0)))));
        object_free(clip);
    }
    object_free(d);
    return err;
}

// The copy has to come before the removal, as it reads the boxes themselves.
qerr jpatchercontroller_cutboxes(object *c, qlong count, atom *boxes) {
    jpatchercontroller *x = controller_record(c);
    if (!x || count < 1)
        return -1;
    qor::EditTransaction t(c, nullptr, gensym("cut"), true);
    jpatchercontroller_copyboxes(c, count, boxes, 0);
    // Overrides the 15 that copyboxes has just set, so the first paste after a cut puts the boxes
    // back where they were.
    x->c_pasteoffset[0] = x->c_pasteoffset[1] = 0;
    return jpatchercontroller_removeobjects(c, count, boxes);
}

qerr jpatchercontroller_paste(object *c) { return paste_flags(c, 83); }

// Pastes with the given point as the offset. Disabling the controller's offset keeps paste_road
// from replacing the point, and so the offset must be cleared by hand afterwards. The former
// setting is restored rather than switched off, so a caller that had disabled it keeps that state.
qerr jpatchercontroller_pasteat(object *c, double px, double py) {
    jpatchercontroller *x = controller_record(c);
    if (!x)
        return -1;
    jpatcher_setoffset(x->c_patcher, px, py);
    qlong previous = jpatchercontroller_disableoffset(c, 1);
    qerr err = paste_flags(c, 23);
    jpatchercontroller_disableoffset(c, previous);
    jpatcher_setoffset(x->c_patcher, 0, 0);
    return err;
}

qerr jpatchercontroller_pastefromdictionary(object *c, dictionary *d, qlong flags) {
    if (!d)
        return -1;
    return paste_road(c, "pastefromdictionary", flags, [&] {
        object *group = nullptr;
        dictionary *pasted = d;
        // A dictionary with a "group" entry, as dopastefileat builds it, is unwrapped and the
        // group itself is pasted. It remains part of d and is not freed here.
        if (dictionary_getdictionary(d, gensym("group"), &group) == QERR_NONE && group)
            pasted = reinterpret_cast<dictionary *>(group);
        jpatcher_pastefromdictionary(controller_record(c)->c_patcher, pasted);
        return qerr(0);
    });
}

qerr jpatchercontroller_pastefrombinbuf(object *c, void *b, qlong mode, qlong flags) {
    if (!b)
        return -1;
    return paste_road(c, "pastefrombinbuf", flags, [&] {
        // Unlike the dictionary paste, which always answers 0, the patcher's error goes back to
        // the caller.
        return jpatcher_pastefrombinbuf(controller_record(c)->c_patcher, b, mode);
    });
}

// Sets and restores the offset the same way as jpatchercontroller_pasteat. The dictionary stays
// the caller's.
qerr jpatchercontroller_pastedictobjat(object *c, dictionary *d, double px, double py) {
    jpatchercontroller *x = controller_record(c);
    if (!x || !d)
        return -1;
    jpatcher_setoffset(x->c_patcher, px, py);
    qlong previous = jpatchercontroller_disableoffset(c, 1);
    qerr err = jpatchercontroller_pastefromdictionary(c, d, 23);
    jpatchercontroller_disableoffset(c, previous);
    jpatcher_setoffset(x->c_patcher, 0, 0);
    return err;
}

qerr jpatchercontroller_pastedictionaryat(object *c, symbol *name, double px, double py) {
    const qor::ControllerHooks &h = qor::controller_hooks();
    dictionary *d = controller_record(c) && name && h.named_dictionary_retain
                        ? h.named_dictionary_retain(name)
                        : nullptr;
    // One message covers every way to get no dictionary: no controller, no name, no hook or an
    // unknown name.
    if (!d) {
        bug("no dict for %s", name ? name->name : "");
        return -1;
    }
    qerr err = jpatchercontroller_pastedictobjat(c, d, px, py);
    // Balances the retain above once the paste is done with the dictionary.
    if (h.named_dictionary_release)
        h.named_dictionary_release(d);
    return err;
}

// Puts a prototype on a box by replacing the box with the one-box dictionary of that prototype.
// The prototype is looked up under the class of the object inside the box.
qerr jpatchercontroller_applyboxprototype(object *c, object *box, symbol *name, qlong flags) {
    jpatchercontroller *x = controller_record(c);
    if (!x || !box || !name || !name->name[0])
        return -1;
    dictionary *d = prototype_dictionary(object_classname(jbox_get_object(box)), name);
    if (!d)
        return -1;
    char title[256];
    // The undo name is the translated command with the prototype's name in brackets; snprintf cuts
    // it at 255 characters.
    std::snprintf(title, sizeof title, "%s (%s)",
                  jpatchercontroller_localizedtransaction(gensym("applyprototype")), name->name);
    qor::EditTransaction t(c, title);
    atom a;
    atom_setobj(&a, box);
    qerr err = jpatchercontroller_replaceboxes(c, d, 1, &a, flags);
    t.end();
    object_free(d);
    return err;
}

// Looks the file up by name and pastes it at a point, either as loose boxes or as one named group.
// A file that is not found returns before the offset is changed; after that, every way out passes
// the lines that put it back.
qerr jpatchercontroller_dopastefileat(object *c, const char *name, void *, qlong asgroup,
                                      double px, double py) {
    jpatchercontroller *x = controller_record(c);
    if (!x || !name || !*name)
        return -1;
    // A writable copy, because the lookup takes a buffer and not the caller's constant string.
    char found[PATH_CHARS_MAX];
    std::snprintf(found, sizeof found, "%s", name);
    uint32_t types[TYPELIST_MAX];
    int16_t ntypes = 0;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_SNIPPETS, &ntypes);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(found, &path, &type, types, ntypes) != 0)
        return -1;
    jpatcher_setoffset(x->c_patcher, px, py);
    qlong previous = jpatchercontroller_disableoffset(c, 1);
    qerr err = -1;
    // These two types are read as dictionaries; whatever else the lookup allows is read as a
    // message buffer.
    if (type == FOURCC('q', 'S', 'n', 'p') || type == FOURCC('J', 'S', 'O', 'N')) {
        dictionary *d = nullptr;
        object *patcher = nullptr;
        // A dictionary without a "patcher" entry is not pasted, and err stays -1.
        if (dictionary_read(found, path, &d) == 0 && d &&
            dictionary_getdictionary(d, gensym("patcher"), &patcher) == QERR_NONE && patcher) {
            if (asgroup) {
                // The group takes the file's name without its suffix.
                std::string stem = found;
                // Cuts at the last dot: "a.b.json" becomes "a.b". A dot at the very start is no
                // suffix, so ".json" keeps its name.
                if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
                    stem.resize(dot);
                dictionary *group = dictionary_new(), *outer = dictionary_new();
                dictionary_appendsym(group, gensym("name"), gensym(stem.c_str()));
                // The patcher is cloned because d and outer are freed separately, and both would
                // otherwise hold the same object.
                dictionary_appenddictionary(group, gensym("patcher"),
                                            &dictionary_clone(reinterpret_cast<dictionary *>(patcher))->d_ob);
                dictionary_appenddictionary(outer, gensym("group"), &group->d_ob);
                err = jpatchercontroller_pastefromdictionary(c, outer, 23);
                object_free(outer);
            } else
                err = jpatchercontroller_pastefromdictionary(c, d, 23);
        }
        if (d)
            object_free(d);
    } else if (binbuf *b = binbuf_new()) {
        if (binbuf_read(b, found, path, type == BINBUF_FILETYPE_BINARY) == 0)
            err = jpatchercontroller_pastefrombinbuf(c, b, 1, 23);
        object_free(b);
    }
    jpatchercontroller_disableoffset(c, previous);
    jpatcher_setoffset(x->c_patcher, 0, 0);
    return err;
}

qerr jpatchercontroller_pastefileat(object *c, const char *name, void *ignored, double px,
                                    double py) {
    return jpatchercontroller_dopastefileat(c, name, ignored, 0, px, py);
}

qerr jpatchercontroller_pastefileintoobject(object *c, object *o, const char *name) {
    jpatchercontroller *x = controller_record(c);
    // An object without a "subpatcher" method can't take a file and answers -1.
    if (!x || !o || !name || !zgetfn(o, gensym("subpatcher")))
        return -1;
    // Every subpatcher takes the file at its own origin, each as an edit
    // of its own document.
    for (qlong i = 0;; i++) {
        auto *sub = static_cast<object *>(
            object_method(o, gensym("subpatcher"), reinterpret_cast<void *>(i), nullptr));
        // The loop has no count to go by. It ends at the first index that gives nothing, something
        // other than a patcher, or the patcher this controller edits.
        if (!sub || sub == x->c_patcher || !jpatcher_is_patcher(sub))
            break;
        if (object *own = jpatcher_get_controller(sub))
            jpatchercontroller_pastefileat(own, name, nullptr, 0, 0);
    }
    return 0;
}

// Copies and pastes in one go without the clipboard, so neither its content nor the running paste
// offset changes.
qerr jpatchercontroller_duplicateboxes(object *c, qlong count, atom *boxes) {
    jpatchercontroller *x = controller_record(c);
    dictionary *d = nullptr;
    if (!x || jpatchercontroller_copytodictionary(c, count, boxes, &d) != 0)
        return -1;
    qor::EditTransaction t(c, nullptr, gensym("dup"), true);
    qlong previous = jpatchercontroller_disableoffset(c, 1);
    // If the offset was already disabled, a caller has set its own and it is kept. Otherwise the
    // copies lie 15 right and down: a box at 100, 40 is doubled at 115, 55.
    if (!previous)
        jpatcher_setoffset(x->c_patcher, 15, 15);
    object *inner = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &inner);
    if (inner)
        jpatcher_appendappversiontodictionary(reinterpret_cast<dictionary *>(inner));
    // One box duplicated with the shift key held (and patching mechanics
    // on) is connected to the original, as a new box is to the selection.
    qlong flags = 19;
    auto held = qor::controller_hooks().key_modifiers;
    // The modifier hook is asked last, and only if it is set. The boxes are counted after
    // resolving, so an atom that names no box does not count.
    if (qor::controller_resolve(c, count, boxes).size() == 1 &&
        preferences_getlong("patchingmechanics") && held && (held() & qor::kModifierShift))
        flags |= NEWOBJ_AUTOCONNECT;
    qerr err = jpatchercontroller_pastefromdictionary(c, d, flags);
    jpatcher_setoffset(x->c_patcher, 0, 0);
    jpatchercontroller_disableoffset(c, previous);
    object_free(d);
    return err;
}

// Swaps the given boxes for the content of d. It opens no transaction itself, so the step goes
// into whatever command is open, and without one the change is not recorded.
qerr jpatchercontroller_replaceboxes(object *c, dictionary *d, qlong count, atom *boxes,
                                     qlong flags) {
    jpatchercontroller *x = controller_record(c);
    std::vector<object *> found = qor::controller_resolve(c, count, boxes);
    if (!x || !d || found.empty())
        return -1;
    std::vector<atom> atoms(found.size());
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(&atoms[i], found[i]);
    undoable_command *open = jpatchercontroller_opencommand(c);
    // All of this must be written before the patcher replaces the boxes, because the monikers and
    // the saved state are taken from the old ones.
    if (!qor::controller_replaying(c) && open) {
        std::vector<atom> args(2);
        atom_setlong(&args[0], flags);
        // A clone, as the record frees its dictionary while d stays with the caller.
        atom_setobj(&args[1], dictionary_clone(d));
        std::vector<atom> monikers = qor::controller_monikers(c, found);
        args.insert(args.end(), monikers.begin(), monikers.end());
        qor::controller_record_do(c, qor::controller_invocation(c, "replace", args));
        // Writes the old boxes into the undo list of the open command, from which undo brings them
        // back.
        jpatchercontroller_saveboxes(c, open, open->c_undo, NEWOBJ_SELECT, qlong(atoms.size()),
                                     atoms.data());
        std::vector<atom> remove(1);
        atom_setlong(&remove[0], 0);
        std::vector<atom> m2 = qor::controller_monikers(c, found);
        remove.insert(remove.end(), m2.begin(), m2.end());
        // Goes in front of the saved boxes, so that the list clears the replacements away before
        // the old boxes return under the same monikers.
        open->c_undo->push_front(qor::controller_invocation(c, "removeobjects", remove));
    }
    qor::controller_beginlog(x->c_patcher);
    std::vector<atom> args(1);
    atom_setobj(&args[0], d);
    args.insert(args.end(), atoms.begin(), atoms.end());
    object_method_typed(x->c_patcher, gensym("replace"), qlong(args.size()), args.data(), nullptr);
    // The step has been written by hand above. NEWOBJ_NORECORD keeps the new boxes from being
    // recorded a second time as created ones.
    jpatchercontroller_processnewobjects(c, x->c_view, flags | NEWOBJ_NORECORD);
    qor::controller_endlog(x->c_patcher);
    return 0;
}

} // extern "C"

namespace qor {

// copy_msg is registered under two names and relies on the message symbol to choose compression.
void controller_paste_addmethods(qorclass *c) {
    class_addmethod(c, as_method(copy_msg), "copy", ATOM_GIMME, 0);
    class_addmethod(c, as_method(copy_msg), "copycompressed", ATOM_GIMME, 0);
    class_addmethod(c, as_method(cut_msg), "cut", ATOM_GIMME, 0);
    class_addmethod(c, as_method(paste_msg), "paste", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pastereplace_msg), "pastereplace", ATOM_GIMME, 0);
    class_addmethod(c, as_method(replace_msg), "replace", ATOM_GIMME, 0);
    class_addmethod(c, as_method(duplicate_msg), "duplicate", ATOM_GIMME, 0);
}

} // namespace qor
