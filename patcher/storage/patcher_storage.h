/*
** patcher/storage/patcher_storage.h
** What the document code and the patcher's messages use of a patcher's
** file beside qor/patcherfile.h: the full paths of its file and folder,
** the messages that write it, and the save-to-handle entries.
*/
#pragma once

#include "qor/types.h"

struct qorclass;

extern "C" {

/* The "filepath" attribute: the full path of the patcher's file (in a
   collective's volume, only a device's, from the device file it came
   from), else its bare file name. The "pathname" attribute: the full path
   of its folder, else the empty symbol. */
symbol *jpatcher_getfilepath(object *p);
symbol *jpatcher_getpathname(object *p);

/* "write" and "writeas": saving goes through jpatcher_saveto and the
   window layer's save commands, so these do nothing. */
void jpatcher_write(object *p);
void jpatcher_writeas(object *p);
/* The document as a handle for a host: no text is produced here (the
   save hook and the device builder fill handles of their own); each
   leaves *h alone and answers 0. */
qerr jpatcher_savetohandle(object *p, handle *h);
qerr jpatcher_savelivedevicetohandle(object *p, handle *h);
qerr jpatcher_buildtohandle(object *p, handle *h);

/* Adds "write", "writeas", "filename" and the three save-to-handle
   messages to the patcher class. */
void jpatcher_storage_initclass(struct qorclass *c);

} // extern "C"
