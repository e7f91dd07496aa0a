/*
** windows/dialogs/file_panels.h
** The open, choose-folder and save panels: the toolkit's file browser in a
** modal dialog window. No panel offers "Show Package Contents": a package
** is a plain folder on this platform and is always walked into.
** Answers follow the platform utilities' rule: 0 chosen; 1 (open) or -1
** (save) when cancelled, with the outputs unchanged.
*/
#pragma once

#include "qor/linklist.h"
#include "qor/path.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

/* One item chosen in the multiple open panel: a zero-filled block. */
struct _chosenfile {
    int16_t path;                     /* its folder */
    char filename[PATH_FILENAME_MAX]; /* empty for a folder */
    uint32_t type;                    /* "fold" for a folder */
};

extern "C" {

qerr cocoa_utils_openfiledialog(const char *title, int16_t defaultpath, char *filename,
                                int16_t *path, uint32_t *type, const uint32_t *types, qlong count,
                                qlong choosefolder);
/* The list holds _chosenfile blocks and frees them; it is read-only. */
qerr cocoa_utils_openmultiplefiledialog(const char *title, int16_t defaultpath, linklist **list,
                                        void *reserved, const uint32_t *types, qlong count,
                                        qlong mode);
qerr cocoa_utils_savedialog(void *view, char *filename, int16_t *path, uint32_t *type,
                            const uint32_t *types, qlong count, int16_t defaultpath,
                            const char *defaultname);

} // extern "C"

/* The common open panel; mode bits 1 files, 2 folders, 4 several. True
   with the chosen items when confirmed. */
bool cocoa_utils_do_openfiledialog(const char *title, int16_t defaultpath, qlong mode,
                                   const uint32_t *types, qlong count,
                                   juce::Array<juce::File> &chosen);

namespace qor {
/* The item's full name, canonically precomposed (NFC) UTF-8, without a
   closing "/"; with one when `folder` asks for it. */
std::string composed_path(const juce::File &item, bool folder = false);
} // namespace qor
