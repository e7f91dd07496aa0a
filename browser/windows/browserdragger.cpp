/*
** browser/windows/browserdragger.cpp
** The drag source of one result. It keeps the window and the row, and the
** file name read when it was made, so a drop reads no result that the
** window has since replaced.
*/
#include "browser/windows/browserdragger.h"
#include "browser/windows/patcherbrowser.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

// Stands for one result row while it is dragged or dropped. dragger_new takes the window, the row
// and the kind in the order pb_getdrag packs them, and copies the file name out of the result at
// once. dragger_getname later starts from that name and lets the window's owner replace it. The
// window is a plain pointer without a retain, so it has to outlive the dragger.
struct t_browserdragger {
    object ob;
    t_patcherbrowser *window;
    qlong row;
    symbol *dragrole;
    symbol *filename;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

void *dragger_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_browserdragger *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Missing arguments become a null window, row -1 and an empty kind; without a window no result
    // is looked up.
    x->window = argc > 0 ? static_cast<t_patcherbrowser *>(atom_getobj(argv)) : nullptr;
    x->row = argc > 1 ? atom_getlong(argv + 1) : -1;
    x->dragrole = argc > 2 ? atom_getsym(argv + 2) : sym("");
    x->filename = sym("");
    // The row travels as a pointer-sized argument, the form in which pb_getnthresult takes it, and
    // the answer is null for a row out of range.
    auto *result = x->window ? static_cast<dictionary *>(object_method(x->window, sym("getnthresult"),
                                                                         reinterpret_cast<void *>(x->row)))
                             : nullptr;
    symbol *f = nullptr;
    if (result && dictionary_getsym(result, sym("filename"), &f) == QERR_NONE && f)
        x->filename = f;
    // filename is a symbol here in every case, empty if the result had none, so dragger_getname
    // has a name to fall back on.
    return x;
}

using getname_fn = void (*)(object *, object *, qlong, symbol *, symbol **);

void dragger_getname(t_browserdragger *x, symbol **out) {
    *out = x->filename;
    object *owner = x->window ? x->window->owner : nullptr;
    // The caller's out already holds the file name, so an owner without "getname" changes nothing.
    // The method is cast back to its full signature so that the row is passed as a qlong.
    if (method m = owner ? zgetfn(owner, sym("getname")) : nullptr)
        reinterpret_cast<getname_fn>(reinterpret_cast<void (*)()>(m))(owner, &x->window->ob, x->row, x->filename,
                                                                       out);
}

} // namespace

extern "C" void browserdragger_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // No free method is given: the dragger holds only symbols and a borrowed window pointer.
        qorclass *c = class_new("browserdragger", qor::as_method(dragger_new), nullptr, sizeof(t_browserdragger),
                                nullptr, ATOM_GIMME, 0);
        if (!c)
            return;
        class_addmethod(c, qor::as_method(dragger_getname), "getname", ATOM_CANT, 0);
        class_addattr(c, attr_offset_new(sym("dragrole"), sym("symbol"), 0, nullptr, nullptr,
                                         qlong(offsetof(t_browserdragger, dragrole))));
        class_register(sym("nobox"), c);
        g_class = c;
    });
}
