/*
** windows/dialogs/save_panel.cpp
** The save panel: the proposed name in the chosen folder, a choice of the
** offered document types, and the chosen name turned into a folder id
** and a file name that may not exist yet.
*/
#include "windows/dialogs/file_panels.h"
#include "windows/dialogs/file_panel_commands.h"

#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "qor/translation.h"
#include "qor/utils.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/dialogs/file_panel_types.h"
#include "windows/dialogs/native_dialog_window.h"

namespace {

// Runs the save panel on a starting folder and proposed name, then turns the chosen path into a
// folder id, a file name and a type code. It shares the panel component and composed_path with the
// open panel. The caller's out parameters are written only once both path conversions have
// succeeded; cancelling or failing returns -1 and leaves them alone.
juce::File start_file(int16_t folder, const char *defaultname) {
    const juce::File start = qor::file_panel_start_folder(folder);
    return defaultname && *defaultname ? start.getChildFile(qor::juce_text(defaultname)) : start;
}

// The toolkit's window for the view, when the view is one.
juce::Component *window_of(void *view) {
    auto &desktop = juce::Desktop::getInstance();
    // The view may be a desktop component itself or the native handle of one's peer, so both are
    // compared. A null view ends the loop at once, and the null result centres the panel on the
    // screen.
    for (int i = 0; view && i < desktop.getNumComponents(); i++)
        if (juce::Component *c = desktop.getComponent(i);
            c == view || (c->getPeer() && c->getPeer()->getNativeHandle() == view))
            return c;
    return nullptr;
}

} // namespace

extern "C" {

qerr cocoa_utils_savedialog(void *view, char *filename, int16_t *path, uint32_t *type,
                            const uint32_t *types, qlong count, int16_t defaultpath,
                            const char *defaultname) {
    if (!qor::dialog_toolkitready())
        return qerr(-1);
    return qor::edge(qerr(-1), [&] {
        const juce::StringArray names = qor::save_panel_type_names(types, count, defaultname);
        qor::FilePanelComponent panel(juce::FileBrowserComponent::saveMode |
                                          juce::FileBrowserComponent::canSelectFiles,
                                      start_file(defaultpath, defaultname), {}, names);
        const qor::FilePanelCommands commands;
        const int result = qor::NativeDialogWindow::showModalDialog(
            juce::String::fromUTF8(str_tr("Save")), &panel, window_of(view), juce::Colours::white,
            true, true, true, "save");
        if (result != 1 || panel.chosen().isEmpty())
            return qerr(-1);
        char native[PATH_CHARS_MAX], name[PATH_FILENAME_MAX] = "";
        int16_t folder = 0;
        // The buffer native has no initial value; the || makes sure it is read only after
        // path_nameconform has succeeded.
        if (path_nameconform(qor::composed_path(panel.chosen()[0]).c_str(), native,
                             PATH_STYLE_PROGRAM, PATH_TYPE_ROOT) != QERR_NONE ||
            path_frompotentialpathname(native, &folder, name) != QERR_NONE)
            return qerr(-1);
        if (filename)
            strncpy_zero(filename, name, PATH_FILENAME_MAX);
        if (path)
            *path = folder;
        // The panel works with type names, so the chosen one is mapped back to a code from the
        // caller's list. With no names to choose from, the first listed type is reported, and with
        // no types at all *type keeps its value.
        if (type && !names.isEmpty())
            *type = cocoa_utils_cfbundletype_to_ostype(panel.chosenTypeName(), types, count);
        else if (type && types && count > 0)
            *type = types[0];
        return qerr(QERR_NONE);
    });
}

} // extern "C"
