/*
** files/loading/file_dialogs.cpp
** The open, save and choose-folder dialogs as the file layer offers them:
** one-shot settings for the next dialog, the folder remembered under a
** dialog key, the application's one "testing_dialogsuppress" flag, and
** the platform's dialogs reached through the loader's hook table. Remembered folders outlast the run in
** the text preference file "qordialogpaths.txt".
*/
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"
#include "runtime/application/application_record.h"

#include "core/classes/class_record.h"
#include "qor/fileformat.h"
#include "qor/filedialog.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');
constexpr uint32_t kFolderKey = FOURCC('f', 'o', 'l', 'd');
constexpr const char *kDialogPathsFile = "qordialogpaths.txt";

// One entry per key: fileutils_savedialogpath updates an existing entry and appends only when find
// comes back empty.
struct DialogFolder {
    uint32_t key;
    int16_t path;
    // Nonzero keeps the folder for this run, but savepref leaves it out of the preference file.
    int16_t dontsave;
};

std::vector<DialogFolder> g_folders;
uint32_t g_key = 0;
int16_t g_save_folder = 0;
uint32_t g_save_type = 0;
qlong g_autoextension = 0;
qlong g_dlgtofilepath = 0;
std::string g_open_prompt, g_open_message, g_save_prompt, g_save_message;

// The result points into g_folders, so it must not be held across a fileutils_savedialogpath call,
// which may append and move the entries.
DialogFolder *find(uint32_t key) {
    auto it = std::find_if(g_folders.begin(), g_folders.end(), [key](const DialogFolder &f) {
        return qor::fileutils_findpathkey(f.key, key);
    });
    return it == g_folders.end() ? nullptr : &*it;
}

// Gives 0 when no key is set or nothing is remembered under it: fileutils_getdialogpath leaves
// path untouched when it fails.
int16_t folder_for_key() {
    int16_t path = 0;
    if (g_key)
        fileutils_getdialogpath(g_key, &path);
    return path;
}

void setdlgtofilepath(object *, qlong on) { g_dlgtofilepath = on; }
qlong getsetdlgtofilepath(object *) { return g_dlgtofilepath; }

// The platform's dialogs get null, not an empty string, for a text that was not set. The pointer
// borrows from s and lasts until that string changes.
const char *text_or_null(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

// The key as the file spells it: its four characters without blanks.
std::string key_text(uint32_t key) {
    std::string text;
    // Takes the highest byte first: 'fold' is read at shifts 24, 16, 8 and 0 as f, o, l, d. A key
    // of 'a', 'b' and two blanks becomes "ab", and fileutils_setdialogpath pads it back to the
    // same key.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((key >> shift) & 0xff);
        if (c != ' ' && c != 0)
            text += c;
    }
    return text;
}

void savepref(binbuf *b, const DialogFolder &f) {
    char name[PATH_CHARS_MAX];
    const std::string key = key_text(f.key);
    // An entry without a printable key or a path name cannot be spelled in the file, so it is
    // passed over and the other entries are still written.
    if (f.dontsave || key.empty() || path_topathname(f.path, "", name) != QERR_NONE)
        return;
    // The line has the shape of the "setdialogpath" message: the message name, then the key and
    // path name as the two symbols fileutils_setdialogpath takes.
    textpreferences_add(b, "sss", gensym("setdialogpath"), gensym(key.c_str()), gensym(name));
}

} // namespace

namespace qor {

bool fileutils_findpathkey(uint32_t entrykey, uint32_t key) { return entrykey == key; }

void fileutils_setdialogpath(object *, symbol *key, symbol *pathname) {
    if (!key || !pathname)
        return;
    int16_t path = 0;
    if (path_frompathname(pathname->name, &path, nullptr) != QERR_NONE)
        return;
    // Starting from blanks pads a short key, and the loop stops at the name's end or after four
    // characters. "ab" keeps two blanks, while "folder" is cut to 'fold', the key getfolder uses.
    char four[5] = "    ";
    for (int i = 0; i < 4 && key->name[i]; i++)
        four[i] = key->name[i];
    fileutils_savedialogpath(FOURCC(four[0], four[1], four[2], four[3]), path, 0);
}

void dialog_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(fileutils_setdialogpath), "setdialogpath", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(setdlgtofilepath), "setdlgtofilepath", ATOM_LONG, 0);
    class_addmethod(c, as_method(getsetdlgtofilepath), "getsetdlgtofilepath", ATOM_CANT, 0);
}

} // namespace qor

extern "C" {

// The key serves one dialog: open_dialog and saveasdialog_extended clear it once they have run. A
// request refused by the suppress flag returns earlier and leaves it set.
void dialog_setkey(uint32_t key) { g_key = key; }

void fileutils_init() {
    // External code finds the key setter through the symbol's binding.
    gensym("dialog_setkey")->thing = reinterpret_cast<object *>(dialog_setkey);
    textpreferences_read(kDialogPathsFile, 0, 0);
}

// Without a preferences folder or a text buffer, nothing is written and nothing is said; a failure
// to write the file is posted as an error.
void fileutils_saveprefs() {
    int16_t folder = 0;
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE)
        return;
    binbuf *b = textpreferences_open();
    if (!b)
        return;
    for (const DialogFolder &f : g_folders)
        savepref(b, f);
    const qerr err = textpreferences_close(b, kDialogPathsFile, folder);
    if (err != QERR_NONE)
        error("error %d writing %s", int(err), kDialogPathsFile);
}

