/*
** objects/routing/routing_send.h
** What the routing objects share: the arguments left after a match sent
** on as the message they make, and a match value as assistance text.
*/
#pragma once

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/symbol.h"

#include <cstdio>

namespace qor::objects {

// Nothing left is a bang; atoms of another kind first (a dollar, a
// semicolon) go as a list; the rest as the outlet sends any atoms.
inline void send_arguments(outlet *out, qlong argc, atom *argv) {
    if (argc <= 0)
        outlet_bang(out);
    else if (argv[0].a_type != ATOM_SYM && argv[0].a_type != ATOM_LONG &&
             argv[0].a_type != ATOM_FLOAT)
        outlet_list(out, gensym("list"), argc, argv);
    else
        outlet_atoms(out, argc, argv);
}

// The bang a match without arguments sends, else the message unchanged.
inline void send_message(outlet *out, symbol *selector, qlong argc, atom *argv) {
    if (argc == 0 && selector == gensym("bang"))
        outlet_bang(out);
    else
        outlet_anything(out, selector, argc, argv);
}

// A match value as the box's help shows it, in a buffer of `room` bytes.
inline void atom_text(const atom &value, char *text, qlong room) {
    char *buffer = text;
    qlong size = room;
    text[0] = '\0';
    atom_gettext(1, &value, &size, &buffer, GETTEXT_NO_QUOTES);
}

// Formats one assistance text whose only argument is a match value.
inline void assist_with_value(char *s, const char *format, const atom &value) {
    char text[256];
    atom_text(value, text, sizeof text);
    std::snprintf(s, 512, format, text);
}

} // namespace qor::objects
