/*
** docs/codebox/codebox.h
** The code box "codebox": a box that embeds the code editor in a
** patcher. It keeps its code as text, saved under "code" in its box
** dictionary; every view showing it has a component of its own (an
** editor with its own document), and the code is taken from the view
** whose document changed last. Error records and highlighted ranges go
** to every view; a compile request (Cmd+Return, the compile icon) is
** passed on as "compile". Main thread only.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/linklist.h"
#include "qor/types.h"

#include <cstdint>
#include <vector>

class CodeBoxComponent;

// One view showing the box, in the order the views came.
struct CodeBoxView {
    object *view;
    CodeBoxComponent *component; // the view's box component deletes it
};

struct t_codebox {
    jbox b;
    symbol *syntax;
    int32_t margin;
    qlong insidebar;
    std::vector<CodeBoxView> *views;
    char *code;              // UTF-8 from sysmem_newptr, or null: no code
    object *compiletarget;   // none when made; "compile" goes to it once set
    linklist *errors;        // owned dictionary copies
    char dirty;
    char drawermode;
    bool wheelguard;
    jrgba textcolor;
    jrgba bgcolor;
    char fontpanel_isfixedwidth;
    // Every document change of any view takes the next number; the code
    // text holds the view text of number `taken` (0: loaded, not typed).
    uint64_t changes;
    uint64_t taken;
};

extern "C" {

/* Registers "codebox" once; the text editor's class set-up calls it. */
void codebox_initclass(void);

} // extern "C"

namespace qor {

// The component of the earliest view still open, or null: the one the
// edit commands of the box act on.
CodeBoxComponent *codebox_getcbc(t_codebox *x);
CodeBoxComponent *codebox_component_for(t_codebox *x, object *view);
// The code text from the view whose document changed last, when that is
// newer than what the box holds; nothing changes otherwise.
void codebox_updatecode(t_codebox *x);
// The box's font on the primary component's editor (zoom not applied).
void codebox_update_font(t_codebox *x);
// The messages about views, code, errors and edit commands.
void codebox_addviewmethods(qorclass *c);

} // namespace qor