// Both fields are replaced, so a key marked dontsave by a cancelled dialog can be saved again
// after a later successful one.
void fileutils_savedialogpath(uint32_t key, int16_t path, int16_t dontsave) {
    if (DialogFolder *f = find(key)) {
        f->path = path;
        f->dontsave = dontsave;
    } else {
        g_folders.push_back({key, path, dontsave});
    }
}

// On failure *path is not written; callers here set it to 0 beforehand and rely on that.
qerr fileutils_getdialogpath(uint32_t key, int16_t *path) {
    DialogFolder *f = find(key);
    if (!f || !path)
        return QERR_GENERIC;
    *path = f->path;
    return QERR_NONE;
}

// Without force, the path counts only while "setdlgtofilepath" is on. A folder set here wins over
// the one remembered under the dialog key, for one save dialog.
void saveasdialog_pathset(int16_t path, qlong force) {
    if (force || g_dlgtofilepath)
        g_save_folder = path;
}

// This flag outlasts a dialog, as do the prompts and messages below; saveasdialog_extended resets
// only the folder, the type and the key.
void saveas_autoextension(qlong flag) { g_autoextension = flag; }
void saveas_setselectedtype(uint32_t type) { g_save_type = type; }
void saveas_promptset(const char *text) { g_save_prompt = text ? text : ""; }
void saveas_messageset(const char *text) { g_save_message = text ? text : ""; }
void open_promptset(const char *text) { g_open_prompt = text ? text : ""; }
void open_messageset(const char *text) { g_open_message = text ? text : ""; }

qerr open_dialog(char *name, int16_t *path, uint32_t *type, const uint32_t *types, qlong count) {
    if (g_qor_testing_dialogsuppress)
        return 1;
    // Copied before the dialog is shown, so a dialog_setkey call made while it is open cannot
    // change which entry is updated.
    const uint32_t key = g_key;
    const int16_t start = folder_for_key();
    auto show = qor::loading_hooks().jdialog_getfile;
    // A count of 0 or less is passed on as -1. The message goes before the prompt here; the save
    // hook takes them the other way round.
    const qerr result = show ? show(name, path, type, types, count > 0 ? count : -1, start,
                                    text_or_null(g_open_message), text_or_null(g_open_prompt))
                             : 1;
    // The entry is updated after a cancelled dialog too, but with dontsave set, so that folder is
    // not written to the preferences.
    if (key && path)
        fileutils_savedialogpath(key, *path, result ? 1 : 0);
    g_key = 0;
    return result;
}

qerr saveas_dialog(char *name, int16_t *path, qlong *binary) {
    uint32_t single[1] = {kText};
    uint32_t two[2] = {kBinary, kText};
    uint32_t type = 0;
    // *binary chooses the type offered first, replacing one set through saveas_setselectedtype.
    // With binary null, that earlier type stays in force and only text is offered.
    if (binary)
        g_save_type = *binary ? kBinary : kText;
    const qerr result = binary ? saveasdialog_extended(name, path, &type, two, 2)
                               : saveasdialog_extended(name, path, &type, single, 1);
    // The answer for binary is 2, not 1, and text is 0. After a cancelled dialog *binary keeps the
    // caller's value.
    if (result == 0 && binary)
        *binary = type == kBinary ? 2 : 0;
    return result;
}

qerr saveasdialog_extended(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                           qlong count) {
    // saveas_dialog calls back here with a count of 1, so this goes round once only. The type
    // chosen there is not handed to this caller.
    if (count <= 0)
        return saveas_dialog(name, path, nullptr);
    if (g_qor_testing_dialogsuppress)
        return 1;
    const int16_t folder = g_save_folder ? g_save_folder : folder_for_key();
    if (type)
        *type = g_save_type;
    // Cleared before the dialog is shown, so these settings are used up even when the user cancels
    // or no hook is installed.
    g_save_folder = 0;
    g_save_type = 0;
    const uint32_t key = g_key;
    auto show = qor::loading_hooks().jdialog_savefile;
    // name is passed twice: as the buffer for the answer and as the default name, so its contents
    // on entry are the suggestion.
    const qerr result = show ? show(name, path, type, types, count, folder, name,
                                    text_or_null(g_save_prompt), text_or_null(g_save_message),
                                    g_autoextension)
                             : 1;
    // A cancelled dialog records folder 0 with dontsave set, so the next dialog under this key
    // finds no remembered start folder.
    if (key)
        fileutils_savedialogpath(key, result || !path ? 0 : *path, result ? 1 : 0);
    g_key = 0;
    return result;
}

// Works under its own fixed key and leaves g_key alone for the next open or save dialog.
// Cancelling, or a null path, keeps the remembered folder as it was.
qerr getfolder(int16_t *path) {
    if (g_qor_testing_dialogsuppress)
        return 1;
    int16_t start = 0;
    fileutils_getdialogpath(kFolderKey, &start);
    auto show = qor::loading_hooks().jdialog_choosefolder;
    const qerr result = show && path ? show(path, start) : 1;
    if (result == 0)
        fileutils_savedialogpath(kFolderKey, *path, 0);
    return result;
}

void recent_getlist(qlong *count, atom **atoms) {
    // Recent items are never recorded here: the lists stay empty.
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
}

// 1 leaves the item out, 0 keeps it. Folders are kept except "lib"; files are kept when one of the
// endings occurs anywhere in the name, so "a.qorpat.txt" passes too.
qlong examples_filter(qlong type, const char *name) {
    if (!name)
        return 1;
    const std::string n = name;
    if (type == 1) // a folder
        return n == "lib" ? 1 : 0;
    for (const char *keep : {".qorpat", ".qorhelp", ".qdev"})
        if (n.find(keep) != std::string::npos)
            return 0;
    return 1;
}

} // extern "C"
