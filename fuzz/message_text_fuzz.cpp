// Message text to atoms and back. The first byte picks the lexer flags,
// the legacy lexer and the size of a small token scratch; the rest is the
// text. Every reader must stay inside its scratch (a heap block of exactly
// the documented size, so the address sanitizer sees any overflow), and
// with the current lexer the written form of the atoms must read back as
// the same atoms.
#include "support/boot.h"
#include "core/text/atom_parse.h"
#include "core/text/atom_text.h"
#include "qor/atom.h"
#include "qor/obex.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void boot_once() {
    qor::test::boot();
}

std::vector<atom> lex(const std::string &text, qlong flags, bool legacy) {
    qlong previous = cmdlex_setoldreadatom(legacy);
    std::vector<atom> atoms;
    char *token = static_cast<char *>(std::malloc(ATOMTEXT_TOKEN_SIZE));
    char *start = const_cast<char *>(text.data());
    qlong pos = 0, len = static_cast<qlong>(text.size());
    atom a{};
    while (readatom_flags(token, &start, &pos, len, &a, flags)) {
        atoms.push_back(a);
        if (pos > len)
            std::abort();
    }
    if (pos != len)
        std::abort();
    std::free(token);
    cmdlex_setoldreadatom(previous);
    return atoms;
}

// The written form of message text, as message buffers write it.
std::string written(const std::vector<atom> &atoms, qlong flags) {
    std::string out;
    std::vector<char> piece(ATOMTEXT_WRITE_MAX + 3);
    for (const atom &a : atoms) {
        if (!out.empty())
            out += ' ';
        switch (a.a_type) {
        case ATOM_LONG:
        case ATOM_DOLLAR:
            std::snprintf(piece.data(), piece.size(), a.a_type == ATOM_LONG ? "%lld" : "$%lld",
                          static_cast<long long>(a.a_w.w_long));
            break;
        case ATOM_FLOAT:
            qor::float_written(a.a_w.w_float, piece.data(), piece.size());
            break;
        case ATOM_SYM:
            qor::symbol_written(a.a_w.w_sym->name, flags, piece.data(), piece.size());
            break;
        case ATOM_DOLLSYM:
            qor::dollsym_written(a.a_w.w_sym->name, flags, piece.data(), piece.size());
            break;
        case ATOM_SEMI:
            std::strcpy(piece.data(), ";");
            break;
        case ATOM_COMMA:
            std::strcpy(piece.data(), ",");
            break;
        default:
            std::abort(); // the lexer makes no other type
        }
        out += piece.data();
    }
    return out;
}

// Floats change on the first writing (six decimals, tidied); after that
// their text is stable, so they are compared by their written form.
bool same_atoms(const std::vector<atom> &a, const std::vector<atom> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].a_type != b[i].a_type)
            return false;
        if (a[i].a_type != ATOM_FLOAT && a[i].a_w.w_long != b[i].a_w.w_long)
            return false;
    }
    return true;
}

// "%f" writes infinities as "inf", which reads back as a symbol.
bool all_finite(const std::vector<atom> &atoms) {
    for (const atom &a : atoms)
        if (a.a_type == ATOM_FLOAT && !std::isfinite(a.a_w.w_float))
            return false;
    return true;
}

void check_round_trip(const std::vector<atom> &atoms, qlong flags) {
    std::string first = written(atoms, flags);
    std::vector<atom> again = lex(first, flags, false);
    if (!same_atoms(atoms, again) || written(again, flags) != first) {
        std::fprintf(stderr, "round trip failed; written: %s\n", first.c_str());
        std::abort();
    }
}

// The other readers and writers over the same text: a tiny token scratch,
// caller's arrays, the allocating parser and the display writers.
void exercise(const std::string &text, const std::vector<atom> &atoms, uint8_t control) {
    size_t tiny = 2 + (control >> 4);
    char *token = static_cast<char *>(std::malloc(tiny));
    size_t pos = 0;
    atom a{};
    while (qor::lex_atom(text.data(), text.size(), pos, a, control & 3, token, tiny))
        ;
    pos = 0;
    while (qor::lex_atom_legacy(text.data(), text.size(), pos, a, token, tiny))
        ;
    std::free(token);

    const char *c_text = text.c_str(); // cut at the first zero byte
    int16_t count = 3;
    atom three[3];
    text_toatoms(c_text, &count, three);
    qlong n = 0;
    atom *parsed = nullptr;
    atom_setparse(&n, &parsed, c_text);
    sysmem_freeptr(parsed);

    if (atoms.empty())
        return;
    qlong size = 0;
    char *line = nullptr;
    atom_gettext_precision(static_cast<qlong>(atoms.size()), atoms.data(), &size, &line, control,
                           static_cast<qlong>(control) - 8);
    sysmem_freeptr(line);
    char small[9];
    size = sizeof small;
    line = small;
    atom_gettext(static_cast<qlong>(atoms.size()), atoms.data(), &size, &line, control);
    atoms_totext(small, sizeof small, static_cast<qlong>(atoms.size()), atoms.data());

    atom copy = atoms[0];
    atom_replacearg(&copy, static_cast<qlong>(atoms.size()), atoms.data(), '$', control & 1, 0);
    if (copy.a_type == ATOM_SYM) {
        symbol *s = copy.a_w.w_sym;
        unslash(&s);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    boot_once();
    uint8_t control = data[0];
    qlong flags = control & 3;
    bool legacy = control & 4;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    std::vector<atom> atoms = lex(text, flags, legacy);
    // Written forms are cut at ATOMTEXT_WRITE_MAX characters; texts well
    // below that keep every symbol whole.
    if (!legacy && text.size() < 8192 && all_finite(atoms))
        check_round_trip(atoms, flags);
    exercise(text, atoms, control);
    return 0;
}
