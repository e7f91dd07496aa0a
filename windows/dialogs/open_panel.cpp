/*
** windows/dialogs/open_panel.cpp
** The open and choose-folder panels: one item or several, files or
** folders, the listed types' patterns as the filter, the chosen names
** turned into folder ids and file names.
*/
#include "windows/dialogs/file_panels.h"
#include "windows/dialogs/file_panel_commands.h"

#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "qor/charset.h"
#include "qor/fileformat.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "qor/utils.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/dialogs/native_dialog_window.h"

namespace {

// Runs the file browser in a modal window and turns what was picked into folder ids, file names
// and type codes. Both C entry points go through cocoa_utils_do_openfiledialog, which fills an
// array of files, and then pass each path they use through composed_path before path_frompathname
// splits it. The single form answers through out parameters, the multiple form through a new list
// of records; cancelling gives 1 in both.
constexpr uint32_t kFolder = FOURCC('f', 'o', 'l', 'd');

// The mode is a set of bits: 1 allows files, 2 folders, 4 more than one item. Mode 5, for example,
// is 4 + 1 and lets the user pick several files.
int browser_flags(qlong mode) {
    int flags = juce::FileBrowserComponent::openMode;
    if (mode & 1)
        flags |= juce::FileBrowserComponent::canSelectFiles;
    if (mode & 2)
        flags |= juce::FileBrowserComponent::canSelectDirectories;
    if (mode & 4)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    return flags;
}

} // namespace

namespace qor {

std::string composed_path(const juce::File &item, bool folder) {
    // Closing slashes are stripped first so that a folder ends with exactly one: "/a/b" and
    // "/a/b/" both become "/a/b/".
    juce::String full = item.getFullPathName().trimCharactersAtEnd("/");
    if (folder)
        full << "/";
    std::string text = full.toStdString();
    char *composed = nullptr;
    qlong size = 0;
    // When the conversion fails, text keeps the path as it was. On success the new block is copied
    // before it is freed here.
    if (qorstring_conform(text.c_str(), qlong(text.size()), &composed, &size) && composed) {
        text = composed;
        sysmem_freeptr(composed);
    }
    return text;
}

} // namespace qor

bool cocoa_utils_do_openfiledialog(const char *title, int16_t defaultpath, qlong mode,
                                   const uint32_t *types, qlong count,
                                   juce::Array<juce::File> &chosen) {
    if (!qor::dialog_toolkitready())
        return false;
    const juce::StringArray filters =
        cocoa_utils_patternfilters(cocoa_utils_typestopatterns(types, count));
    qor::FilePanelComponent panel(browser_flags(mode), qor::file_panel_start_folder(defaultpath),
                                  filters, {});
    // Named so that it lives through the modal run; a temporary would be gone at the end of its
    // own statement.
    const qor::FilePanelCommands commands;
    const int result = qor::NativeDialogWindow::showModalDialog(
        title && *title ? qor::juce_text(title) : juce::String::fromUTF8(str_tr("Open")), &panel, nullptr, juce::Colours::white, true, true, true,
        "open");
    // Result 1 with nothing picked counts as cancelled, and the caller's array is left untouched.
    if (result != 1 || panel.chosen().isEmpty())
        return false;
    chosen = panel.chosen();
    return true;
}

extern "C" {

qerr cocoa_utils_openfiledialog(const char *title, int16_t defaultpath, char *filename,
                                int16_t *path, uint32_t *type, const uint32_t *types, qlong count,
                                qlong choosefolder) {
    return qor::edge(qerr(1), [&] {
        juce::Array<juce::File> chosen;
        if (!cocoa_utils_do_openfiledialog(title, defaultpath, choosefolder ? 2 : 1, types, count,
                                           chosen))
            return qerr(1);
        char name[PATH_FILENAME_MAX] = "";
        int16_t folder = 0;
        if (path_frompathname(qor::composed_path(chosen[0]).c_str(), &folder, name) != QERR_NONE)
            return qerr(1);
        // The out parameters are written only after the last step that can fail, and each may be
        // null. The filename buffer needs room for PATH_FILENAME_MAX bytes.
        if (filename)
            strncpy_zero(filename, name, PATH_FILENAME_MAX);
        if (path)
            *path = folder;
        if (type)
            fileformat_type(name, type);
        return qerr(QERR_NONE);
    });
}

qerr cocoa_utils_openmultiplefiledialog(const char *title, int16_t defaultpath, linklist **list,
                                        void *reserved, const uint32_t *types, qlong count,
                                        qlong mode) {
    (void)reserved;
    if (list)
        *list = nullptr;
    return qor::edge(qerr(1), [&] {
        juce::Array<juce::File> chosen;
        // The list pointer is tested first, so no panel is shown when its result could not be
        // delivered.
        if (!list || !cocoa_utils_do_openfiledialog(title, defaultpath, mode, types, count, chosen))
            return qerr(1);
        linklist *out = linklist_new();
        linklist_flags(out, LINKLIST_RAWMEMORY);
        for (const juce::File &item : chosen) {
            auto *record = static_cast<_chosenfile *>(sysmem_newptrclear(sizeof(_chosenfile)));
            if (!record)
                break;
            // A folder's name closes with "/": its own id and no file name.
            path_frompathname(qor::composed_path(item, item.isDirectory()).c_str(), &record->path,
                              record->filename);
            // The record starts zeroed, so an empty name here means that none was split off, and
            // the item is typed as a folder.
            if (record->filename[0])
                fileformat_type(record->filename, &record->type);
            else
                record->type = kFolder;
            linklist_append(out, record);
        }
        linklist_readonly(out, 1);
        *list = out;
        return qerr(QERR_NONE);
    });
}

} // extern "C"
