/*
** files/json/json_reader_values.cpp
** The atoms the JSON reader makes of the text it collected: string values
** with the four forms in which message-buffer atoms travel as strings, and
** numbers.
*/
#include "files/json/json_reader_record.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qor {
namespace {

bool is_digit19(char c) { return c >= '1' && c <= '9'; }

// The semicolon, comma, "$1" and "$1x" atoms as the writer writes them.
// A string that held a \u escape is always a string: that is how the
// writer keeps the symbols ";", "," and "$" apart from these.
bool special_atom(const char *text, qlong length, atom *a) {
    if (length == 1 && text[0] == ';') {
        a->a_type = ATOM_SEMI;
        a->a_w.w_long = 0;
        return true;
    }
    if (length == 1 && text[0] == ',') {
        a->a_type = ATOM_COMMA;
        a->a_w.w_long = 0;
        return true;
    }
    if (length < 2 || text[0] != '$' || !is_digit19(text[1]))
        return false;
    if (length == 2) {
        a->a_type = ATOM_DOLLAR;
        a->a_w.w_long = text[1] - '0';
        return true;
    }
    if (is_digit19(text[2]))
        return false;
    a->a_type = ATOM_DOLLSYM;
    a->a_w.w_sym = gensym(text + 1);
    return true;
}

locale_t c_locale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

double to_double(const char *text, qlong length) {
    double value = 0;
    auto [end, ec] = std::from_chars(text, text + length, value);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        return strtod_l(text, nullptr, c_locale()); // infinity or zero, as the platform says
    return value;
}

// Beyond the 64-bit range an integer keeps the nearest end of it.
qlong to_long(const char *text, qlong length) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text, text + length, value);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        return text[0] == '-' ? std::numeric_limits<qlong>::min()
                              : std::numeric_limits<qlong>::max();
    return value;
}

} // namespace

bool jsonreader_string_atom(jsonreader *r, atom *a) {
    if (!r->r_escaped && special_atom(r->r_buf, r->r_fill, a))
        return true;
    stringobj *s = string_new(r->r_buf);
    if (s && !string_getptr(s)) { // made, but its text could not be
        object_free(s);
        s = nullptr;
    }
    if (!s)
        return false;
    atom_setobj(a, s);
    return true;
}

void jsonreader_number_atom(jsonreader *r, bool integer, atom *a) {
    if (integer)
        atom_setlong(a, to_long(r->r_buf, r->r_fill));
    else
        atom_setfloat(a, to_double(r->r_buf, r->r_fill));
}

} // namespace qor
