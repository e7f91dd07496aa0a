/*
** parameters/record/param_value_text.cpp
** A numeric parameter's value as text: the display text in the style of
** its unit ("1.50 s", "-inf dB", "C3", "10L"), the text offered for
** editing, custom units through an outside formatting object, and the
** owner's own conversions where its class has them.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by the note modulo 12, with C at 0.
const char *const kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

// Room for the text that eval writes in custom_text, which is then cut to the caller's size.
constexpr qlong kFormatSize = 4096;

// Whole-number texts use this one, except integer percentages, which drop the fraction with
// truncated instead.
long rounded(double v) { return static_cast<long>(qor::truncate_float(param_round(v))); }
long truncated(double v) { return static_cast<long>(qor::truncate_float(v)); }

void native_error(param_object *x) {
    object_error(x->owner, "error in native unit style resolution");
}

// The number in the scale's own units, with three precisions by size.
void scaled(char *text, size_t size, double v, const char *unit, const char *big_unit) {
    // The unrounded value picks the branch: 1500 ms gives "1.50 s", 12000 Hz gives "12.0 kHz", and
    // 9.996 still takes the first branch and prints as "10.00". Negative values also take the
    // first branch, whatever their size.
    if (v < 10)
        std::snprintf(text, size, "%.2f %s", v, unit);
    else if (v < 100)
        std::snprintf(text, size, "%.1f %s", v, unit);
    else if (v < 1000)
        std::snprintf(text, size, "%.0f %s", v, unit);
    else if (v < 10000)
        std::snprintf(text, size, "%.2f %s", v * 0.001, big_unit);
    else
        std::snprintf(text, size, "%.1f %s", v * 0.001, big_unit);
}

// Steps 1 and 2 of the display text; false when nothing was written.
bool display_text(param_object *x, char *text, size_t size, double v) {
    // An enum ignores the unit style. An index outside the items, or an item that is not a symbol,
    // gives an empty text and still counts as written.
    if (x->type == PARAM_TYPE_ENUM) {
        const long i = rounded(v);
        const char *item = i >= 0 && i < x->item_count && x->items[i].a_type == ATOM_SYM
                               ? x->items[i].a_w.w_sym->name
                               : "";
        std::snprintf(text, size, "%s", item);
        return true;
    }
    const bool is_int = x->type == PARAM_TYPE_INT;
    const double a = std::fabs(v);
    switch (x->unitstyle) {
    case PARAM_UNIT_INT:
        std::snprintf(text, size, "%ld", rounded(v));
        break;
    case PARAM_UNIT_FLOAT:
        std::snprintf(text, size, "%.2f", v);
        break;
    case PARAM_UNIT_TIME:
        scaled(text, size, v, "ms", "s");
        break;
    case PARAM_UNIT_HZ:
        scaled(text, size, v, "Hz", "kHz");
        break;
    case PARAM_UNIT_DB:
        // One decimal below 10 in size, none above: -6 gives "-6.0 dB" and -12.4 gives "-12 dB".
        // From -70 down, -70 included, the text is "-inf dB".
        if (a < 10)
            std::snprintf(text, size, "%.1f dB", v);
        else if (v > -70)
            std::snprintf(text, size, "%.0f dB", v);
        else
            std::snprintf(text, size, "-inf dB");
        break;
    case PARAM_UNIT_PERCENT:
        if (is_int)
            std::snprintf(text, size, "%ld %%", truncated(v));
        else if (a < 10)
            std::snprintf(text, size, "%.2f %%", v);
        else if (a < 100)
            std::snprintf(text, size, "%.1f %%", v);
        else
            std::snprintf(text, size, "%.0f %%", v);
        break;
    case PARAM_UNIT_PAN: {
        // The centre is decided on the rounded size, so a slight offset to the left reads "C" and
        // not "0L". The sign becomes a letter: -10 gives "10L".
        const long n = rounded(a);
        if (n == 0)
            std::snprintf(text, size, "C");
        else if (v < 0)
            std::snprintf(text, size, "%ldL", n);
        else
            std::snprintf(text, size, "%ldR", rounded(v));
        break;
    }
    case PARAM_UNIT_SEMITONES:
        // The plus sign is written by hand because %ld prints none: 7 gives "+7 st" and -5 gives
        // "-5 st".
        if (v < 0)
            std::snprintf(text, size, "%ld st", rounded(v));
        else if (v == 0)
            std::snprintf(text, size, "0 st");
        else
            std::snprintf(text, size, "+%ld st", rounded(v));
        break;
    case PARAM_UNIT_MIDI:
        param_object_parameter_cnote2str(rounded(v), text, static_cast<qlong>(size), 0);
        break;
    default: // Native and Custom
        if (is_int)
            std::snprintf(text, size, "%ld", rounded(v));
        else if (x->type == PARAM_TYPE_FLOAT)
            std::snprintf(text, size, "%.2f", v);
        else {
            native_error(x);
            return false;
        }
    }
    return true;
}

void append_units(param_object *x, char *text, size_t size) {
    // The text must already be terminated. The units are cut where the buffer ends.
    const size_t used = std::strlen(text);
    if (used < size)
        std::snprintf(text + used, size - used, " %s", x->units->name);
}

// The custom units' format filled by the outside formatting object, each
// of its arguments by its kind; without one the units follow a blank.
void custom_text(param_object *x, char *text, size_t size, double v) {
    const ParamSymbols &k = param_syms();
    object *format = nullptr;
    // The class is looked up first, so a missing formatting object is no error: format stays null
    // and the units are appended instead.
    if (class_findbyname(k.box, k.sprintf)) {
        atom arg;
        atom_setsym(&arg, x->units);
        format = static_cast<object *>(object_new_typed(k.box, k.sprintf, 1, &arg));
    }
    qlong count = 0;
    atom *args = nullptr;
    if (format)
        object_method(format, k.getargs, &count, &args);
    // Either half may exist without the other, so each is released by its own test. The number
    // already in text is kept: "0.50" becomes "0.50" followed by a blank and the units.
    if (!format || count <= 0 || !args) {
        if (args)
            sysmem_freeptr(args);
        if (format)
            object_free(format);
        append_units(x, text, size);
        return;
    }
    // Symbol arguments receive the number as display_text wrote it, so this must be taken before
    // text is overwritten below. Float arguments receive the real value, long ones the rounded
    // value, and other kinds keep what getargs gave.
    symbol *shown = gensym(text);
    for (qlong i = 0; i < count; i++) {
        if (args[i].a_type == ATOM_SYM)
            atom_setsym(args + i, shown);
        else if (args[i].a_type == ATOM_FLOAT)
            atom_setfloat(args + i, v);
        else if (args[i].a_type == ATOM_LONG)
            atom_setlong(args + i, rounded(v));
    }
    // Cleared memory means an eval that writes nothing yields an empty text. If the block cannot
    // be had, text keeps the plain number.
    char *out = static_cast<char *>(sysmem_newptrclear(kFormatSize));
    if (out) {
        object_method(format, k.eval, out, reinterpret_cast<void *>(count), args);
        out[kFormatSize - 1] = '\0';
        std::snprintf(text, size, "%s", out);
        sysmem_freeptr(out);
    }
    sysmem_freeptr(args);
    object_free(format);
}

bool style_known(param_object *x) {
    // The styles must stay one unbroken range between these two; a style outside it is refused by
    // both text functions.
    return x->unitstyle >= PARAM_UNIT_INT && x->unitstyle <= PARAM_UNIT_NATIVE;
}

using TextMethod = qerr (*)(object *, char *, qlong, double);

char *text_get(param_object *x, char **copy, double linear, symbol *replacement, bool edit) {
    // Without copy the answer is the record's own buffer, which the next call overwrites. With
    // copy it is a new block that the caller has to free, or null when memory runs out.
    char *into = x->text;
    if (copy) {
        *copy = static_cast<char *>(sysmem_newptrclear(kParamTextSize));
        if (!*copy)
            return nullptr;
        into = *copy;
    }
    // The built-in functions can refuse without writing; this makes their answer an empty string
    // instead of the text of an earlier call.
    into[0] = '\0';
    if (!x->owner)
        return into;
    // An owner's method replaces the built-in text altogether. It is given the linear value, not
    // the real one, and its result code is ignored, so there is no fallback if it fails.
    if (auto own = qor::function_cast<TextMethod>(param_object_owner_method(x, replacement)))
        own(x->owner, into, kParamTextSize, linear);
    else if (edit)
        param_object_parameter_valuetoeditstring(x, into, kParamTextSize, linear);
    else
        param_object_parameter_valuetostring(x, into, kParamTextSize, linear);
    return into;
}

} // namespace

extern "C" {

qerr param_object_parameter_valuetostring(param_object *x, char *text, qlong size, double linear) {
    if (!x || !text || size <= 0 || !style_known(x))
        return QERR_GENERIC;
    const double v = param_object_linear2real(x, linear);
    if (!display_text(x, text, static_cast<size_t>(size), v))
        return QERR_GENERIC;
    // The number is already in text and serves as input here. An enum with custom units comes
    // through too, with its item name in place of the number.
    if (x->unitstyle == PARAM_UNIT_CUSTOM && x->units && x->units->name[0])
        custom_text(x, text, static_cast<size_t>(size), v);
    return QERR_NONE;
}

qerr param_object_parameter_valuetoeditstring(param_object *x, char *text, qlong size,
                                              double linear) {
    if (!x || !text || size <= 0 || !style_known(x))
        return QERR_GENERIC;
    const double v = param_object_linear2real(x, linear);
    const auto n = static_cast<size_t>(size);
    const double a = std::fabs(v);
    const bool is_int = x->type == PARAM_TYPE_INT;
    // Editing works on the item's index, where the display text shows its name.
    if (x->type == PARAM_TYPE_ENUM) {
        std::snprintf(text, n, "%ld", rounded(v));
        return QERR_NONE;
    }
    switch (x->unitstyle) {
    case PARAM_UNIT_FLOAT:
        std::snprintf(text, n, "%.2f", v);
        break;
    case PARAM_UNIT_TIME:
    case PARAM_UNIT_HZ:
        // No unit and no change to thousands: 1500 Hz is offered as "1500" though it is displayed
        // as "1.50 kHz".
        if (v < 10)
            std::snprintf(text, n, "%.2f", v);
        else if (v < 100)
            std::snprintf(text, n, "%.1f", v);
        else
            std::snprintf(text, n, "%ld", rounded(v));
        break;
    case PARAM_UNIT_DB:
        // The same limits as the display text, but where that shows "-inf dB" the edit text has to
        // be a number, -140.
        if (a < 10)
            std::snprintf(text, n, "%.1f", v);
        else if (v > -70)
            std::snprintf(text, n, "%ld", rounded(v));
        else
            std::snprintf(text, n, "-140");
        break;
    case PARAM_UNIT_PERCENT:
        if (is_int)
            std::snprintf(text, n, "%ld", truncated(v));
        else if (a < 10)
            std::snprintf(text, n, "%.2f", v);
        else if (a < 100)
            std::snprintf(text, n, "%.1f", v);
        else
            std::snprintf(text, n, "%ld", rounded(v));
        break;
    case PARAM_UNIT_CUSTOM:
    case PARAM_UNIT_NATIVE:
        if (is_int)
            std::snprintf(text, n, "%ld", rounded(v));
        else if (x->type == PARAM_TYPE_FLOAT)
            std::snprintf(text, n, "%.2f", v);
        else {
            native_error(x);
            return QERR_GENERIC;
        }
        break;
    // The plain signed number stands in for the letters and note names: a pan of "10L" is edited
    // as -10, and the note C3 as 60.
    default: // Int, Pan, Semitones, MIDI note
        std::snprintf(text, n, "%ld", rounded(v));
    }
    return QERR_NONE;
}

char *param_object_parameter_string_get(param_object *x, char **copy, double linear) {
    // Shared by all calls without a record and without copy. Its zero is written again each time,
    // in case a caller wrote into it.
    static char empty[1];
    if (!x) {
        if (copy)
            *copy = static_cast<char *>(sysmem_newptrclear(kParamTextSize));
        return copy ? *copy : (empty[0] = '\0', empty);
    }
    return text_get(x, copy, linear, param_syms().valuetostring, false);
}

char *param_object_parameter_editstring_get(param_object *x, char **copy, double linear) {
    static char empty[1];
    if (!x) {
        if (copy)
            *copy = static_cast<char *>(sysmem_newptrclear(kParamTextSize));
        return copy ? *copy : (empty[0] = '\0', empty);
    }
    return text_get(x, copy, linear, param_syms().valuetoeditstring, true);
}

void param_object_parameter_num2note(qlong note, char *text, qlong size) {
    if (!text || size <= 0)
        return;
    // In C++ the remainder of a negative number is negative; adding 12 keeps the index within the
    // table, so -1 gives 11, which is B.
    const char *name = kNoteNames[((note % 12) + 12) % 12];
    // The octave is one ASCII character, '0' being 48. Note 60 gives 46 + 5 = 51, so "C3", and 24
    // gives "C0". Below 24 the minus sign is in the format: 12 gives 50 - 1 = 49, so "C-1", and 0
    // gives "C-2".
    if (note > 23)
        std::snprintf(text, static_cast<size_t>(size), "%s%c", name,
                      static_cast<char>(46 + note / 12));
    else
        std::snprintf(text, static_cast<size_t>(size), "%s-%c", name,
                      static_cast<char>(50 - note / 12));
}

void param_object_parameter_cnote2str(qlong note, char *text, qlong size, qlong shift) {
    if (!text || size <= 0)
        return;
    // The range is tested before the shift. A nonzero shift raises the name by one octave, so 60
    // becomes "C4"; the highest shifted note, 139, gives octave 9, still a single digit.
    if (note < 0)
        std::snprintf(text, static_cast<size_t>(size), "-");
    else if (note > 127)
        std::snprintf(text, static_cast<size_t>(size), "+");
    else
        param_object_parameter_num2note(shift ? note + 12 : note, text, size);
}

} // extern "C"
