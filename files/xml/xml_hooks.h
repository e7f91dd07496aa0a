/*
** files/xml/xml_hooks.h
** What the XML document asks of higher folders: the open and save
** dialogs behind "read" and "write" without a file name. Null answers
** "cancelled".
*/
#ifndef QOR_FILES_XML_XML_HOOKS_H
#define QOR_FILES_XML_XML_HOOKS_H

#include "qor/types.h"

#include <cstdint>

namespace qor {

struct XmlHooks {
    /* Asks for a file to open: 0 with its name (PATH_FILENAME_MAX bytes)
       and folder, nonzero when cancelled. */
    qerr (*open_dialog)(char *name, int16_t *path);
    /* Asks where to save, suggesting the name (filled in on entry) of the
       file type: 0 with name and folder, nonzero when cancelled. */
    qerr (*save_dialog)(char *name, int16_t *path, uint32_t type);
};

XmlHooks &xml_hooks();

} // namespace qor

#endif
