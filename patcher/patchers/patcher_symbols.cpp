/*
** patcher/patchers/patcher_symbols.cpp
** The patcher symbol table's variables and the one pass that fills them.
*/
#include "patcher/patchers/patcher_symbols.h"

#include "qor/symbol.h"

#include <iterator>

extern "C" {

// Holds the storage for symbol pointers shared by the document code, and fills them from a table
// that pairs each variable's address with its text. The variables have static storage, so they are
// null until jpatcher_syms_init walks the table and stores the gensym result for each row. Code
// that compares a selector or attribute name with one of them must therefore run after that call.
// patcher_symbols hands out the same table, so a caller can go through the pairs without naming
// the variables one by one.
symbol *ps_object, *ps_patcher, *ps_jpatcher, *ps_jpatchline;
symbol *ps_patcherview, *ps_juiobject, *ps_patchernotify, *ps_boxnotify;
symbol *ps_linenotify, *ps_user, *ps_rect, *ps_free;
symbol *ps_imbed, *ps_unimbed, *ps_snaptogrid, *ps_invis;
symbol *ps_toolbarvisible, *ps_newobject, *ps_redraw, *ps_redrawcontents;
symbol *ps_textchanged, *ps_grabfocus, *ps_bfixwidth, *ps_inletoutlet;
// Identity comparison matches the whole text, so "viewvisibility" and "viewvisibilitychanged" are
// two unrelated symbols although one text begins with the other. A test against the first does not
// catch the second.
symbol *ps_freecontainedview, *ps_rebuildcontainedview, *ps_viewvisibility,
    *ps_viewvisibilitychanged;
symbol *ps_linechanged, *ps_box, *ps_count, *ps_locked;
symbol *ps_firstobject, *ps_lastobject, *ps_firstline, *ps_firstview;
symbol *ps_title, *ps_name, *ps_filepath, *ps_savefilepath;
symbol *ps_filename, *ps_dirty, *ps_bglocked, *ps_bghidden;
symbol *ps_fghidden, *ps_showcaption, *ps_hidecaption, *ps_font;
symbol *ps_bgcolor, *ps_locked_bgcolor, *ps_editing_bgcolor, *ps_gridsize;
symbol *ps_controller, *ps_qorclass, *ps_parentclass, *ps_parentpatcher;
symbol *ps_toppatcher, *ps_scrolloffset, *ps_scrollorigin, *ps_wind;
symbol *ps_noedit, *ps_collective, *ps_cansave, *ps_newdefault;
symbol *ps_connect, *ps_hiddenconnect, *ps_disconnect, *ps_apply;
symbol *ps_applydeep, *ps_applyif, *ps_applydeepif, *ps_remove;
symbol *ps_getnamed, *ps_getlogical, *ps_bringtofront, *ps_sendtoback;
// ps_jp_position holds plain "position", so the jp_ is in the variable name alone. The
// presentation and patching forms beside it hold their full names, and gensym("position") equals
// neither of them.
symbol *ps_unlockedinteraction, *ps_presentation_rect, *ps_patching_rect, *ps_jp_position;
symbol *ps_presentation_position, *ps_patching_position, *ps_size, *ps_presentation_size;
symbol *ps_patching_size, *ps_hint, *ps_fontname, *ps_fontsize;
symbol *ps_fontface, *ps_textcolor, *ps_hidden, *ps_nextobject;
symbol *ps_prevobject, *ps_varname, *ps_id, *ps_canhilite;
symbol *ps_zorder, *ps_color, *ps_background, *ps_ignoreclick;
symbol *ps_hide, *ps_show, *ps_move, *ps_offset;
// The text behind ps_pound_PD is "#PD". A # cannot stand in a C++ identifier, so the variable
// spells it out, and a search for the text finds the table row but not this name.
symbol *ps_respondtoclick, *ps_pound_PD, *ps_appversion, *ps_major;
symbol *ps_minor, *ps_revision, *ps_architecture, *ps_x86;
symbol *ps_x64, *ps_modernui, *ps_drawfirstin, *ps_outline;
symbol *ps_growy, *ps_growboth, *ps_nogrow, *ps_drawinlast;
symbol *ps_transparent, *ps_mousedragdelta, *ps_textfield, *ps_opaque;
symbol *ps_useimagebuffer, *ps_message, *ps_help, *ps_subpatcher;
symbol *ps_understands, *ps_startpoint, *ps_endpoint, *ps_pending;
symbol *ps_nummidpoints, *ps_midpoints, *ps_box1, *ps_outletnum;
symbol *ps_box2, *ps_inletnum, *ps_boundingbox, *ps_straightthresh;
symbol *ps_straightstart, *ps_straightend, *ps_nextline, *ps_visible;
symbol *ps_presentation, *ps_zoomfactor, *ps_nextview, *ps_jgraphics;
symbol *ps_topview, *ps_insertsegment, *ps_removesegment, *ps_setmidpoint;
symbol *ps_completeconnection, *ps_focusgained, *ps_focuslost, *ps_key;
symbol *ps_keyfilter, *ps_mouseenter, *ps_mousemove, *ps_mousedown;
symbol *ps_mousedrag, *ps_mouseup, *ps_mousedoubleclick, *ps_mousewheel;
symbol *ps_mouseleave, *ps_dropfiles, *ps_moved, *ps_resized;
symbol *ps_vis, *ps_bcut, *ps_bcopy, *ps_bpaste;
symbol *ps_bpastepic, *ps_bclear, *ps_bundo, *ps_bredo;
symbol *ps_owner, *ps_textmargins, *ps_editonclick, *ps_selectallonedit;
symbol *ps_noactivate, *ps_readonly, *ps_wordwrap, *ps_useellipsis;
symbol *ps_autoscroll, *ps_wantsreturn, *ps_wantstab, *ps_underline;
symbol *ps_autofixwidth, *ps_emptytext, *ps_justification, *ps_red;
symbol *ps_green, *ps_blue, *ps_alpha, *ps_rgba;
// ps__set holds "set" with no underscore, while ps_varname_set and ps_varname_unset hold their
// underscores as part of the text.
symbol *ps__set, *ps_defaultname, *ps_varname_set, *ps_varname_unset;

} // extern "C"

