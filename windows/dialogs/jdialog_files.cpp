/*
** windows/dialogs/jdialog_files.cpp
** The text question and the open, save and choose-folder dialogs as the
** application offers them: suppression first, then the platform's panel.
*/
#include "windows/dialogs/jdialog.h"

#include "qor/filedialog.h"
#include "qor/path.h"
#include "qor/utils.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panels.h"
#include "windows/dialogs/text_dialog.h"

#include <string>

namespace {

// Stands between the application's dialog calls and the cocoa_utils panels. The single-choice
// calls answer for themselves when dialogs are suppressed or a required output is null, and
// otherwise return what the panel or the path conversion gives. The folder chooser reuses the open
// panel and turns its name and parent into one path id, while the multiple-choice call derives a
// mode from the type list.
constexpr uint32_t kFolder = FOURCC('f', 'o', 'l', 'd');

// Folder types set bit 2 and other types set bit 1, so a list of 'fold' and 'TEXT' gives 3 and
// 'fold' alone gives 2. An absent or empty list gives 5.
qlong multi_mode(const uint32_t *types, qlong count) {
    if (!types || count <= 0)
        return 1 | 4;
    qlong mode = 0;
    for (qlong i = 0; i < count; i++)
        mode |= types[i] == kFolder ? 2 : 1;
    return mode;
}

} // namespace

extern "C" {

qlong jdialog_showtext(const char *prompt, const char *text, qlong flags, char **result) {
    // Suppression answers 0 here, while the single file and folder calls answer -1.
    if (qor::dialog_suppressed())
        return 0;
    return cocoa_utils_textdialog(prompt, text, flags, result);
}

qerr jdialog_getfile(char *name, int16_t *path, uint32_t *type, const uint32_t *types, qlong count,
                     int16_t folder, const char *message, const char *prompt) {
    (void)message;
    if (qor::dialog_suppressed())
        return -1;
    if (!name || !path)
        return 1;
    return cocoa_utils_openfiledialog(prompt, folder, name, path, type, types, count, 0);
}

qerr jdialog_savefile(char *name, int16_t *path, uint32_t *type, const uint32_t *types, qlong count,
                      int16_t folder, const char *proposed) {
    if (qor::dialog_suppressed())
        return -1;
    if (!name || !path)
        return 1;
    // The proposed name may be the name buffer itself: the panel reads it
    // before it writes.
    const std::string proposal = proposed ? proposed : "";
    return cocoa_utils_savedialog(nullptr, name, path, type, types, count, folder,
                                  proposal.c_str());
}

qerr jdialog_choosefolder(int16_t *path, int16_t folder) {
    if (qor::dialog_suppressed())
        return -1;
    if (!path)
        return 1;
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    // The final 1, where jdialog_getfile passes 0, is what sets the folder choice apart. The
    // choice comes back as a name within parent, so both are needed to build the full path.
    if (cocoa_utils_openfiledialog("", folder, name, &parent, nullptr, nullptr, 0, 1) != 0)
        return 1;
    char full[PATH_CHARS_MAX];
    if (path_topathname(parent, name, full) != QERR_NONE)
        return 1;
    // A choice of "/a/b" is converted as "/a/b/". No file name is asked for, so only the path id
    // reaches the caller.
    const std::string folder_name = std::string(full) + "/";
    return path_frompathname(folder_name.c_str(), path, nullptr) == QERR_NONE ? 0 : 1;
}

qerr jdialog_open_dialog_multi(linklist **list, int16_t folder, const uint32_t *types,
                               qlong count) {
    return cocoa_utils_openmultiplefiledialog("", folder, list, nullptr, types, count,
                                              multi_mode(types, count));
}

} // extern "C"
