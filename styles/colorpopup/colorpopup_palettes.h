/*
** styles/colorpopup/colorpopup_palettes.h
** The process-wide list of colour palettes the pop-up's grid shows.
*/
#pragma once

#include "qor/types.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"

extern "C" {

typedef struct _colorpopup t_colorpopup;

/* The list: built once at start-up, grows only by imports. */
void colorpopup_initpalettes(void);
void colorpopup_adduserpalettes(void);
void colorpopup_readpalettesfromfolder(int16_t path);
void colorpopup_readpalette(const char *filename, int16_t path);
void colorpopup_readuserpalette(const char *filename, int16_t path);
void colorpopup_createdefaultpalettes(void);
symbol *colorpopup_palettename(qlong index);
/* names is allocated for the caller (sysmem_freeptr). */
void colorpopup_getpalettenames(qlong *count, symbol ***names);
qlong colorpopup_currentpaletteisreadonly(void);
void colorpopup_store(dictionary *palette, qlong index, const jrgba *color);
void colorpopup_setstylecolors(object *o, dictionary *palette);
void colorpopup_importpalette(void);
void colorpopup_exportpalette(void);

/* What the pop-up needs of the list beyond the functions above. */
qlong colorpopup_palettecount(void);
dictionary *colorpopup_paletteat(qlong index);      /* borrowed; null outside the list */
qlong colorpopup_currentpaletteindex(void);
symbol *colorpopup_currentpalettename(void);
void colorpopup_setcurrentpalette(qlong index);      /* index and name; ignored outside the list */
/* Replaces "userpalettes" in the plain preferences with a deep copy of the
   user palettes (the pop-up calls it when freed with its changed flag set). */
void colorpopup_saveuserpalettes(void);
/* Frees the list at shut-down. */
void colorpopup_freepalettes(void);

/* Pop-up side: built by the pop-up's own files. */
void colorpopup_setpalette(t_colorpopup *x);
void colorpopup_nextpalette(t_colorpopup *x);
void colorpopup_prevpalette(t_colorpopup *x);
void colorpopup_choosepalette(t_colorpopup *x);
void colorpopup_storecolorinuserpalette(t_colorpopup *x, qlong cell);

} // extern "C"
