/*
** qor/fonttables.h
** The font tables of older documents: the font-name substitution list,
** the legacy font numbers and their names, the scale of legacy point
** sizes, and legacy-encoded text converted to UTF-8.
**
** Types follow their neighbours: font numbers and results are qlong as
** in the patcher's legacy window-font calls, sizes 16-bit as the legacy
** records store them, the found flag a char as in the other out-flags of
** the patcher calls.
*/
#ifndef QOR_FONTTABLES_H
#define QOR_FONTTABLES_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The substitute of the first mapping whose font name is `name` (symbol
   identity), *found 1; else `name` itself, *found 0. `found` may be
   null. */
QOR_API symbol *fontmap_getmapping(symbol *name, char *found);

/* The font name of a legacy font number (taken as signed 16-bit); "Arial"
   when the table has no name for it. The step that asks the platform for
   a legacy number's font finds nothing on this platform: it has no
   legacy font numbers. */
QOR_API symbol *fontinfo_getname(qlong number);
/* The legacy number of a font name, case ignored; -1 when unknown or
   before the table was built. */
QOR_API qlong fontinfo_getnumber(symbol *name);
/* A legacy point size times the import font scale. */
QOR_API double fontinfo_getsize(int16_t size);
/* The legacy encoding of font names: always 0 (Mac Roman). */
QOR_API qlong fontinfo_getencoding(void);
/* Whether legacy text should be checked for its encoding: always 1. */
QOR_API char fontinfo_prefcheckencoding(void);

/* The statuses of a conversion that count as success: the text converted
   exactly, or with fallback characters for some of it. Any other status
   is a failure and nothing is handed out. The fallback value is the one
   legacy callers compare against. */
#define FONTINFO_CONVERT_DONE 0
#define FONTINFO_CONVERT_FALLBACKS (-8783)
/* Failures of this layer: no converter for the encoding (or the Mac Roman
   step of a reconversion failed), and bad arguments. Invalid or cut-off
   input answers the negated errno of the converter (-EILSEQ, -EINVAL). */
#define FONTINFO_CONVERT_NOCONVERTER (-1)
#define FONTINFO_CONVERT_BADARG (-2)

/* Converts `length` bytes of text (zero bytes included) from a legacy
   text encoding number (0 Mac Roman, 1 Japanese, 2 traditional Chinese,
   3 Korean, ...) to UTF-8. On success *out is a new zero-terminated
   block (sysmem_newptr; the caller frees it); on failure *out is left
   alone and "error <status> converting text" is posted on `x`. Answers
   the status. */
QOR_API qlong fontinfo_convert(object *x, const char *text, qlong length, qlong encoding,
                               char **out);
/* For UTF-8 text that was decoded as Mac Roman by mistake: turns it back
   into Mac Roman bytes, then converts those from `encoding` as
   fontinfo_convert does. */
QOR_API qlong fontinfo_reconvert(object *x, const char *text, qlong length, qlong encoding,
                                 char **out);
/* fontinfo_reconvert on the zero-terminated text of a handle; on success
   the handle holds the result, otherwise it is left as it was. */
QOR_API void fontinfo_reconverthandle(object *x, handle h, qlong encoding);

QOR_END_DECLS

#endif
