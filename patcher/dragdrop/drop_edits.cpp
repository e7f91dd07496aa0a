/*
** patcher/dragdrop/drop_edits.cpp
** The edits drops make in a patcher: attribute changes go to the editing
** controller's "setattr" and "setpatcherattr", so a drop is undone like
** any edit; files and named dictionaries are pasted at the drop location
** inside a transaction named "drag".
*/
#include "patcher/dragdrop/drop_handlers.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstring>
#include <vector>

namespace {

// Applies the changes a drop makes to an existing patcher. Attribute changes go to the controller
// if it answers the matching message, as one flat atom list, and are otherwise set directly.
// Pastes first find their file or registered dictionary, then open a DragTransaction, set the
// patcher's paste offset to the drop point, paste, and reset the offset.
object *controller_with(object *p, const char *operation) {
    object *c = jpatcher_get_controller(p);
    return c && zgetfn(c, gensym(operation)) ? c : nullptr;
}

// Pastes the document's "patcher" (or the document itself) at the point.
void paste_dictionary_at(object *p, dictionary *d, double x, double y) {
    // The inner dictionary still belongs to the document, so it is not freed here; the caller's
    // own pointer to the document is unaffected by the reassignment.
    object *inner = nullptr;
    if (dictionary_getdictionary(d, gensym("patcher"), &inner) == QERR_NONE && inner)
        d = reinterpret_cast<dictionary *>(inner);
    // The offset is state on the patcher. Without the reset after the paste, this drop point would
    // stay set for later pastes.
    jpatcher_setoffset(p, x, y);
    jpatcher_pastefromdictionary(p, d);
    jpatcher_setoffset(p, 0, 0);
}

// A dragged file: found along the search path, or by its full name with
// the type its suffix tells.
bool locate(char *name, int16_t *path, uint32_t *type, const uint32_t *types, int16_t count) {
    // name is input and output: on success it holds the name to read together with path.
    if (locatefile_extended(name, path, type, types, count) == QERR_NONE)
        return true;
    char filename[PATH_FILENAME_MAX];
    if (path_frompathname(name, path, filename) != QERR_NONE || !filename[0])
        return false;
    *type = 0;
    fileformat_filetype(filename, *path, type, types, count, 1);
    // The search above filters by type, but this route does not, so the type from the suffix is
    // checked against the list here.
    if (!typelist_included(*type, types, count))
        return false;
    std::strcpy(name, filename);
    return true;
}

// A transaction around a paste, when the patcher has a controller.
class DragTransaction {
public:
    explicit DragTransaction(object *p) : c_(jpatcher_get_controller(p)) {
        if (c_)
            jpatchercontroller_begintransaction(c_, "drag");
    }
    // Ending in the destructor covers each return taken after the transaction has begun.
    ~DragTransaction() {
        if (c_)
            jpatchercontroller_endtransaction(c_);
    }
    // A copy would end the same transaction twice.
    DragTransaction(const DragTransaction &) = delete;
    DragTransaction &operator=(const DragTransaction &) = delete;

private:
    object *c_;
};

} // namespace

namespace qor {

void drop_setboxattr(object *p, object *box, symbol *attribute, qlong argc, atom *argv) {
    if (object *c = controller_with(p, "setattr")) {
        // The list is attribute, -1, value count, values, box. Setting "attr" to one value gives 1
        // + 4 = 5 atoms, with the value at index 3 and the box at index 4.
        std::vector<atom> args(size_t(argc) + 4);
        atom_setsym(&args[0], attribute);
        atom_setlong(&args[1], -1);
        atom_setlong(&args[2], argc);
        for (qlong i = 0; i < argc; i++)
            args[size_t(i) + 3] = argv[i];
        atom_setobj(&args[size_t(argc) + 3], box);
        object_method_typed(c, gensym("setattr"), qlong(args.size()), args.data(), nullptr);
        return;
    }
    // The attribute may live on the object inside the box or on the box itself; the object is
    // preferred when it has it.
    object *o = jbox_get_object(box);
    object_attr_setvalueof(o && object_attr_get(o, attribute) ? o : box, attribute, argc, argv);
}

void drop_setpatcherattr(object *p, symbol *attribute, qlong argc, atom *argv) {
    if (object *c = controller_with(p, "setpatcherattr")) {
        // Two leading atoms, the attribute and the count, so a colour of four values makes six
        // atoms.
        std::vector<atom> args(size_t(argc) + 2);
        atom_setsym(&args[0], attribute);
        atom_setlong(&args[1], argc);
        for (qlong i = 0; i < argc; i++)
            args[size_t(i) + 2] = argv[i];
        object_method_typed(c, gensym("setpatcherattr"), qlong(args.size()), args.data(), nullptr);
        return;
    }
    object_attr_setvalueof(p, attribute, argc, argv);
}

void drop_pastefileat(object *p, const std::string &filename, double x, double y) {
    char name[PATH_CHARS_MAX];
    // A length equal to the buffer is refused too, since the terminator needs a byte.
    if (filename.empty() || filename.size() >= sizeof name)
        return;
    std::strcpy(name, filename.c_str());
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS | TYPELIST_SNIPPETS, &count);
    int16_t path = 0;
    uint32_t type = 0;
    if (!locate(name, &path, &type, types, count))
        return;
    // Opened only once the file is found, so a failed lookup leaves no empty transaction.
    DragTransaction transaction(p);
    // These two types are read as dictionaries; other accepted types go through a binbuf.
    if (type == FOURCC('q', 'S', 'n', 'p') || type == FOURCC('J', 'S', 'O', 'N')) {
        dictionary *d = nullptr;
        if (dictionary_read(name, path, &d) == QERR_NONE && d) {
            paste_dictionary_at(p, d, x, y);
            object_free(d);
        }
        return;
    }
    binbuf *b = binbuf_new();
    if (!b)
        return;
    if (binbuf_read(b, name, path, type == FOURCC('q', 'o', 'r', 'b')) == QERR_NONE) {
        jpatcher_setoffset(p, x, y);
        jpatcher_pastefrombinbuf(p, b, 1);
        jpatcher_setoffset(p, 0, 0);
    }
    freeobject(reinterpret_cast<object *>(b));
}

void drop_pastedictionaryat(object *p, symbol *name, double x, double y) {
    auto *d = static_cast<object *>(object_findregistered(gensym("dictionary"), name));
    // The registry owns this dictionary, so unlike one read from a file it is not freed after the
    // paste.
    if (!d || object_classname(d) != gensym("dictionary"))
        return;
    DragTransaction transaction(p);
    paste_dictionary_at(p, reinterpret_cast<dictionary *>(d), x, y);
}

void drop_pastefileintoobject(object *p, object *o, const std::string &filename) {
    if (!o || !zgetfn(o, gensym("subpatcher")))
        return;
    // Every subpatcher of the object takes the file at its own origin.
    for (qlong i = 0;; i++) {
        auto *sub = static_cast<object *>(object_method(o, gensym("subpatcher"), reinterpret_cast<void *>(i), nullptr));
        // The walk stops at the first index that gives no patcher; the test against p keeps the
        // file out of the patcher that received the drop.
        if (!sub || sub == p || !jpatcher_is_patcher(sub))
            break;
        drop_pastefileat(sub, filename, 0, 0);
    }
}

} // namespace qor
