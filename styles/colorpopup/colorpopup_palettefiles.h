/*
** styles/colorpopup/colorpopup_palettefiles.h
** Inside the palette list: adding to it, and turning the dictionaries of
** palette files into palettes. The readers take the dictionary a file
** holds, so that the bytes of a file can be tried without a file.
*/
#pragma once

#include "qor/atom.h"
#include "qor/dictionary.h"

namespace qor {

// The dictionary an atom holds, or null: palette files hold anything.
dictionary *atom_dictionary(const atom &a);

// Appends a palette to the end of the list. An owned palette is freed
// with the list; a borrowed one belongs to the user palettes.
void palettes_append(dictionary *palette, bool owned);

// The colour palette of a patcher document (the dictionary of a ".qorpat"
// file): a new dictionary, or null with the reason posted.
dictionary *palette_from_patcher(dictionary *document, const char *filename);

// Whether the dictionary of a ".qorpalette" file is a user-colour palette;
// when it is not, the reason is posted.
bool userpalette_accepts(dictionary *d, const char *filename);

} // namespace qor
