/*
** objects/events/opened.cpp
** The "opened" object: told of each document handed to the program that
** no opener takes, of its type or of every type, it keeps the document's
** path name, file name and type code and sends them, right to left, on
** the main thread. Given a patcher file as well, it opens that file as a
** new window each time, so a patcher can stand in as the document's
** opener. An old-style class, made through the "#N" receiver's row.
*/
#include "objects/events/open_handlers.h"
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

struct Opened {
    object ob;
    outlet *pathname_out;
    outlet *filename_out;
    outlet *type_out;
    qelem *output;
    qor::OpenHandler handler; // the names it keeps and its place in the list
    symbol *patcherfile;      // the empty symbol: none
};

messlist *g_holder = nullptr;

// The first four characters, the first in the high byte; a shorter name
// is filled with zero bytes.
uint32_t type_of(symbol *s) {
    if (!s || !s->name[0])
        return qor::OPENHANDLER_ANYTYPE;
    unsigned char c[4] = {};
    std::strncpy(reinterpret_cast<char *>(c), s->name, 4);
    return FOURCC(c[0], c[1], c[2], c[3]);
}

void send_symbol(outlet *out, symbol *s) {
    atom a;
    atom_setsym(&a, s);
    outlet_anything(out, gensym("symbol"), 1, &a);
}

void opened_bang(Opened *x) {
    send_symbol(x->type_out, x->handler.typecode);
    send_symbol(x->filename_out, x->handler.filename);
    send_symbol(x->pathname_out, x->handler.pathname);
}

void open_patcherfile(Opened *x) {
    char name[PATH_FILENAME_MAX];
    std::snprintf(name, sizeof name, "%s", x->patcherfile->name);
    const uint32_t types[] = {FOURCC('q', 'o', 'r', 'b'), FOURCC('T', 'E', 'X', 'T'),
                              FOURCC('J', 'S', 'O', 'N')};
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, types, 3) != QERR_NONE) {
        object_error(&x->ob, "can't open %s", x->patcherfile->name);
        return;
    }
    if (object *patcher = fileload(name, path))
        object_method(patcher, gensym("front"));
}

// The handler has the document's names by now.
void taken(qor::OpenHandler *, void *owner) {
    auto *x = static_cast<Opened *>(owner);
    if (x->patcherfile->name[0])
        open_patcherfile(x);
    qelem_set(x->output);
}

void opened_assist(Opened *, void *, qlong io, qlong index, char *s) {
    static const char *const outlets[] = {" Pathname", " Filename", " Four-character Type Code"};
    if (!s)
        return;
    if (io == 1 && index == 0)
        std::snprintf(s, 512, "%s", " bang Reports Opened Filename and Type");
    else if (io == 2 && index >= 0 && index < 3)
        std::snprintf(s, 512, "%s", outlets[index]);
}

void opened_free(Opened *x) {
    qor::openhandler_remove(&x->handler);
    if (x->output)
        qelem_free(x->output);
}

void opened_setup() {
    c_new(gensym("opened"), qor::as_method(opened_free), sizeof(Opened), 0, 0);
    addbang(qor::as_method(opened_bang));
    addmess(qor::as_method(opened_assist), "assist", ATOM_CANT, 0);
}

} // namespace

void *opened_new(symbol *type, symbol *file) {
    auto *x = static_cast<Opened *>(box_obj_new(&g_holder, qor::as_method(opened_setup)));
    if (!x)
        return nullptr;
    new (&x->handler) qor::OpenHandler;
    x->handler.type = type_of(type);
    x->handler.taken = taken;
    x->handler.owner = x;
    x->patcherfile = file ? file : gensym("");
    x->output = qelem_new(x, reinterpret_cast<qelemfn>(opened_bang));
    if (!x->output) {
        object_error(gensym("#B")->thing, "opened: out of memory");
        freeobject(&x->ob);
        return nullptr;
    }
    // Outlets right to left.
    x->type_out = outlet_new(x, nullptr);
    x->filename_out = outlet_new(x, nullptr);
    x->pathname_out = outlet_new(x, nullptr);
    qor::openhandler_add(&x->handler);
    return x;
}
