/*
** parameters/mapping/mapping_source_key.cpp
** The "key" source: key presses and releases as source events named
** "M.modifiers.C.code.key" (modifier bits M: 1 Cmd, 2 Shift, 4 Ctrl, 8 Alt;
** C a negative code of the key-name table or the program's key code, the
** character a key types), their readable names ("Shift+<backspace>",
** "Ctrl+a") and the names typed back. Older documents name keys
** "N.code.key" and "N.char.key"; those still read.
**
** Typed names give the "modifiers" form, so that a source typed in the
** mappings window is the key that a press of it names.
*/
#include "parameters/mapping/mapping_names.h"
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/parameter_map_record.h"

#include "platform/x11/keyboard_layout.h"

#include "qor/atom.h"
#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace qor::mapping {

namespace {

// Codes -2 to -54, in order.
constexpr const char *k_key_names[] = {
    "<space>",      "<esc>",       "<return>",    "<tab>",        "<delete>",
    "<backspace>",  "<insert>",    "<up>",        "<down>",       "<left>",
    "<right>",      "<pageup>",    "<pagedown>",  "<home>",       "<end>",
    "<fn1>",        "<fn2>",       "<fn3>",       "<fn4>",        "<fn5>",
    "<fn6>",        "<fn7>",       "<fn8>",       "<fn9>",        "<fn10>",
    "<fn11>",       "<fn12>",      "<fn13>",      "<fn14>",       "<fn15>",
    "<fn16>",       "<numpad0>",   "<numpad1>",   "<numpad2>",    "<numpad3>",
    "<numpad4>",    "<numpad5>",   "<numpad6>",   "<numpad7>",    "<numpad8>",
    "<numpad9>",    "<numpad_add>", "<numpad_subtract>", "<numpad_multiply>",
    "<numpad_divide>", "<numpad_separator>", "<numpad_decimalpoint>", "<numpad_equals>",
    "<numpad_delete>", "<numpad_playpause>", "<numpad_stop>", "<numpad_nextrack>",
    "<numpad_prevtrack>",
};
static_assert(sizeof k_key_names / sizeof *k_key_names == 53);

struct CharName {
    long long character;
    const char *name;
};
constexpr CharName k_char_names[] = {
    {10, "<enter>"}, {13, "<return>"}, {27, "<esc>"},   {28, "<left>"},       {29, "<right>"},
    {30, "<up>"},    {31, "<down>"},   {32, "<space>"}, {127, "<backspace>"},
};

struct Modifier {
    long long bit;
    const char *prefix;
};
constexpr Modifier k_modifiers[] = {{1, "Cmd+"}, {2, "Shift+"}, {4, "Ctrl+"}, {8, "Alt+"}};

long long code_of_key_name(const char *name) {
    for (size_t i = 0; i < std::size(k_key_names); i++)
        if (std::strcmp(k_key_names[i], name) == 0)
            return -2 - static_cast<long long>(i);
    return 0;
}

long long character_of_name(const char *name) {
    for (const CharName &c : k_char_names)
        if (std::strcmp(c.name, name) == 0)
            return c.character;
    return -1;
}

// The UTF-8 text of one code point below 65536.
void utf8(long long c, char *out) {
    if (c < 0x80) {
        out[0] = char(c);
        out[1] = 0;
    } else if (c < 0x800) {
        out[0] = char(0xc0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3f));
        out[2] = 0;
    } else {
        out[0] = char(0xe0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3f));
        out[2] = char(0x80 | (c & 0x3f));
        out[3] = 0;
    }
}

// A character by the character names, or its own text; false for one
// with no text (0, a surrogate half).
bool character_text(long long c, char *out) {
    c &= 0xffff;
    for (const CharName &n : k_char_names)
        if (n.character == c) {
            std::strcpy(out, n.name);
            return true;
        }
    if (c == 0 || (c >= 0xd800 && c <= 0xdfff))
        return false;
    utf8(c, out);
    return true;
}

// The first code point of UTF-8 text below 65536, or -1.
long long first_unit(const char *s) {
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    if (u[0] < 0x80)
        return u[0] ? u[0] : -1;
    if ((u[0] & 0xe0) == 0xc0 && (u[1] & 0xc0) == 0x80)
        return ((u[0] & 0x1f) << 6) | (u[1] & 0x3f);
    if ((u[0] & 0xf0) == 0xe0 && (u[1] & 0xc0) == 0x80 && (u[2] & 0xc0) == 0x80)
        return ((u[0] & 0x0f) << 12) | ((u[1] & 0x3f) << 6) | (u[2] & 0x3f);
    return -1;
}

