/*
** parameters/colors/host_colors.h
** The Rira host's 42 named colours with their built-in defaults, in the
** host's own order: indices are stored in documents and asked for by
** external objects, so an entry never moves.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

#include <cstddef>

namespace qor::colors {

// Holds one constant table of colour names with byte channels and turns a row into a jrgba of
// doubles. A row's position is the index by which live_colors.cpp and param_global.cpp go between
// a name and its default, so both read the same rows. Nothing here changes at run time, so no
// set-up is needed before use.
struct HostColor {
    const char *name;
    unsigned char red, green, blue;
};

inline constexpr HostColor kHostColors[] = {
    {"surface_bg", 135, 135, 135},
    {"control_bg", 165, 165, 165},
    {"control_text_bg", 195, 195, 195},
    {"control_fg", 0, 0, 0},
    {"control_fg_on", 0, 0, 0},
    {"control_fg_off", 0, 0, 0},
    {"control_selection", 255, 181, 50},
    {"control_zombie", 195, 195, 195},
    {"value_arc", 109, 215, 255},
    {"value_bar", 109, 215, 255},
    {"active_automation", 255, 88, 76},
    {"inactive_automation", 200, 200, 200},
    {"macro_assigned", 0, 218, 72},
    {"contrast_frame", 80, 80, 80},
    {"key_assignment", 255, 100, 0},
    {"midi_assignment", 64, 52, 239},
    {"macro_assignment", 0, 218, 72},
    {"assignment_text_bg", 165, 165, 165},
    {"control_fg_zombie", 105, 105, 105},
    {"value_arc_zombie", 195, 195, 195},
    {"numbox_triangle", 109, 215, 255},
    {"macro_title", 165, 165, 165},
    {"selection", 199, 237, 255},
    {"led_bg", 90, 90, 90},
    {"meter_bg", 40, 40, 40},
    {"surface_frame", 90, 90, 90},
    {"control_fg_off_zombie", 90, 90, 90},
    {"control_fg_on_zombie", 90, 90, 90},
    {"focus_frame", 80, 80, 80},
    {"dial_triangle", 40, 40, 40},
    {"dial_fg", 40, 40, 40},
    {"dial_needle", 40, 40, 40},
    {"dial_fg_zombie", 105, 105, 105},
    {"dial_needle_zombie", 105, 105, 105},
    {"control_text_zombie", 90, 90, 90},
    {"control_text_selection", 0, 0, 0},
    {"control_fill_handle", 165, 165, 165},
    {"lcd_bg", 40, 40, 40},
    {"lcd_frame", 80, 80, 80},
    {"lcd_control_fg", 255, 181, 50},
    {"lcd_control_fg_alt", 109, 215, 255},
    {"lcd_control_fg_zombie", 140, 140, 140},
};
inline constexpr qlong kHostColorCount = qlong(sizeof(kHostColors) / sizeof(kHostColors[0]));
// Stops the build when a row is added or dropped. Two swapped rows still pass, though they would
// change what a stored index means.
static_assert(kHostColorCount == 42);

/* Entry 0..41 as a colour: every default is opaque. */
inline jrgba default_of(qlong index) {
    // The index is not checked here: callers test it first or loop below kHostColorCount.
    const HostColor &c = kHostColors[index];
    // Dividing by 255.0 keeps the fraction: index 6, control_selection, goes from 255, 181, 50 to
    // 1.0, about 0.710 and about 0.196.
    return jrgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
}

} // namespace qor::colors