namespace {

// Rows hold the address of a variable rather than its value, because the table is a compile-time
// constant and the symbols do not exist until gensym runs. It needs no start-up code, so it can be
// read at any time, even from another file's static initialiser. A new symbol needs a declaration
// in the header, a definition above and a row here. With the row left out everything still
// compiles and links, but the variable stays null and a comparison with a real symbol fails
// without any message. Row order does not affect the filling, only what patcher_symbols callers
// see.
constexpr qor::PatcherSymbol table[] = {
    {&ps_object, "object"},
    {&ps_patcher, "patcher"},
    {&ps_jpatcher, "jpatcher"},
    {&ps_jpatchline, "jpatchline"},
    {&ps_patcherview, "patcherview"},
    {&ps_juiobject, "juiobject"},
    {&ps_patchernotify, "patchernotify"},
    {&ps_boxnotify, "boxnotify"},
    {&ps_linenotify, "linenotify"},
    {&ps_user, "user"},
    {&ps_rect, "rect"},
    {&ps_free, "free"},
    {&ps_imbed, "imbed"},
    {&ps_unimbed, "unimbed"},
    {&ps_snaptogrid, "snaptogrid"},
    {&ps_invis, "invis"},
    {&ps_toolbarvisible, "toolbarvisible"},
    {&ps_newobject, "newobject"},
    {&ps_redraw, "redraw"},
    {&ps_redrawcontents, "redrawcontents"},
    {&ps_textchanged, "textchanged"},
    {&ps_grabfocus, "grabfocus"},
    {&ps_bfixwidth, "bfixwidth"},
    {&ps_inletoutlet, "inletoutlet"},
    {&ps_freecontainedview, "freecontainedview"},
    {&ps_rebuildcontainedview, "rebuildcontainedview"},
    {&ps_viewvisibility, "viewvisibility"},
    {&ps_viewvisibilitychanged, "viewvisibilitychanged"},
    {&ps_linechanged, "linechanged"},
    {&ps_box, "box"},
    {&ps_count, "count"},
    {&ps_locked, "locked"},
    {&ps_firstobject, "firstobject"},
    {&ps_lastobject, "lastobject"},
    {&ps_firstline, "firstline"},
    {&ps_firstview, "firstview"},
    {&ps_title, "title"},
    {&ps_name, "name"},
    {&ps_filepath, "filepath"},
    {&ps_savefilepath, "savefilepath"},
    {&ps_filename, "filename"},
    {&ps_dirty, "dirty"},
    {&ps_bglocked, "bglocked"},
    {&ps_bghidden, "bghidden"},
    {&ps_fghidden, "fghidden"},
    {&ps_showcaption, "showcaption"},
    {&ps_hidecaption, "hidecaption"},
    {&ps_font, "font"},
    {&ps_bgcolor, "bgcolor"},
    {&ps_locked_bgcolor, "locked_bgcolor"},
    {&ps_editing_bgcolor, "editing_bgcolor"},
    {&ps_gridsize, "gridsize"},
    {&ps_controller, "controller"},
    {&ps_qorclass, "qorclass"},
    {&ps_parentclass, "parentclass"},
    {&ps_parentpatcher, "parentpatcher"},
    {&ps_toppatcher, "toppatcher"},
    {&ps_scrolloffset, "scrolloffset"},
    {&ps_scrollorigin, "scrollorigin"},
    {&ps_wind, "wind"},
    {&ps_noedit, "noedit"},
    {&ps_collective, "collective"},
    {&ps_cansave, "cansave"},
    {&ps_newdefault, "newdefault"},
    {&ps_connect, "connect"},
    {&ps_hiddenconnect, "hiddenconnect"},
    {&ps_disconnect, "disconnect"},
    {&ps_apply, "apply"},
    {&ps_applydeep, "applydeep"},
    {&ps_applyif, "applyif"},
    {&ps_applydeepif, "applydeepif"},
    {&ps_remove, "remove"},
    {&ps_getnamed, "getnamed"},
    {&ps_getlogical, "getlogical"},
    {&ps_bringtofront, "bringtofront"},
    {&ps_sendtoback, "sendtoback"},
    {&ps_unlockedinteraction, "unlockedinteraction"},
    {&ps_presentation_rect, "presentation_rect"},
    {&ps_patching_rect, "patching_rect"},
    {&ps_jp_position, "position"},
    {&ps_presentation_position, "presentation_position"},
    {&ps_patching_position, "patching_position"},
    {&ps_size, "size"},
    {&ps_presentation_size, "presentation_size"},
    {&ps_patching_size, "patching_size"},
    {&ps_hint, "hint"},
    {&ps_fontname, "fontname"},
    {&ps_fontsize, "fontsize"},
    {&ps_fontface, "fontface"},
    {&ps_textcolor, "textcolor"},
    {&ps_hidden, "hidden"},
    {&ps_nextobject, "nextobject"},
    {&ps_prevobject, "prevobject"},
    {&ps_varname, "varname"},
    {&ps_id, "id"},
    {&ps_canhilite, "canhilite"},
    {&ps_zorder, "zorder"},
    {&ps_color, "color"},
    {&ps_background, "background"},
    {&ps_ignoreclick, "ignoreclick"},
    {&ps_hide, "hide"},
    {&ps_show, "show"},
    {&ps_move, "move"},
    {&ps_offset, "offset"},
    {&ps_respondtoclick, "respondtoclick"},
    {&ps_pound_PD, "#PD"},
    {&ps_appversion, "appversion"},
    {&ps_major, "major"},
    {&ps_minor, "minor"},
    {&ps_revision, "revision"},
    {&ps_architecture, "architecture"},
    {&ps_x86, "x86"},
    {&ps_x64, "x64"},
    {&ps_modernui, "modernui"},
    {&ps_drawfirstin, "drawfirstin"},
    {&ps_outline, "outline"},
    {&ps_growy, "growy"},
    {&ps_growboth, "growboth"},
    {&ps_nogrow, "nogrow"},
    {&ps_drawinlast, "drawinlast"},
    {&ps_transparent, "transparent"},
    {&ps_mousedragdelta, "mousedragdelta"},
    {&ps_textfield, "textfield"},
    {&ps_opaque, "opaque"},
    {&ps_useimagebuffer, "useimagebuffer"},
    {&ps_message, "message"},
    {&ps_help, "help"},
    {&ps_subpatcher, "subpatcher"},
    {&ps_understands, "understands"},
    {&ps_startpoint, "startpoint"},
    {&ps_endpoint, "endpoint"},
    {&ps_pending, "pending"},
    {&ps_nummidpoints, "nummidpoints"},
    {&ps_midpoints, "midpoints"},
    {&ps_box1, "box1"},
    {&ps_outletnum, "outletnum"},
    {&ps_box2, "box2"},
    {&ps_inletnum, "inletnum"},
    {&ps_boundingbox, "boundingbox"},
    {&ps_straightthresh, "straightthresh"},
    {&ps_straightstart, "straightstart"},
    {&ps_straightend, "straightend"},
    {&ps_nextline, "nextline"},
    {&ps_visible, "visible"},
    {&ps_presentation, "presentation"},
    {&ps_zoomfactor, "zoomfactor"},
    {&ps_nextview, "nextview"},
    {&ps_jgraphics, "jgraphics"},
    {&ps_topview, "topview"},
    {&ps_insertsegment, "insertsegment"},
    {&ps_removesegment, "removesegment"},
    {&ps_setmidpoint, "setmidpoint"},
    {&ps_completeconnection, "completeconnection"},
    {&ps_focusgained, "focusgained"},
    {&ps_focuslost, "focuslost"},
    {&ps_key, "key"},
    {&ps_keyfilter, "keyfilter"},
    {&ps_mouseenter, "mouseenter"},
    {&ps_mousemove, "mousemove"},
    {&ps_mousedown, "mousedown"},
    {&ps_mousedrag, "mousedrag"},
    {&ps_mouseup, "mouseup"},
    {&ps_mousedoubleclick, "mousedoubleclick"},
    {&ps_mousewheel, "mousewheel"},
    {&ps_mouseleave, "mouseleave"},
    {&ps_dropfiles, "dropfiles"},
    {&ps_moved, "moved"},
    {&ps_resized, "resized"},
    {&ps_vis, "vis"},
    {&ps_bcut, "bcut"},
    {&ps_bcopy, "bcopy"},
    {&ps_bpaste, "bpaste"},
    {&ps_bpastepic, "bpastepic"},
    {&ps_bclear, "bclear"},
    {&ps_bundo, "bundo"},
    {&ps_bredo, "bredo"},
    {&ps_owner, "owner"},
    {&ps_textmargins, "textmargins"},
    {&ps_editonclick, "editonclick"},
    {&ps_selectallonedit, "selectallonedit"},
    {&ps_noactivate, "noactivate"},
    {&ps_readonly, "readonly"},
    {&ps_wordwrap, "wordwrap"},
    {&ps_useellipsis, "useellipsis"},
    {&ps_autoscroll, "autoscroll"},
    {&ps_wantsreturn, "wantsreturn"},
    {&ps_wantstab, "wantstab"},
    {&ps_underline, "underline"},
    {&ps_autofixwidth, "autofixwidth"},
    {&ps_emptytext, "emptytext"},
    {&ps_justification, "justification"},
    {&ps_red, "red"},
    {&ps_green, "green"},
    {&ps_blue, "blue"},
    {&ps_alpha, "alpha"},
    {&ps_rgba, "rgba"},
    {&ps__set, "set"},
    {&ps_defaultname, "defaultname"},
    {&ps_varname_set, "varname_set"},
    {&ps_varname_unset, "varname_unset"},
};

} // namespace

