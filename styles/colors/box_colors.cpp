/*
** styles/colors/box_colors.cpp
** The box-colour table. Each slot is one packed word, so a box drawn on
** another thread reads a whole colour while the application changes it.
** The preference file is made of "boxcolor" messages whose save flag is 0,
** so reading it back never writes it again. It is read as data, not run:
** a line that is not a box colour could otherwise send the application
** any message.
*/
#include "styles/colors/box_colors.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char *kFile = "qorboxcolors.txt";
constexpr qlong kSlots = 16;

constexpr uint64_t pack(uint16_t r, uint16_t g, uint16_t b) {
    return uint64_t(r) << 32 | uint64_t(g) << 16 | b;
}

constexpr uint64_t kFactory[kSlots] = {
    pack(0xAAAA, 0xAAAA, 0xAAAA), pack(0xCCCC, 0x9C28, 0x6147), pack(0xFFFF, 0xBD6F, 0x9C28),
    pack(0xCCCC, 0x8CCC, 0x8CCC), pack(0xFFFF, 0x9C28, 0x9C28), pack(0xFFFF, 0xE3D6, 0x170A),
    pack(0x28F5, 0xCCCC, 0x8CCC), pack(0x4A3D, 0x9C28, 0x6147), pack(0x6147, 0x9C28, 0x9C28),
    pack(0x9C28, 0xB332, 0xFFFF), pack(0xC28E, 0xB5C1, 0xCF5B), pack(0x9999, 0x9999, 0xFFFF),
    pack(0x6666, 0x6666, 0xCCCC), pack(0x9999, 0x6666, 0x9999), pack(0xFFFF, 0x5C28, 0xAE13),
    pack(0xFFFF, 0x8A3C, 0xD709),
};

std::atomic<uint64_t> g_slots[kSlots] = {
    kFactory[0],  kFactory[1],  kFactory[2],  kFactory[3], kFactory[4],  kFactory[5],
    kFactory[6],  kFactory[7],  kFactory[8],  kFactory[9], kFactory[10], kFactory[11],
    kFactory[12], kFactory[13], kFactory[14], kFactory[15],
};

t_boxcolor unpack(uint64_t word) {
    return {uint16_t(word >> 32), uint16_t(word >> 16), uint16_t(word)};
}

t_boxcolor slot_color(qlong slot) { return unpack(g_slots[slot].load(std::memory_order_relaxed)); }

std::string line_text(const std::vector<atom> &line) {
    std::string text;
    for (const atom &a : line) {
        if (!text.empty())
            text += ' ';
        switch (atom_gettype(&a)) {
        case ATOM_LONG: text += std::to_string(atom_getlong(&a)); break;
        case ATOM_FLOAT: text += std::to_string(atom_getfloat(&a)); break;
        case ATOM_SYM: text += atom_getsym(&a)->name; break;
        default: text += '?'; break;
        }
    }
    return text;
}

// "qor boxcolor slot red green blue save", as the file is written; the
// save flag is read and ignored so that reading never writes.
bool apply_line(const std::vector<atom> &line) {
    if (line.size() != 7 || atom_getsym(&line[0]) != gensym("qor") ||
        atom_getsym(&line[1]) != gensym("boxcolor"))
        return false;
    for (size_t i = 2; i < 7; ++i)
        if (atom_gettype(&line[i]) != ATOM_LONG)
            return false;
    auto high = [&](size_t i) { return uint16_t((atom_getlong(&line[i]) & 0xFF) << 8); };
    const t_boxcolor color = {high(3), high(4), high(5)};
    boxcolor_setcolor(atom_getlong(&line[2]), &color, 0);
    return true;
}

void read_file(int16_t folder) {
    binbuf *b = binbuf_new();
    if (!b)
        return;
    if (binbuf_read(b, kFile, folder, 0) == QERR_NONE) {
        qlong type = 0, offset = 0;
        std::vector<atom> line;
        atom a;
        for (bool more = true; more;) {
            more = binbuf_getatom(b, &type, &offset, &a) == 0;
            if (more && atom_gettype(&a) != ATOM_SEMI) {
                line.push_back(a);
                continue;
            }
            if (!line.empty() && !apply_line(line))
                error("%s: ignored a line that is not a box colour: %s", kFile,
                      line_text(line).c_str());
            line.clear();
        }
    }
    object_free(b);
}

} // namespace

extern "C" {

void boxcolor_init() {
    int16_t folder = 0;
    if (preferences_path(nullptr, 0, &folder) == QERR_NONE && path_exists(folder, kFile))
        read_file(folder);
}

void boxcolor_setcolor(qlong slot, const t_boxcolor *color, qlong save) {
    if (slot < 1 || slot >= kSlots || !color)
        return;
    g_slots[slot].store(pack(color->red, color->green, color->blue), std::memory_order_relaxed);
    if (save)
        boxcolor_saveprefs();
}

void boxcolor_saveprefs() {
    int16_t folder = 0;
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE)
        return;
    binbuf *b = textpreferences_open();
    if (!b)
        return;
    for (qlong slot = 0; slot < kSlots; ++slot) {
        const t_boxcolor c = slot_color(slot);
        textpreferences_add(b, "slllll", gensym("boxcolor"), slot, qlong(c.red >> 8),
                            qlong(c.green >> 8), qlong(c.blue >> 8), qlong(0));
    }
    if (textpreferences_close(b, kFile, folder) != QERR_NONE)
        error("could not save the box colours to %s", kFile);
}

void box_getcolor(void *, qlong slot, t_boxcolor *color) {
    bug("box_getcolor: we need a simple way to do this.");
    if (!color)
        return;
    // Old callers pass numbers straight from patches: say so rather than
    // hand back a colour that is not there.
    if (slot < 0 || slot >= kSlots) {
        error("box_getcolor: no box colour %lld", (long long)slot);
        return;
    }
    *color = slot_color(slot);
}

qlong boxcolor_rgb2index(const t_boxcolor *color) {
    if (!color)
        return -1;
    const uint64_t wanted = pack(color->red, color->green, color->blue);
    for (qlong slot = 0; slot < kSlots; ++slot)
        if (g_slots[slot].load(std::memory_order_relaxed) == wanted)
            return slot;
    return -1;
}

} // extern "C"

namespace qor {

void boxcolor_reset() {
    for (qlong slot = 0; slot < kSlots; ++slot)
        g_slots[slot].store(kFactory[slot], std::memory_order_relaxed);
}

} // namespace qor
