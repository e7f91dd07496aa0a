/*
** parameters/record/param_text_parse.cpp
** Typed texts back to values: a number and its unit, a display text in
** the style of the parameter's unit, an edit text, and note names.
**
** The two texts are read by fixed patterns, number then unit
**     ([-+]?[0-9]*\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)
** and note name then octave
**     ([0-9]*[A-G,a-g]?#?) *([\+|-]?\d|)
** Both can match the empty text, so their first match always starts at
** the text's first character; the scanners below take exactly that
** match, with the alternatives tried in the patterns' order. Written out
** once here, they cost no compilation, no match list and no allocation
** per call, which a parameter typed or automated by text needs.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/messaging/dispatch.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

const char *const kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number group at the start of an upper-cased text: its length, 0
// when the group matched nothing.
size_t number_span(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        i++;
    size_t whole = i;
    while (whole < t.size() && digit(t[whole]))
        whole++;
    size_t end = 0;
    if (whole < t.size() && t[whole] == '.' && whole + 1 < t.size() && digit(t[whole + 1])) {
        end = whole + 1;
        while (end < t.size() && digit(t[end]))
            end++;
    } else if (whole > i) {
        end = whole;
    }
    if (end)
        return end;
    return t.substr(0, 4) == "-INF" ? 4 : 0;
}

// The unit group after the blanks, in the pattern's order of tries.
std::string_view unit_span(std::string_view t) {
    static const char *const units[] = {"ST", "HZ", "KHZ", "DB", "S", "MS", "%", "L", "R"};
    for (const char *u : units)
        if (t.substr(0, std::strlen(u)) == u)
            return t.substr(0, std::strlen(u));
    return {};
}

using ValueMethod = qerr (*)(object *, double *, const char *);

} // namespace

extern "C" {

qlong param_object_get_value_and_unit(const char *text, double *value, char *unit) {
    if (!text)
        return 0;
    std::string upper(text);
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string_view t(upper);
    const size_t n = number_span(t);
    if (n == 0)
        return 0;
    if (value)
        *value = std::strtod(upper.substr(0, n).c_str(), nullptr);
    size_t at = n;
    while (at < t.size() && t[at] == ' ')
        at++;
    if (unit) {
        const std::string_view u = unit_span(t.substr(at));
        unit[u.copy(unit, 3)] = '\0';
    }
    return 1;
}

qlong param_object_parameter_note2num(const char *text) {
    if (!text)
        return -1;
    std::string_view t(text);
    size_t i = 0;
    while (i < t.size() && digit(t[i]))
        i++;
    const size_t digits = i;
    if (i < t.size() && ((t[i] >= 'A' && t[i] <= 'G') || (t[i] >= 'a' && t[i] <= 'g') ||
                         t[i] == ','))
        i++;
    if (i < t.size() && t[i] == '#')
        i++;
    const std::string_view name = t.substr(0, i);
    while (i < t.size() && t[i] == ' ')
        i++;
    qlong octave = 0;
    size_t o = i;
    const bool sign = o < t.size() && (t[o] == '+' || t[o] == '|' || t[o] == '-');
    if (sign)
        o++;
    // A digit after '+' or '|' makes no number of the group, as the
    // pattern's matcher reads it; a bare digit or one after '-' does.
    if (o < t.size() && digit(t[o]) && (!sign || t[i] == '-'))
        octave = (t[i] == '-' ? -1 : 1) * (t[o] - '0');
    qlong note = -1;
    if (!name.empty() && digits == name.size()) {
        note = qor::truncate_float(std::strtod(std::string(name).c_str(), nullptr));
    } else if (!name.empty()) {
        std::string key(name.substr(0, 2));
        for (char &c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (qlong k = 0; k < 12; k++)
            if (key == kNoteNames[k])
                note = 24 + k;
    }
    // A typed number may be any size: the octave is added without
    // overflowing, saturating as every double-to-integer conversion does.
    return qor::truncate_float(double(note) + 12.0 * double(octave));
}

qerr param_object_parameter_stringtovalue(param_object *x, double *real, const char *text) {
    if (!x || !real || !text)
        return QERR_GENERIC;
    if (x->type == PARAM_TYPE_ENUM) {
        *real = -1;
        for (qlong i = 0; i < x->item_count; i++)
            if (x->items[i].a_type == ATOM_SYM && std::strcmp(x->items[i].a_w.w_sym->name, text) == 0) {
                *real = static_cast<double>(i);
                break;
            }
        return QERR_NONE;
    }
    if (x->unitstyle == PARAM_UNIT_MIDI) {
        *real = static_cast<double>(param_object_parameter_note2num(text));
        return QERR_NONE;
    }
    double v = 0;
    char unit[4] = "";
    const bool found = param_object_get_value_and_unit(text, &v, unit);
    if (x->unitstyle == PARAM_UNIT_CUSTOM || x->unitstyle == PARAM_UNIT_NATIVE) {
        if (!param_type_is_numeric(x->type)) {
            object_error(x->owner, "error in native unit style resolution");
            return QERR_GENERIC;
        }
        if (found)
            *real = x->type == PARAM_TYPE_INT ? std::trunc(v) : v;
        return QERR_NONE;
    }
    if (!found)
        return QERR_NONE;
    const std::string_view u(unit);
    switch (x->unitstyle) {
    case PARAM_UNIT_INT:
        v = std::trunc(v);
        break;
    case PARAM_UNIT_TIME:
        if (u == "S")
            v *= 1000;
        break;
    case PARAM_UNIT_HZ:
        if (u == "KHZ")
            v *= 1000;
        break;
    case PARAM_UNIT_PAN:
        if (u == "L")
            v = -param_round(std::fabs(v));
        else if (u == "R")
            v = std::fabs(v);
        break;
    default:
        break;
    }
    *real = v;
    return QERR_NONE;
}

qerr param_object_parameter_editstringtovalue(param_object *x, double *linear, const char *text) {
    if (!x || !linear || !text)
        return QERR_GENERIC;
    double v = 0;
    int used = 0;
    if (std::sscanf(text, " %lf %n", &v, &used) != 1 || text[used] != '\0')
        return QERR_GENERIC;
    double l = param_object_real2linear(x, v);
    if (x->type == PARAM_TYPE_INT || x->type == PARAM_TYPE_ENUM)
        l = param_round(l);
    *linear = l;
    return QERR_NONE;
}

double param_object_parameter_value_get(param_object *x, const char *text) {
    double v = 0;
    if (!x || !x->owner)
        return 0;
    if (auto own = qor::function_cast<ValueMethod>(param_object_owner_method(x, param_syms().stringtovalue)))
        own(x->owner, &v, text);
    else
        param_object_parameter_stringtovalue(x, &v, text);
    return v;
}

double param_object_parameter_value_get_editstring(param_object *x, const char *text) {
    double v = 0;
    if (!x || !x->owner)
        return 0;
    if (auto own =
            qor::function_cast<ValueMethod>(param_object_owner_method(x, param_syms().editstringtovalue)))
        own(x->owner, &v, text);
    else
        param_object_parameter_editstringtovalue(x, &v, text);
    return v;
}

} // extern "C"