symbol *with_modifiers(long long modifiers, const char *name) {
    char text[160];
    NameWriter w(text, sizeof text);
    for (const Modifier &m : k_modifiers)
        if (modifiers & m.bit)
            w.text(m.prefix);
    w.text(name);
    return w.ok() ? gensym(text) : nullptr;
}

// The readable name of a source name, or null when it reads as none.
symbol *readable(const char *s) {
    NameReader r(s);
    long long n = 0;
    char word[16];
    if (!r.number(n) || !r.literal(".") || !r.word(word, sizeof word) || !r.literal("."))
        return nullptr;
    char text[32];
    if (std::strcmp(word, "char") == 0) {
        if (!r.literal("key") || !r.at_end() || !character_text(n, text))
            return nullptr;
        return gensym(text);
    }
    if (std::strcmp(word, "code") == 0) {
        if (!r.literal("key") || !r.at_end())
            return nullptr;
        if ((n >= 'A' && n <= 'Z') || (n >= 'a' && n <= 'z')) {
            const char letter[2] = {char(n), 0};
            return gensym(letter);
        }
        const char *name = key_code_name(n);
        return name ? gensym(name) : nullptr;
    }
    long long code = 0;
    if (std::strcmp(word, "modifiers") != 0 || !r.number(code) || !r.literal(".code.key") ||
        !r.at_end())
        return nullptr;
    char key[256];
    if (code < 0) {
        const char *name = key_code_name(code);
        if (!name)
            return nullptr;
        std::strcpy(key, name);
    } else if (!platform::keyboard_layout_text(long(code), key, sizeof key) &&
               !character_text(code, key)) {
        return nullptr;
    }
    return n ? with_modifiers(n, key) : gensym(key);
}

symbol *key_getreadablename(object *, symbol *srcname) {
    if (!srcname)
        return srcname;
    symbol *r = readable(srcname->name);
    return r && r->name[0] ? r : srcname;
}

symbol *modifiers_name(long long modifiers, long long code) {
    char text[64];
    NameWriter w(text, sizeof text);
    w.number(modifiers).text(".modifiers.").number(code).text(".code.key");
    return gensym(text);
}

// "Shift+Ctrl+a", "<space>", "Alt+<fn3>": the prefixes in any order,
// then a key name, a character name or one character.
symbol *key_setreadablename(object *, symbol *text) {
    if (!text || !text->name[0])
        return nullptr;
    const char *s = text->name;
    long long modifiers = 0;
    for (bool found = true; found;) {
        found = false;
        for (const Modifier &m : k_modifiers) {
            const size_t n = std::strlen(m.prefix);
            if (std::strncmp(s, m.prefix, n) == 0 && s[n]) {
                modifiers |= m.bit;
                s += n;
                found = true;
            }
        }
    }
    if (long long code = code_of_key_name(s))
        return modifiers_name(modifiers, code);
    long long c = character_of_name(s);
    if (c < 0)
        c = first_unit(s);
    if (c <= 0)
        return nullptr;
    // A key code is what the key types unshifted: letters are lower case.
    if (c >= 'A' && c <= 'Z')
        c = c - 'A' + 'a';
    return modifiers_name(modifiers, c);
}

qlong key_custommap(object *, parameter_mapinfo *x, double *out, double input) {
    return x && out ? parameter_map_default_trigger(x, out, input) : 1;
}

} // namespace

const char *key_code_name(long long code) {
    const long long i = -code - 2;
    return i >= 0 && i < static_cast<long long>(std::size(k_key_names)) ? k_key_names[i] : nullptr;
}

qorclass *key_source_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("parameter_map_source_key", nullptr, nullptr, sizeof(object),
                                nullptr, 0);
        class_addmethod(k, qor::as_method(key_getreadablename), "getreadablename",
                        ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(key_setreadablename), "setreadablename",
                        ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(key_custommap), "custommap", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace qor::mapping

extern "C" qlong parameter_map_source_key_newevent_keycode(qlong code, qlong modifiers,
                                                          qlong down) {
    char name[512];
    qor::mapping::NameWriter w(name, sizeof name);
    w.number(modifiers).text(".modifiers.").number(code).text(".code.key");
    atom a;
    atom_setlong(&a, down ? 1 : 0);
    return parameter_map_global_sourceevent_flags(qor::mapping::syms().key, gensym(name), nullptr,
                                                  &a, -1, down ? 1.0 : 0.0);
}
