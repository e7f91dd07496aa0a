/*
** dataview/table/cells/data_table_flags.h
** The option bits of a client's row-component answer, by the kind that
** reads them. One bit means different things to different kinds; a kind
** ignores every bit not listed for it.
*/
#pragma once

namespace qor::cellflags {

// Any kind.
constexpr unsigned disabled = 0x1000;

// Label cells.
constexpr unsigned label_as_symbol = 0x1;
constexpr unsigned label_icon = 0x4;
constexpr unsigned label_button = 0x8;
constexpr unsigned label_choose = 0x10;     // with label_button
constexpr unsigned label_view = 0x20;       // with label_button
constexpr unsigned label_describe = 0x40;   // with label_button
constexpr unsigned label_units_drag = 0x80; // numbers and a unit, dragged as reals
constexpr unsigned label_drag_real = 0x100;
constexpr unsigned label_drag_integer = 0x200;
constexpr unsigned label_no_edit = 0x400;
constexpr unsigned label_choices = 0x800;
constexpr unsigned label_filter = 0x2000;
constexpr unsigned label_as_string = 0x4000;
constexpr unsigned label_units = 0x8000;      // numbers and a unit, not dragged
constexpr unsigned label_set_clear = 0x10000; // with label_button
constexpr unsigned label_scan = 0x20000;      // with label_button

// Slider cells.
constexpr unsigned slider_no_text = 0x1;
constexpr unsigned slider_unit_range = 0x2;

// Menu cells.
constexpr unsigned menu_index = 0x1;
constexpr unsigned menu_font = 0x2;
constexpr unsigned menu_plain = 0x4;
constexpr unsigned menu_no_show_fonts = 0x10;
constexpr unsigned menu_clear = 0x20;
constexpr unsigned menu_style = 0x40;
constexpr unsigned menu_fixed_width = 0x80;

} // namespace qor::cellflags