namespace qor {

// Gives access to the table, which has internal linkage and cannot be named from other files. It
// neither fills nor checks the variables, so before jpatcher_syms_init the rows already have their
// texts while *variable is still null.
const PatcherSymbol *patcher_symbols(size_t *count) {
    // A null count is accepted for a caller that wants only the pointer. The table has no end
    // marker, so such a caller must know where to stop by other means. The length comes from the
    // array itself and follows when rows are added or removed: the 200 rows here give 200.
    if (count)
        *count = std::size(table);
    // The array lives as long as the program, so the caller must not free it and may keep the
    // pointer. The rows are const, but the variables they point to are not, so writing through
    // variable changes the shared symbol for all its readers.
    return table;
}

} // namespace qor

// Has C linkage to match the header's declaration. There is no lock or done flag, so the first
// call has to finish before other threads read the variables.
extern "C" void jpatcher_syms_init(void) {
    // gensym returns one symbol per text, so a second pass stores the same pointers again and
    // pointers copied earlier still compare equal. For the row {&ps_jp_position, "position"} the
    // loop stores gensym("position") in ps_jp_position, and from then on a selector made from the
    // same text anywhere matches it with a plain ==.
    for (const qor::PatcherSymbol &entry : table)
        *entry.variable = gensym(entry.text);
}
