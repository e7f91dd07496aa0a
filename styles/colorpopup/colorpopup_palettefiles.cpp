/*
** styles/colorpopup/colorpopup_palettefiles.cpp
** Palette files: patcher documents whose coloured boxes are a palette
** (".qorpat"), user palette files (".qorpalette"), and the "palettes"
** folders that hold them. A file that does not read as a palette is
** skipped with a console error; the list is never left half-changed.
*/
#include "styles/colorpopup/colorpopup_palettefiles.h"
#include "styles/colorpopup/colorpopup_palettes.h"

#include "qor/atom.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstring>
#include <vector>

namespace qor {
namespace {

constexpr uint32_t kFolderType = FOURCC('f', 'o', 'l', 'd');

bool is_number(const atom &a) { return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT; }

// A box's "bgcolor": three or four numbers, alpha 1 when three are given;
// anything else reads as opaque white, so one bad box keeps its cell.
void read_bgcolor(dictionary *box, double rgba[4]) {
    qlong count = 0;
    atom *values = nullptr;
    dictionary_getatoms(box, gensym("bgcolor"), &count, &values);
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0;
    // The fourth value is checked only when it exists, and values after it are ignored. The checks
    // come before any copying, so a bad list leaves all four at 1 and never a mix: 0.2 0.4 0.6
    // gives alpha 1, while 0.2 0.4 and a word gives white.
    if (count < 3 || !values || !is_number(values[0]) || !is_number(values[1]) ||
        !is_number(values[2]) || (count > 3 && !is_number(values[3])))
        return;
    for (qlong i = 0; i < 3; ++i)
        rgba[i] = atom_getfloat(values + i);
    if (count > 3)
        rgba[3] = atom_getfloat(values + 3);
}

// The label box's text, or a fresh name when it has none.
symbol *label_text(dictionary *box) {
    symbol *text = nullptr;
    if (dictionary_getsym(box, gensym("text"), &text) == QERR_NONE && text && text->name[0])
        return text;
    // A unique symbol keeps two palettes with empty labels from sharing a name.
    return symbol_unique();
}

// The caller owns the dictionary returned. On failure anything partly read is freed and null comes
// back after the error is posted.
dictionary *read_file(const char *filename, int16_t path) {
    dictionary *d = nullptr;
    const qerr err = dictionary_read(filename, path, &d);
    if (err != QERR_NONE || !d) {
        if (d)
            object_free(d);
        // A reader that reports no error but delivers no dictionary is posted with the generic
        // code, so the message never shows error 0.
        error("colorpopup: the palette file %s cannot be read (error %d); it is skipped",
              filename, err ? int(err) : int(QERR_GENERIC));
        return nullptr;
    }
    return d;
}

} // namespace

// The class is compared before the cast, since an object atom may hold an object of another class.
dictionary *atom_dictionary(const atom &a) {
    if (a.a_type != ATOM_OBJ || !a.a_w.w_obj ||
        object_classname(a.a_w.w_obj) != gensym("dictionary"))
        return nullptr;
    return reinterpret_cast<dictionary *>(a.a_w.w_obj);
}

// Walks the patcher's boxes in order: each box with a "bgcolor" adds one cell of four floats, and
// a box named "label" may give the palette its name. The document is only read and stays the
// caller's; the new dictionary belongs to the caller too. It takes only numbers and symbols from
// the document, so it outlives it.
dictionary *palette_from_patcher(dictionary *document, const char *filename) {
    const char *name = filename ? filename : "";
    object *found = nullptr;
    if (!document ||
        dictionary_getdictionary(document, gensym("patcher"), &found) != QERR_NONE || !found) {
        error("colorpopup: the palette file %s holds no patcher; it is skipped", name);
        return nullptr;
    }
    auto *patcher = reinterpret_cast<dictionary *>(found);
    qlong count = 0;
    atom *boxes = nullptr;
    dictionary_getatoms(patcher, gensym("boxes"), &count, &boxes);
    std::vector<atom> colors;
    symbol *label = nullptr;
    for (qlong i = 0; i < count && boxes; ++i) {
        dictionary *entry = atom_dictionary(boxes[i]);
        object *inner = nullptr;
        if (!entry || dictionary_getdictionary(entry, gensym("box"), &inner) != QERR_NONE ||
            !inner)
            continue;
        auto *box = reinterpret_cast<dictionary *>(inner);
        // A coloured box is a cell and nothing else: even one whose varname is "label" does not
        // name the palette.
        if (dictionary_hasentry(box, gensym("bgcolor"))) {
            double rgba[4];
            read_bgcolor(box, rgba);
            for (double v : rgba) {
                atom a;
                atom_setfloat(&a, v);
                colors.push_back(a);
            }
            continue;
        }
        symbol *varname = nullptr;
        // The first label box wins; later ones are not looked at.
        if (!label && dictionary_getsym(box, gensym("varname"), &varname) == QERR_NONE &&
            varname == gensym("label"))
            label = label_text(box);
    }
    dictionary *palette = dictionary_new();
    if (!palette)
        return nullptr;
    if (label)
        dictionary_appendsym(palette, gensym("label"), label);
    // A patcher without coloured boxes still gives a palette, with no "colors" entry and a count
    // of 0.
    if (!colors.empty())
        dictionary_appendatoms(palette, gensym("colors"), qlong(colors.size()), colors.data());
    // Four floats make one cell, so 12 collected atoms give a count of 3.
    dictionary_appendlong(palette, gensym("count"), qlong(colors.size() / 4));
    dictionary_appendsym(palette, gensym("filename"), gensym(name));
    // Marks the palette as read-only, since its colours come from a patcher document and not from
    // "usercolors" cells.
    dictionary_appendlong(palette, gensym("readonly"), 1);
    return palette;
}

bool userpalette_accepts(dictionary *d, const char *filename) {
    // Only the presence of the entry is tested, not its type or contents, so code that reads the
    // cells must check them itself.
    if (d && dictionary_hasentry(d, gensym("usercolors")))
        return true;
    error("colorpopup: %s holds no \"usercolors\"; it is not a palette and is skipped",
          filename ? filename : "");
    return false;
}

} // namespace qor

using namespace qor;

extern "C" {

void colorpopup_readpalette(const char *filename, int16_t path) {
    if (!filename)
        return;
    dictionary *document = read_file(filename, path);
    if (!document)
        return;
    dictionary *palette = palette_from_patcher(document, filename);
    // The document can go before the palette is appended, because the palette holds no part of it.
    // Appending as owned then hands the palette to the list, which frees it.
    object_free(document);
    if (palette)
        palettes_append(palette, true);
}

void colorpopup_readuserpalette(const char *filename, int16_t path) {
    if (!filename)
        return;
    dictionary *palette = read_file(filename, path);
    if (!palette)
        return;
    if (!userpalette_accepts(palette, filename)) {
        // A rejected dictionary never reaches the list, so it has to be freed here. An accepted
        // one is itself the palette and is handed over whole.
        object_free(palette);
        return;
    }
    palettes_append(palette, true);
}

// Reads the files directly inside one folder and does not descend into subfolders. A file that
// fails is skipped by its reader and the walk goes on.
void colorpopup_readpalettesfromfolder(int16_t path) {
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0)) {
        if (type == kFolderType)
            continue;
        // The two endings part at the seventh character, t against l, so neither test matches the
        // other's ending.
        if (std::strstr(name, ".qorpat"))
            colorpopup_readpalette(name, path);
        else if (std::strstr(name, ".qorpalette"))
            colorpopup_readuserpalette(name, path);
    }
    path_closefolder(it);
}

} // extern "C"
