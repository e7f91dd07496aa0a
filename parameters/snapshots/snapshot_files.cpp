/*
** parameters/snapshots/snapshot_files.cpp
** The snapshots folder, new file names and the export dialog.
*/
#include "parameters/snapshots/snapshot_files.h"
#include "parameters/snapshots/snapshot_dictionary.h"

#include "files/paths/paths_hooks.h"

#include "qor/filedialog.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>

namespace {

// Decides the folder and the file name for snapshot files. The folder is the first that resolves
// among the project's, the user's "Snapshots" folder and the desktop; a null symbol from one step
// means that the next is tried. For a new file, the snapshot's name loses its separators, gains
// the suffix and is varied by next_candidate until no such file exists in the folder. An export
// instead parses the path it is given or asks through the save dialog.
constexpr size_t kNameMax = 511;

// Cut to at most max bytes without splitting a UTF-8 sequence.
void cut_utf8(std::string &s, size_t max) {
    if (s.size() <= max)
        return;
    // Steps back from the cut while the first dropped byte is a continuation byte. With max 511
    // and a two-byte character at 510 and 511, n becomes 510 and the whole character goes.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xc0) == 0x80)
        n--;
    s.resize(n);
}

symbol *full_name_of(int16_t folder) {
    char full[PATH_CHARS_MAX];
    if (!folder || path_topotentialname(folder, "", full, 0) != 0)
        return nullptr;
    return gensym(full);
}

bool exists(int16_t folder, const char *name) {
    char full[PATH_CHARS_MAX];
    return path_topotentialname(folder, name, full, 1) == 0;
}

symbol *project_folder() {
    auto project_of = qor::paths_hooks().event_getproject;
    auto *project = static_cast<object *>(project_of ? project_of(nullptr) : nullptr);
    if (!project || !object_getmethod(project, gensym("getpathforfilekind")))
        return nullptr;
    // The folder id arrives in the pointer-sized result of object_method, hence the two casts; 0
    // means that the project has no folder for this kind.
    const auto id = int16_t(reinterpret_cast<qlong>(
        object_method(project, gensym("getpathforfilekind"), gensym("qorsnapshot"))));
    return id ? full_name_of(id) : nullptr;
}

// The product folder is made inside the user's documents when missing, so
// that snapshots are not left on the desktop for want of it.
int16_t product_folder() {
    int16_t product = path_userqorfolder();
    if (!product && path_userdocfolder())
        path_createfolder(path_userdocfolder(), path_userqorfoldername(), &product);
    return product;
}

symbol *user_snapshots_folder() {
    const int16_t product = product_folder();
    char full[PATH_CHARS_MAX], file[PATH_FILENAME_MAX] = "";
    int16_t id = 0;
    // Accepted only when the path exists and parses with no file part, that is, as a folder;
    // otherwise creation is tried below.
    if (product && path_topotentialname(product, "Snapshots", full, 1) == 0 &&
        path_frompathname(full, &id, file) == 0 && id && !*file)
        return full_name_of(id);
    const qerr err = path_createfolder(product, "Snapshots", &id);
    if (err != 0 || !id) {
        object_error(nullptr, "could not create '%s' folder in the Qor folder (%i)", "Snapshots",
                     int(err));
        return nullptr;
    }
    return full_name_of(id);
}

// The candidate's next form, as the rounds of a new name go.
std::string next_candidate(std::string stem, int round) {
    // From "Bass", round 0 gives "Bass_YYYYMMDD". Round 1 appends "_" first and gives
    // "Bass_YYYYMMDD_1"; round 2 cuts after the last "_" and gives "Bass_YYYYMMDD_2".
    if (round == 0) {
        datetime now{};
        systime_datetime(&now);
        char date[32];
        std::snprintf(date, sizeof date, "_%d%02d%02d", int(now.year), int(now.month),
                      int(now.day));
        return stem + date;
    }
    if (round == 1)
        stem += "_";
    const size_t under = stem.rfind('_');
    stem.resize(under == std::string::npos ? stem.size() : under + 1);
    return stem + std::to_string(round);
}

} // namespace

namespace qor {

std::string snapshot_ensuresuffix(const char *filename) {
    std::string s = filename ? filename : "";
    // A dot anywhere counts as a suffix: "take.1" is returned as it is, cut only beyond 519 bytes,
    // the 511 plus the 8 of ".qorsnap".
    if (s.find('.') != std::string::npos) {
        cut_utf8(s, kNameMax + std::strlen(kSnapshotSuffix));
        return s;
    }
    cut_utf8(s, kNameMax);
    return s + kSnapshotSuffix;
}

std::string snapshot_safefilename(const char *name) {
    std::string s = name ? name : "";
    // Separators go first, then leading dots: "../a:b" becomes ".._a_b" and then "___a_b".
    for (char &c : s)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    for (char &c : s) {
        if (c != '.')
            break;
        c = '_';
    }
    if (s.empty())
        s = "snapshot";
    cut_utf8(s, kNameMax);
    return s;
}

symbol *snapshot_newname(symbol *folder, symbol *name) {
    if (!folder || !*folder->name)
        folder = snapshot_snapshotfolder();
    const std::string first = std::string(folder->name) + "/" +
                              snapshot_safefilename(name ? name->name : "") + kSnapshotSuffix;
    int16_t path = 0;
    char file[PATH_FILENAME_MAX] = "";
    if (path_frompotentialpathname(first.c_str(), &path, file) != 0 || !*file)
        return snapshot_symbols().empty;
    std::string candidate = file;
    for (int round = 0; exists(path, candidate.c_str()); round++) {
        // The suffix comes off before the name is varied, since next_candidate works on the stem,
        // and is put back afterwards.
        const size_t dot = candidate.rfind('.');
        candidate = next_candidate(candidate.substr(0, dot), round) + kSnapshotSuffix;
    }
    return gensym(candidate.c_str());
}

} // namespace qor

extern "C" {

symbol *snapshot_snapshotfolder(void) {
    if (symbol *s = project_folder())
        return s;
    if (symbol *s = user_snapshots_folder())
        return s;
    if (symbol *s = full_name_of(path_desktopfolder()))
        return s;
    return qor::snapshot_symbols().empty;
}

qerr snapshot_userpathtofilename(symbol *path, symbol *name, char *filename, int16_t *folder) {
    if (!filename || !folder)
        return -1;
    if (path && *path->name)
        return path_frompotentialpathname(path->name, folder, filename);
    std::string suggested = qor::snapshot_safefilename(name ? name->name : "");
    const size_t dot = suggested.rfind('.');
    // Whatever follows the last dot gives way to the suffix, so "take.old" is suggested as
    // "take.qorsnap".
    if (dot != std::string::npos && dot > 0)
        suggested.resize(dot);
    suggested += qor::kSnapshotSuffix;
    strncpy_zero(filename, suggested.c_str(), PATH_FILENAME_MAX);
    uint32_t types[1] = {qor::kSnapshotFileType};
    uint32_t chosen = qor::kSnapshotFileType;
    // These settings apply to the dialog opened next, so they have to come before the call.
    saveas_promptset(str_tr("Save Snapshot..."));
    saveas_autoextension(1);
    saveas_setselectedtype(qor::kSnapshotFileType);
    return saveasdialog_extended(filename, folder, &chosen, types, 1);
}

} // extern "C"
