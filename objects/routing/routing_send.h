/*
** objects/routing/routing_send.h
** What the routing objects share: the arguments left after a match sent
** on as the message they make, and a match value as assistance text.
*/
#pragma once

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/symbol.h"

#include <cstdio>

namespace qor::objects {

// Nothing left is a bang; one number goes as that number; atoms starting
// with a number as a list; a symbol first becomes the selector of a
// message holding the others.
inline void send_arguments(outlet *out, qlong argc, atom *argv) {
    if (argc <= 0) {
        outlet_bang(out);
        return;
    }
    if (argv[0].a_type == ATOM_SYM) {
        outlet_anything(out, argv[0].a_w.w_sym, argc - 1, argv + 1);
        return;
    }
    if (argc == 1 && argv[0].a_type == ATOM_LONG)
        outlet_int(out, argv[0].a_w.w_long);
    else if (argc == 1 && argv[0].a_type == ATOM_FLOAT)
        outlet_float(out, argv[0].a_w.w_float);
    else
        outlet_list(out, gensym("list"), argc, argv);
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
