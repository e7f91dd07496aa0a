/*
** patcher/patchers/patcher_symbols.h
** The patcher symbol table: the selectors, attribute and class names the
** document code compares by identity, made once before the first patcher.
** Each variable is ps_ and the symbol's text, except ps_jp_position
** ("position"), ps_pound_PD ("#PD") and ps__set ("set").
*/
#pragma once

#include "qor/types.h"

#include <cstddef>

extern "C" {

extern symbol *ps_object, *ps_patcher, *ps_jpatcher, *ps_jpatchline;
extern symbol *ps_patcherview, *ps_juiobject, *ps_patchernotify, *ps_boxnotify;
extern symbol *ps_linenotify, *ps_user, *ps_rect, *ps_free;
extern symbol *ps_imbed, *ps_unimbed, *ps_snaptogrid, *ps_invis;
extern symbol *ps_toolbarvisible, *ps_newobject, *ps_redraw, *ps_redrawcontents;
extern symbol *ps_textchanged, *ps_grabfocus, *ps_bfixwidth, *ps_inletoutlet;
extern symbol *ps_freecontainedview, *ps_rebuildcontainedview, *ps_viewvisibility,
    *ps_viewvisibilitychanged;
extern symbol *ps_linechanged, *ps_box, *ps_count, *ps_locked;
extern symbol *ps_firstobject, *ps_lastobject, *ps_firstline, *ps_firstview;
extern symbol *ps_title, *ps_name, *ps_filepath, *ps_savefilepath;
extern symbol *ps_filename, *ps_dirty, *ps_bglocked, *ps_bghidden;
extern symbol *ps_fghidden, *ps_showcaption, *ps_hidecaption, *ps_font;
extern symbol *ps_bgcolor, *ps_locked_bgcolor, *ps_editing_bgcolor, *ps_gridsize;
extern symbol *ps_controller, *ps_qorclass, *ps_parentclass, *ps_parentpatcher;
extern symbol *ps_toppatcher, *ps_scrolloffset, *ps_scrollorigin, *ps_wind;
extern symbol *ps_noedit, *ps_collective, *ps_cansave, *ps_newdefault;
extern symbol *ps_connect, *ps_hiddenconnect, *ps_disconnect, *ps_apply;
extern symbol *ps_applydeep, *ps_applyif, *ps_applydeepif, *ps_remove;
extern symbol *ps_getnamed, *ps_getlogical, *ps_bringtofront, *ps_sendtoback;
extern symbol *ps_unlockedinteraction, *ps_presentation_rect, *ps_patching_rect, *ps_jp_position;
extern symbol *ps_presentation_position, *ps_patching_position, *ps_size, *ps_presentation_size;
extern symbol *ps_patching_size, *ps_hint, *ps_fontname, *ps_fontsize;
extern symbol *ps_fontface, *ps_textcolor, *ps_hidden, *ps_nextobject;
extern symbol *ps_prevobject, *ps_varname, *ps_id, *ps_canhilite;
extern symbol *ps_zorder, *ps_color, *ps_background, *ps_ignoreclick;
extern symbol *ps_hide, *ps_show, *ps_move, *ps_offset;
extern symbol *ps_respondtoclick, *ps_pound_PD, *ps_appversion, *ps_major;
extern symbol *ps_minor, *ps_revision, *ps_architecture, *ps_x86;
extern symbol *ps_x64, *ps_modernui, *ps_drawfirstin, *ps_outline;
extern symbol *ps_growy, *ps_growboth, *ps_nogrow, *ps_drawinlast;
extern symbol *ps_transparent, *ps_mousedragdelta, *ps_textfield, *ps_opaque;
extern symbol *ps_useimagebuffer, *ps_message, *ps_help, *ps_subpatcher;
extern symbol *ps_understands, *ps_startpoint, *ps_endpoint, *ps_pending;
extern symbol *ps_nummidpoints, *ps_midpoints, *ps_box1, *ps_outletnum;
extern symbol *ps_box2, *ps_inletnum, *ps_boundingbox, *ps_straightthresh;
extern symbol *ps_straightstart, *ps_straightend, *ps_nextline, *ps_visible;
extern symbol *ps_presentation, *ps_zoomfactor, *ps_nextview, *ps_jgraphics;
extern symbol *ps_topview, *ps_insertsegment, *ps_removesegment, *ps_setmidpoint;
extern symbol *ps_completeconnection, *ps_focusgained, *ps_focuslost, *ps_key;
extern symbol *ps_keyfilter, *ps_mouseenter, *ps_mousemove, *ps_mousedown;
extern symbol *ps_mousedrag, *ps_mouseup, *ps_mousedoubleclick, *ps_mousewheel;
extern symbol *ps_mouseleave, *ps_dropfiles, *ps_moved, *ps_resized;
extern symbol *ps_vis, *ps_bcut, *ps_bcopy, *ps_bpaste;
extern symbol *ps_bpastepic, *ps_bclear, *ps_bundo, *ps_bredo;
extern symbol *ps_owner, *ps_textmargins, *ps_editonclick, *ps_selectallonedit;
extern symbol *ps_noactivate, *ps_readonly, *ps_wordwrap, *ps_useellipsis;
extern symbol *ps_autoscroll, *ps_wantsreturn, *ps_wantstab, *ps_underline;
extern symbol *ps_autofixwidth, *ps_emptytext, *ps_justification, *ps_red;
extern symbol *ps_green, *ps_blue, *ps_alpha, *ps_rgba;
extern symbol *ps__set, *ps_defaultname, *ps_varname_set, *ps_varname_unset;

/* Fills every variable above; the first step of registering the patcher
   interface classes. Safe to call again. */
void jpatcher_syms_init(void);

} // extern "C"

namespace qor {

/* One variable of the table and the text it holds. */
struct PatcherSymbol {
    symbol **variable;
    const char *text;
};

/* The whole table in its order; count receives its length. */
const PatcherSymbol *patcher_symbols(size_t *count);

} // namespace qor
