/*
** styles/colors/jcolor_ids.cpp
** The table of interface colour ids the program names. Code that paints
** with a new id adds it here and to the default theme; the start-up test
** holds the two together.
*/
#include "styles/colors/jcolor_ids.h"

#include <iterator>

namespace {

// Holds a fixed, byte-sorted list of colour ids and hands it out with its length. Keep the order
// when adding one: an underscore sorts before lowercase letters, so "lesson_todo" comes before
// "lessonbrowser_row1_background", and a name that is the start of another comes first, as
// "qorwindow_errorbackground" does before "qorwindow_errorbackground2". Mind the commas as well,
// because adjacent string literals are joined: without the one after "menu_text" the compiler
// would quietly build "menu_textobject_bogus_color", losing two ids and adding one that nobody
// asks for.
constexpr const char *kIds[] = {
    "alignmentguide", "assistance_background", "assistance_text", "audiocolor",
    "box_selection_background", "browser_background", "calendar_activity", "calendar_menu_header",
    "calendar_success", "clue_system_background", "clue_text", "clue_user_background", "favicolor",
    "formatpalette_background", "formatpalette_inherited", "inspector_background",
    "inspector_disabled_text", "inspector_header_background", "inspector_headerline",
    "inspector_menuheader", "inspector_selectedrow", "inspector_selection", "inspector_tab",
    "inspector_texteditor_background", "lesson_button_background", "lesson_downloading",
    "lesson_inprogress", "lesson_play", "lesson_range", "lesson_remote", "lesson_step_border",
    "lesson_step_bottomgradient", "lesson_step_circle", "lesson_step_titlebar",
    "lesson_step_topgradient", "lesson_todo", "lessonbrowser_row1_background",
    "lessonbrowser_row2_background", "local_audiocolor", "menu_background", "menu_headertext",
    "menu_highlighted_background", "menu_highlighted_text", "menu_text", "object_bogus_color",
    "patcher_active_tab", "patcher_box_selection", "patcher_circle_fill", "patcher_circle_outline",
    "patcher_cool_inlet", "patcher_hot_inlet", "patcher_inactive_tab", "patcher_io_unconnected",
    "patcher_outlet", "patcher_tab_bottom_line", "patcher_tab_text_active",
    "patcher_tab_text_inactive", "patcher_tab_top_line", "patcher_tinge_hilite",
    "patcher_tinge_object", "patcherbrowser_results_darkrowbg", "patcherbrowser_results_lightrowbg",
    "patcherbrowser_results_selected", "patcherbrowser_results_textcolor", "patchline_badge_break",
    "patchline_badge_disabled", "patchline_badge_monitor", "patchline_badge_post",
    "presentation_frame", "projectwindow_background", "qorwindow_bugtext",
    "qorwindow_errorbackground", "qorwindow_errorbackground2", "qorwindow_errortext",
    "qorwindow_postobject", "qorwindow_postobject_hilite", "qorwindow_posttext",
    "qorwindow_selection_background", "qorwindow_warningbackground1",
    "qorwindow_warningbackground2", "qorwindow_warningtext", "refbar_details_background",
    "refbar_details_linkcolor", "refbar_headerline", "refbar_stripe2", "scrollbar_fading_mouseover",
    "scrollbar_fading_nonmouseover", "standardappletexthilite", "text_editingcolor",
    "toolbar_active_unique", "toolbar_background_active", "toolbar_background_inactive",
    "toolbar_badge", "toolbar_disabled_active", "toolbar_disabled_inactive",
    "toolbar_divider_active", "toolbar_divider_inactive", "toolbar_enabled_modified",
    "toolbar_enabled_off", "toolbar_enabled_on", "toolbar_overlay_background",
    "toolbar_searchbar_background", "toolbar_searchbar_emptytext", "toolbar_searchbar_hilite",
    "toolbar_searchbar_text", "vov_background", "vov_cpp_preprocessor", "vov_defaulttext",
    "vov_expr_bracket", "vov_expr_comment", "vov_expr_corefunction", "vov_expr_error",
    "vov_expr_float", "vov_expr_identifier", "vov_expr_integer", "vov_expr_keyword",
    "vov_expr_namedconstant", "vov_expr_operator", "vov_expr_punctuation", "vov_expr_string",
    "vov_expr_userfunction", "vov_hilite", "vov_js_bracket", "vov_js_comment",
    "vov_js_corefunction", "vov_js_error", "vov_js_float", "vov_js_identifier", "vov_js_integer",
    "vov_js_keyword", "vov_js_operator", "vov_js_punctuation", "vov_js_qorfunction",
    "vov_js_string", "vov_linenumber_text",
};

} // namespace

namespace qor {

// Returns the array itself, which lives as long as the program and must not be freed. It has no
// null at its end, so a caller that walks it needs the count; passing null for `count` suits one
// that wants only the pointer. The number is taken from the array's own size and follows when an
// id is added. The entries are plain C strings, while jcolor_lookup finds a colour by symbol
// pointer, so each has to go through gensym before it is looked up.
const char *const *jcolor_ids(size_t *count) {
    if (count)
        *count = std::size(kIds);
    return kIds;
}

} // namespace qor
