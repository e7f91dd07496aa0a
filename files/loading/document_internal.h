/*
** files/loading/document_internal.h
** What the document loader's files share: the device-document load, and
** the loader's state for tests and for the load bangs.
*/
#pragma once

#include "qor/loader.h"

namespace qor {

/* The "qdev" case of the loader: a device document's patcher, or null. */
object *lowload_qdev(const char *name, int16_t path);

/* The patcher of an open top-level window showing the file, asked of the
   window layer (whose document windows know their files); null when none
   is open or no window layer is there. */
object *loader_findtoplevelwindow(const char *name, int16_t path);

/* True while the outermost load runs. */
bool loader_inload();

/* Makes the JSON cache when there is none (true then); frees it. */
bool loader_cache_make();
void loader_cache_free();

/* How many patcher texts were parsed so far in this process. */
qlong loader_parsecount();
/* How many files the loader has shown in the text editor, for an opener
   to tell a file shown as text from one that opened nothing. */
qlong loader_textshown();

/* The openers of documents that are no patchers (document_openers.cpp):
   a collective opened with its patchers, a project, a project or package
   archive, a lesson. Each posts why when it cannot. */
object *document_open_collective(const char *name, int16_t path, uint32_t type, qlong argc,
                                 atom *argv);
object *document_open_project(const char *name, int16_t path);
object *document_unpack_project(const char *name, int16_t path);
qlong document_unpack_package(const char *name, int16_t path);
bool document_open_lesson(const char *name, int16_t path);
// Offers a file no opener took to the objects that take such files; 1
// when one took it.
qlong document_offer(const char *name, int16_t path, uint32_t type);

} // namespace qor
