/*
** docs/editor/vov_record.h
** The editor object's record and what its files share: the class, the
** window locations kept by title while the program runs, the syntax,
** the font, showing and hiding.
*/
#pragma once

#include "docs/editor/vov_frame_component.h"
#include "docs/editor/vov_text_editor.h"

#include "qor/linklist.h"
#include "qor/types.h"

#include <cstdint>

struct t_vov {
    object v_ob;
    void *v_obex;
    object *v_owner;
    object *v_wind;
    VovFrameComponent *v_frame;
    symbol *v_filename;
    symbol *v_title;
    int16_t v_path;
    double v_rect[4];
    char v_dirty;
    char v_visible;
    char v_scratch;
    symbol *v_fontname;
    double v_fontsize;
    char v_fontface;
    symbol *v_syntax;
    linklist *v_errors;
    double v_dummycolor[4];
};

namespace qor {

VovTextEditor *vov_texteditor(t_vov *x);
// The owner's "getsyntax" answer, else the file name's suffix in the
// syntax table, else the empty symbol.
symbol *vov_getsyntax(t_vov *x);
// Computes the syntax again and rebuilds the components when it changed:
// the text is set again with a save point, the errors added again.
void vov_updatesyntax(t_vov *x);
void vov_setfont(t_vov *x);
// The font name new editors take (the code box's too).
symbol *vov_defaultfontname();
void vov_vis(t_vov *x);
void vov_invis(t_vov *x);
void vov_restorelocation(t_vov *x);
void vov_recordlocation(t_vov *x, symbol *key);
void vov_setfilename(t_vov *x, const char *name, int16_t path);
// The whole text as UTF-8 in a new handle of its length + 1, or null.
handle vov_texthandle(t_vov *x, qlong *length);
// The owner's function of that name, when it has one.
method vov_ownerfunction(t_vov *x, const char *name);

// Hands the file to the external editor and frees the editor unasked.
void vov_openexternal(t_vov *x);

// The messages of the other files, added to the class.
void vov_addtextmethods(qorclass *c);
void vov_addcommands(qorclass *c);

} // namespace qor
