/*
** patcher/clipboard/patcher_clipboard.h
** The "clipboard" class and its methods, called by function or, by the
** controller and the menus, by message name.
*/
#pragma once

#include "qor/binbuf.h"
#include "qor/jgraphics.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

void jclipboard_initclass(void);
/* A new clipboard object; free it with object_free. */
object *jclipboard_new(void);

qerr clipboard_tobinbuf(object *x, binbuf *b, short *wrap);
qerr clipboard_frombinbuf(object *x, binbuf *b);
qerr clipboard_todictionary(object *x, struct _dictionary **d);
qerr clipboard_fromdictionary(object *x, struct _dictionary *d);
qerr clipboard_fromdictionary_compress(object *x, struct _dictionary *d, qlong compress);
void clipboard_getcopytext(object *x, handle h);
qlong clipboard_objectcount(object *x);
qerr clipboard_clear(object *x);
qlong clipboard_hasdatatype(object *x, qlong bits);
qlong clipboard_datatypes(object *x);
qlong clipboard_getdatasize(object *x, qlong kind);
qerr clipboard_getdata(object *x, void *out, qlong kind);
qerr clipboard_setdata(object *x, qlong length, qlong kind, const char *text);
qerr clipboard_getimage(object *x, t_jsurface **surface);
/* "New From Clipboard": a patcher from patcher text, else a text window. */
void clipboard_newfrom(object *x);

} // extern "C"
