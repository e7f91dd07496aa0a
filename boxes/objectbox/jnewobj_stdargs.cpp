/*
** boxes/objectbox/jnewobj_stdargs.cpp
** Object boxes of the old text format: a "newex" or "newobj" line (x, y,
** width, font code, then the text) becomes box-dictionary entries; and
** the old "setborder" message, which nothing keeps.
*/
#include "boxes/objectbox/jnewobj.h"

#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/fonttables.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>

extern "C" {

// Rewrites the arguments of an old text line as box-dictionary entries. Missing arguments are
// tolerated: x, y and width fall back to 0, and font and text are written only when their atoms
// are there. The font name and line count come from the patcher bound to "#P", so that binding has
// to be set before the call; without a patcher record both entries are left out.
void jnewobj_stdargs(dictionary *d, symbol *s, qlong argc, atom *argv) {
    if (!d || (argc > 0 && !argv))
        return;
    if (s == gensym("newobj"))
        dictionary_appendlong(d, gensym("donewobj"), 1);
    atom rect[4];
    for (int i = 0; i < 3; i++)
        atom_setfloat(rect + i, i < argc ? atom_getfloat(argv + i) : 0.);
    atom_setfloat(rect + 3, 0.);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    object *patcher = gensym("#P")->thing;
    jpatcher *p = qor::patcher_record(patcher);
    if (argc > 3) {
        const qlong code = atom_getlong(argv + 3);
        // One long packs two signed 16-bit numbers: the low half goes to the size lookup, the high
        // half to the patcher's font lookup. 196620 (0x0003000C) gives 12 and 3; a half of 0xFFFF
        // reads as -1.
        const auto size = int16_t(uint16_t(code & 0xffff));
        symbol *fontname = nullptr;
        if (p)
            jpatcher_getboxfont(patcher, int16_t(uint16_t((code >> 16) & 0xffff)), nullptr,
                                &fontname);
        if (fontname)
            dictionary_appendsym(d, gensym("fontname"), fontname);
        dictionary_appendfloat(d, gensym("fontsize"), fontinfo_getsize(size));
    }
    if (p && p->p_extra)
        dictionary_appendlong(d, gensym("linecount"), p->p_extra->linecount);
    if (argc > 4) {
        char *text = nullptr;
        qlong n = 0;
        if (atom_gettext(argc - 4, argv + 4, &n, &text, 0) == QERR_NONE && text && text[0])
            dictionary_appendstring(d, gensym("text"), text);
        // The buffer filled by atom_gettext is this function's to release, whether or not a text
        // entry was written.
        sysmem_freeptr(text);
    }
}

void jnewobj_setborder(jnewobj *, symbol *, qlong argc, atom *argv) {
    for (qlong i = 0; i < argc && argv; i++)
        (void)atom_getfloat(argv + i);
}

} // extern "C"
