/*
** runtime/application/documents/document_messages.h
** The handlers of the application object's documents, appearance,
** support and web messages, kept in several files and registered in the
** table's order by one group function.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/sysmem.h"
#include "qor/types.h"

namespace qor {

/* Documents bound to names, boxes shown by name, remote sends, the
   server, revealing files. */
void qor_openfile(object *x, symbol *name, symbol *file, qlong path);
void qor_openfilefront(object *x, symbol *name, symbol *file, qlong path);
void qor_closefile(object *x, symbol *name);
void qor_notify(object *x, symbol *sender, symbol *message, void *subject, void *data);
void qor_tinge(object *x, symbol *s, qlong argc, atom *argv);
void qor_exportimage(object *x, symbol *s, qlong argc, atom *argv);
void qor_handleremotesend(object *x, symbol *s, qlong argc, atom *argv);
void qor_sendtonamed(object *x, symbol *s, qlong argc, atom *argv);
void qor_dspstatus(object *x, symbol *s, qlong argc, atom *argv);
void qor_startqorserver(object *x, symbol *s, qlong argc, atom *argv);
void qor_stopqorserver(object *x);
void qor_reveal(object *x, symbol *file);
void qor_reveal_resources(object *x, symbol *s, qlong argc, atom *argv);
void qor_openhelp(object *x, symbol *name, symbol *kind);
/* A lesson found by name, given to the lesson opener. */
void qor_openlesson(object *x, symbol *s, qlong argc, atom *argv);

/* Box colours, interface colours, styles and themes. */
void qor_boxcolor(object *x, qlong index, qlong red, qlong green, qlong blue, qlong save);
void qor_getboxcolor(object *x, qlong index, symbol *receiver);
void qor_refresh(object *x);
/* Empties the console. */
void qor_clearqorwindow(object *x);
void qor_setcolor(object *x, symbol *s, qlong argc, atom *argv);
void qor_setdefaultstylecolor(object *x, symbol *s, qlong argc, atom *argv);
void qor_resetdefaultstyle(object *x, symbol *s, qlong argc, atom *argv);
void qor_savetheme(object *x, symbol *s, qlong argc, atom *argv);
void qor_loadtheme(object *x, symbol *s, qlong argc, atom *argv);
/* Redraws every window on the main thread. */
void qor_refreshall();

/* Support information, jargon texts and signed dictionaries. */
void qor_copysupportinfotoclipboard(object *x);
void qor_jargon(object *x, symbol *s, qlong argc, atom *argv);
void qor_definejargon(object *x, symbol *s, qlong argc, atom *argv);
void qor_killjargon(object *x);
qerr qor_dictionarytosignedtext(object *x, const char *key, dictionary *d, handle result);
qerr qor_signedtexttodictionary(object *x, const char *key, const char *data, qlong length,
                                dictionary **result);
/* The support dictionary's keys are filled in this order; exposed for
   the tests that check it. */
void qor_supportinfo_update(dictionary *d);

/* Patcher folders converted to snippet folders: the whole command, the
   conversion into a new folder made in `parent`, and one folder's walk. */
void qor_qorpat_to_qorsnip(object *x, symbol *s, qlong argc, atom *argv);
qerr qor_qorpat_to_qorsnip_into(int16_t source, int16_t parent);
void qor_qorpat_to_qorsnip_iterate(int16_t source, int16_t target);

/* Web pages and reference pages. */
void qor_launchbrowser(object *x, symbol *s, qlong argc, atom *argv);
void qor_htmlref(object *x, symbol *s, qlong argc, atom *argv);
void qor_openweb(object *x, symbol *s, qlong argc, atom *argv);
/* The web box of "openweb" and the document holding it; the address is
   one value, whatever blanks or "@" words it holds. */
dictionary *openweb_boxdictionary(symbol *url);
dictionary *openweb_document(symbol *url);

/* The class that shows files in the desktop's file manager. */
void workspace_reveal_initclass();

} // namespace qor
