/*
** windows/dialogs/file_chooser.cpp
** jdialog_getfile, jdialog_savefile, jdialog_choosefolder: the UI library's
** file chooser, launched asynchronously and waited for in a nested loop
** that dispatches the message queue, so timers, redraws and the chooser
** itself keep running while the caller waits for its answer.
*/
#include "windows/dialogs/file_chooser.h"
#include "platform/juce_text.h"

#include "core/utilities/c_edge.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/utils.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace juce {
// The UI library's own message dispatch on this platform; its header
// keeps it private, but a nested loop needs exactly this step.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

// The tests run in order: getInstanceWithoutCreating must find a message manager before
// getInstance is called, since getInstance would otherwise create one just to answer the question.
// An empty DISPLAY counts as no display.
bool can_show() {
    const char *display = std::getenv("DISPLAY");
    return display && *display && juce::MessageManager::getInstanceWithoutCreating() &&
           juce::MessageManager::getInstance()->isThisTheMessageThread();
}

// Folder id 0, or an id that either path call fails on, gives an empty File, so the chooser gets
// no starting folder from here.
juce::File start_folder(int16_t folder) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (folder && path_topathname(folder, "", full) == QERR_NONE &&
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) == QERR_NONE)
        return juce::File(qor::juce_text(native));
    return {};
}

// The suffixes the format table registers for the listed types.
juce::String patterns(const uint32_t *types, qlong count) {
    // Suffixes shared by several types are listed once. If the table gives ".txt" for one type and
    // ".txt" and ".rtf" for the next, the result is "*.txt;*.rtf".
    juce::StringArray out;
    for (qlong i = 0; types && i < count; i++) {
        symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
        qlong n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (qlong k = 0; k < n; k++)
            out.addIfNotAlreadyThere("*" + qor::juce_text(suffixes[k]->name));
    }
    // A null list, a count of 0 and types without suffixes all end here with nothing collected;
    // "*" then shows every file instead of none.
    return out.isEmpty() ? juce::String("*") : out.joinIntoString(";");
}

// Shows the chooser and waits for it; the chosen item, or none.
juce::File run_chooser(int flags, const char *title, const juce::File &start,
                       const juce::String &filter) {
    // The last argument turns the native dialog off, so the toolkit draws the chooser itself and
    // its events arrive through the queue that the loop below dispatches.
    juce::FileChooser chooser(qor::juce_text(title ? title : ""), start, filter, false);
    bool done = false;
    juce::File chosen;
    // The callback writes to this function's locals by reference, so the function must not return
    // before it has run. A cancelled chooser reports an empty File, which the callers test for.
    chooser.launchAsync(flags, [&](const juce::FileChooser &fc) {
        chosen = fc.getResult();
        done = true;
    });
    // The callback runs inside the dispatch, on this same thread, so a plain bool is enough. When
    // no message is pending, the one-millisecond sleep keeps the wait from using a whole processor
    // core.
    while (!done)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    return chosen;
}

// Splits the chosen file into folder id and name. The name buffer must hold PATH_FILENAME_MAX
// bytes; a null name skips the copy but still gives the folder.
bool to_name_and_folder(const juce::File &file, char *name, int16_t *path) {
    char filename[PATH_FILENAME_MAX];
    if (path_frompathname(file.getFullPathName().toRawUTF8(), path, filename) != QERR_NONE)
        return false;
    if (name)
        strncpy_zero(name, filename, PATH_FILENAME_MAX);
    return true;
}

} // namespace

extern "C" {

qerr jdialog_getfile(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                     qlong count, int16_t folder, const char *message, const char *prompt) {
    (void)message;
    // The name and path outputs are required and type is optional. Without a display this returns
    // before any output is touched.
    if (!name || !path || !can_show())
        return 1;
    return qor::edge(qerr(1), [&] {
        const juce::File file =
            run_chooser(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        prompt ? prompt : "Open", start_folder(folder), patterns(types, count));
        // Cancelling and a path that cannot be turned into a folder id both count as no choice and
        // answer 1.
        if (file == juce::File() || !to_name_and_folder(file, name, path))
            return qerr(1);
        // The type is looked up from the name just filled in, so this has to come after
        // to_name_and_folder.
        if (type)
            fileformat_type(name, type);
        return qerr(QERR_NONE);
    });
}

qerr jdialog_savefile(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                      qlong count, int16_t folder, const char *defaultname, const char *prompt,
                      const char *message, qlong autoextension) {
    (void)message;
    (void)autoextension;
    if (!name || !path || !can_show())
        return 1;
    return qor::edge(qerr(1), [&] {
        juce::File start = start_folder(folder);
        // The default name becomes a child of the starting folder, so one File carries both the
        // folder to open in and the name to propose.
        if (defaultname && *defaultname)
            start = start.getChildFile(qor::juce_text(defaultname));
        const juce::File file =
            run_chooser(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                        prompt ? prompt : "Save", start, patterns(types, count));
        if (file == juce::File() || !to_name_and_folder(file, name, path))
            return qerr(1);
        // The type reported is the first one listed, whatever suffix the user typed; with an empty
        // or null list, *type keeps its old value.
        if (type && count > 0 && types)
            *type = types[0];
        return qerr(QERR_NONE);
    });
}

qerr jdialog_choosefolder(int16_t *path, int16_t folder) {
    if (!path || !can_show())
        return 1;
    return qor::edge(qerr(1), [&] {
        const juce::File chosen =
            run_chooser(juce::FileBrowserComponent::openMode |
                            juce::FileBrowserComponent::canSelectDirectories,
                        "Choose Folder", start_folder(folder), "*");
        if (chosen == juce::File())
            return qerr(1);
        // The toolkit gives a folder's path without a closing separator. The added "/" marks the
        // last part as a folder too, and so no file name is asked for.
        return path_frompathname((chosen.getFullPathName() + "/").toRawUTF8(), path, nullptr) ==
                       QERR_NONE
                   ? qerr(QERR_NONE)
                   : qerr(1);
    });
}

} // extern "C"
