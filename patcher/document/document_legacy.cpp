/*
** patcher/document/document_legacy.cpp
** Legacy message text pasted into a patcher: its messages are addressed
** to "#P", evaluated with the patcher bound there and "#0" to "#9" left
** as they stand, in the patcher's folder.
*/
#include "patcher/document/patcher_document.h"

#include "core/symbols/symbol_binding.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/path.h"
#include "qor/symbol.h"

using namespace qor;

extern "C" {

qerr jpatcher_pastefrombinbuf(object *p, void *b, qlong offset) {
    jpatcher *x = patcher_record(p);
    if (!x || !b)
        return QERR_GENERIC;
    int16_t path = path_getdefault();
    if (x->vol)
        path_setdefault(int16_t(x->vol), 0);
    atom args[10];
    char name[4] = {'#', '0', 0, 0};
    for (int i = 0; i < 10; i++) {
        name[1] = char('0' + i);
        atom_setsym(args + i, gensym(name));
    }
    {
        SymbolBinding patcher(gensym("patcher"), p);
        SymbolBinding pound_p(gensym("#P"), p);
        SymbolBinding pound_po(gensym("#PO"), offset ? p : gensym("#PO")->thing);
        binbuf_eval(static_cast<binbuf *>(b), 10, args, nullptr);
    }
    path_setdefault(path, 0);
    return QERR_NONE;
}

} // extern "C"
