/*
** browser/index/index_scan.cpp
** A folder's files into rows. A file is known by (_path, _filename) with
** _status ''; its modification date says whether it changed. Snippets
** are read through SQLite's own JSON functions, and sound headers from
** the file's first bytes in memory, so the scanning thread uses nothing
** of the main thread's.
*/
#include "browser/index/index_scan.h"
#include "browser/index/file_kinds.h"
#include "browser/index/index_schema.h"

#include "midiaudio/soundfiles/sndfile_readers.h"

#include "qor/sndfile.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <sqlite3.h>

#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace qor::index {
namespace {

// Compares a folder on disk with the rows stored under its index path and writes only the
// differences. The stored rows are loaded into a map; each file found is taken out of it and then
// skipped, updated or inserted, and what remains in the map is deleted. Reading a file fills one
// plain row, with details added for snippets and sounds, which is then bound to a prepared
// statement. Writes are grouped into transactions, and the caller is told after each commit.
constexpr size_t kTextBytes = 4096;         // `_text` of a snippet
constexpr size_t kSnippetMaxBytes = 8 << 20; // larger ones keep no details
constexpr size_t kSoundHeadBytes = 64 << 10;  // where a sound file's header is looked for

struct Known {
    int64_t id;
    std::string modified;
};

// One file's values before they are bound. In the columns bound with text_or_null, an empty string
// is stored as NULL.
struct FileRow {
    std::string filename, kind, type, typedesc, name, desc, tags, refs, meta, text, created,
        modified;
};

// A UTF-8 text cut to at most n bytes, never inside a character.
std::string cut_utf8(const std::string &text, size_t n) {
    if (text.size() <= n)
        return text;
    // text[n] is the first byte left out; while it is a continuation byte the cut would split a
    // character, so it moves back. With the bytes 61 C3 A9 and n = 2, A9 moves the cut to 1, where
    // C3 begins a character, and "61" is kept.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    return text.substr(0, n);
}

// Owns one prepared statement; copying is ruled out because two owners would finalize it twice.
// Parameters count from 1, columns from 0, as in SQLite itself.
class Statement {
public:
    // Failed SQL leaves the pointer null, which ok reports.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt != nullptr; }
    // A reset alone keeps the bindings, and these point into the caller's strings, so they are
    // cleared as well before the next row.
    void reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    // The value must live until the statement is stepped and reset.
    void text(int at, const std::string &value) {
        sqlite3_bind_text(stmt, at, value.data(), int(value.size()), SQLITE_STATIC);
    }
    void number(int at, int64_t value) { sqlite3_bind_int64(stmt, at, value); }
    void real(int at, double value) { sqlite3_bind_double(stmt, at, value); }
    void text_or_null(int at, const std::string &value) {
        if (value.empty())
            sqlite3_bind_null(stmt, at);
        else
            text(at, value);
    }
    int step() { return sqlite3_step(stmt); }
    // Copies the text, since SQLite's pointer lasts only until the next step or reset. NULL comes
    // back as the empty string.
    std::string column(int at) {
        const unsigned char *t = sqlite3_column_text(stmt, at);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
    int64_t integer(int at) { return sqlite3_column_int64(stmt, at); }

private:
    sqlite3_stmt *stmt = nullptr;
};

// Gives fewer bytes than limit for a shorter file, and none when it can't be opened.
std::string read_head(const std::string &file, size_t limit) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    bytes.resize(limit);
    in.read(bytes.data(), std::streamsize(limit));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// ":a:b:" from "a, b".
std::string refs_of(const std::string &objects) {
    std::string out;
    size_t at = 0;
    // For "a, b" the first part "a" gives ":a:", and the second, " b", is trimmed and adds "b:".
    // Blank parts add nothing, so an empty list gives an empty string. With a colon on both sides,
    // a search for ":a:" meets whole names only.
    while (at <= objects.size()) {
        size_t comma = objects.find(',', at);
        if (comma == std::string::npos)
            comma = objects.size();
        std::string part = objects.substr(at, comma - at);
        const size_t first = part.find_first_not_of(' ');
        const size_t last = part.find_last_not_of(' ');
        if (first != std::string::npos)
            out += (out.empty() ? ":" : "") + part.substr(first, last - first + 1) + ":";
        at = comma + 1;
    }
    return out;
}

// Files that are empty or over the limit are not opened, and the row keeps what read_row gave it.
void read_snippet(sqlite3 *db, const std::string &file, off_t size, FileRow &row) {
    if (size <= 0 || size_t(size) > kSnippetMaxBytes)
        return;
    const std::string bytes = read_head(file, size_t(size));
    row.text = cut_utf8(bytes, kTextBytes);
    // The whole file is bound, not the shortened text, because JSON cut off in the middle is no
    // longer valid. The WHERE clause makes invalid input give no row instead of an error from
    // json_extract.
    Statement info(db, "SELECT json_extract(?1, '$.patcher.snippetinfo.description'),"
                       " json_extract(?1, '$.patcher.snippetinfo.tags'),"
                       " json_extract(?1, '$.patcher.snippetinfo.objects'),"
                       " json_extract(?1, '$.patcher.snippetinfo.type'),"
                       " json_extract(?1, '$.patcher.snippetinfo.name')"
                       " WHERE json_valid(?1)");
    if (!info.ok())
        return;
    info.text(1, bytes);
    if (info.step() != SQLITE_ROW)
        return; // not JSON: the row keeps its name and text alone
    row.desc = info.column(0);
    row.tags = info.column(1);
    row.refs = refs_of(info.column(2));
    const std::string type = info.column(3);
    // A name given inside the snippet takes the place of the one made from the file name.
    if (!info.column(4).empty())
        row.name = info.column(4);
    if (!type.empty()) {
        // SQLite builds the JSON, so quotes and backslashes in the type are escaped.
        Statement meta(db, "SELECT json_object('type', ?1)");
        meta.text(1, type);
        if (meta.step() == SQLITE_ROW)
            row.meta = meta.column(0);
    }
}

// Packs four characters with the first in the highest byte: "WAVE" becomes 0x57415645. Shorter
// types are filled up with spaces.
uint32_t type_code(const std::string &type) {
    uint32_t code = 0;
    for (size_t i = 0; i < 4; i++)
        code = (code << 8) | static_cast<unsigned char>(i < type.size() ? type[i] : ' ');
    return code;
}

// A sound file's length in milliseconds, its type and its channels, from
// a header within its first bytes; a file whose header lies further in,
// or is none, keeps no details.
void read_sound(sqlite3 *db, const std::string &file, FileRow &row) {
    const uint32_t type = type_code(row.type);
    if (!qor::sndfile::has_reader(type))
        return;
    std::string head = read_head(file, kSoundHeadBytes);
    filehandle fh = nullptr;
    if (head.empty() || sysfile_openptrsize(head.data(), qlong(head.size()), 0, &fh) != QERR_NONE)
        return;
    // Zeroed first, so inst and mark are null unless the reader sets them. Both are freed before
    // the error is looked at, as a failed read may have set them already.
    t_sndfileinfo info = {};
    const qerr err = qor::sndfile::readheader(fh, type, &info);
    sysfile_close(fh);
    sysmem_freeptr(info.inst);
    sysmem_freeptr(info.mark);
    // The rate is the divisor below, so 0 can't go on.
    if (err || info.samplerate == 0 || info.channels == 0)
        return;
    Statement meta(db, "SELECT json_object('duration', ?1, 'format', rtrim(?2), 'channels', ?3)");
    if (!meta.ok())
        return;
    // Frames over rate, in milliseconds: 66150 frames at 44100 give 1500. The rtrim in the
    // statement takes off the padding of types such as "Mp3 ".
    meta.real(1, double(info.frames) * 1000.0 / double(info.samplerate));
    meta.text(2, row.type);
    meta.number(3, int64_t(info.channels));
    if (meta.step() == SQLITE_ROW)
        row.meta = meta.column(0);
}

// False for a name without a known kind, and for anything but a regular file, such as a subfolder.
// scan_folder then leaves a stored row of that name in its map, where a full scan deletes it.
bool read_row(sqlite3 *db, const std::string &folder, const std::string &filename, FileRow &row) {
    const FileKind *kind = file_kind(filename);
    if (!kind)
        return false;
    const std::string file = folder + "/" + filename;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The caller uses one row for all files, so without this a file could inherit the tags or text
    // of the one before.
    row = FileRow();
    row.filename = filename;
    row.kind = kind->kind;
    row.type = kind->type ? kind->type : "";
    row.typedesc = kind->typedesc;
    row.name = name_without_suffix(filename);
    row.modified = date_text(st.st_mtime);
    row.created = st.st_ctime == st.st_mtime ? row.modified : date_text(st.st_ctime);
    if (row.kind == "snippetfile")
        read_snippet(db, file, st.st_size, row);
    else if (row.kind == "audiofile")
        read_sound(db, file, row);
    return true;
}

// Both statements number their parameters alike, so bind_row serves either. The update leaves out
// ?13, the date added, which therefore survives a change of the file; its ?16 is the row's id,
// bound separately.
constexpr const char *kInsert =
    "INSERT INTO _things (_filename, _path, _kind, _type, _typedesc, _status, _name, _desc,"
    " _tags, _package, _text, _meta, _refs, _added, _created, _modified)"
    " VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
constexpr const char *kUpdate =
    "UPDATE _things SET _filename = ?1, _path = ?2, _kind = ?3, _type = ?4, _typedesc = ?5,"
    " _name = ?6, _desc = ?7, _tags = ?8, _package = ?9, _text = ?10, _meta = ?11, _refs = ?12,"
    " _created = ?14, _modified = ?15 WHERE _id = ?16";

// Binds pointers, not copies: the row and the other strings must stay unchanged until write has
// stepped and reset the statement.
void bind_row(Statement &s, const FileRow &row, const std::string &index_path,
              const std::string &package, const std::string &now) {
    s.text(1, row.filename);
    s.text(2, index_path);
    s.text(3, row.kind);
    s.text_or_null(4, row.type);
    s.text(5, row.typedesc);
    s.text(6, row.name);
    s.text_or_null(7, row.desc);
    s.text_or_null(8, row.tags);
    s.text_or_null(9, package);
    s.text_or_null(10, row.text);
    s.text_or_null(11, row.meta);
    s.text_or_null(12, row.refs);
    s.text(13, now);
    s.text(14, row.created);
    s.text(15, row.modified);
}

// Stored rows by file name. The path './' belongs to the built-in classes, which have no files; if
// they were listed here, a scan could delete them as gone.
std::map<std::string, Known> known_rows(sqlite3 *db, const std::string &index_path) {
    std::map<std::string, Known> known;
    Statement s(db, "SELECT _filename, _id, _modified FROM _things WHERE _path = ?1 AND"
                    " _status = '' AND _path IS NOT './'");
    if (!s.ok())
        return known;
    s.text(1, index_path);
    while (s.step() == SQLITE_ROW)
        known[s.column(0)] = {s.integer(1), s.column(2)};
    return known;
}

// Leaves out names that begin with a dot, "." and ".." among them, and doesn't go into subfolders.
// An empty folder and one that can't be opened give the same empty list, which is why scan_folder
// checks for the folder itself.
std::vector<std::string> list_files(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir))
        if (e->d_name[0] != '.')
            names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

bool exec(sqlite3 *db, const char *sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

// False when a statement can't be prepared or a write fails. Batches committed before the failure
// stay, and only the open one is rolled back.
bool scan_folder(sqlite3 *db, const FolderJob &job, const std::function<void()> &committed) {
    std::map<std::string, Known> known = known_rows(db, job.index_path);
    Statement insert(db, kInsert), update(db, kUpdate),
        erase(db, "DELETE FROM _things WHERE _id = ?1");
    if (!insert.ok() || !update.ok() || !erase.ok())
        return false;
    const std::string now = date_text(time(nullptr));
    int in_batch = 0;
    bool open = false;
    // The transaction begins with the first real change, so an unchanged folder never takes the
    // write lock. IMMEDIATE takes that lock at once, so waiting for another writer happens here
    // and not in the middle of a batch.
    auto write = [&](Statement &s) {
        if (!open && !exec(db, "BEGIN IMMEDIATE"))
            return false;
        open = true;
        const int rc = s.step();
        s.reset();
        if (rc != SQLITE_DONE)
            return false;
        if (++in_batch >= kBatchRows) {
            if (!exec(db, "COMMIT"))
                return false;
            open = false;
            in_batch = 0;
            if (committed)
                committed();
        }
        return true;
    };
    bool ok = true;
    FileRow row;
    const std::vector<std::string> names =
        job.only.empty() ? list_files(job.folder) : std::vector<std::string>{job.only};
    for (const std::string &name : names) {
        const auto at = known.find(name);
        if (!read_row(db, job.folder, name, row))
            continue;
        if (at != known.end()) {
            // A copy, because erasing the entry ends the life of what the iterator points at.
            const Known was = at->second;
            known.erase(at);
            if (was.modified == row.modified)
                continue; // unchanged: its row and its _added stay
            bind_row(update, row, job.index_path, job.package, now);
            update.number(16, was.id);
            ok = ok && write(update);
        } else {
            bind_row(insert, row, job.index_path, job.package, now);
            ok = ok && write(insert);
        }
        if (!ok)
            break;
    }
    // What is left was not found again (a file read alone leaves the
    // others be).
    if (!job.only.empty())
        known.clear();
    else if (names.empty() && access(job.folder.c_str(), F_OK) != 0)
        known.clear(); // a folder that can't be read keeps its rows for now
    // Deletions go through the same batches as the other writes, so they can share a transaction
    // with the last inserts.
    for (const auto &gone : known) {
        if (!ok)
            break;
        erase.number(1, gone.second.id);
        ok = write(erase);
    }
    // Commits the last, partly filled batch. Nothing is open here when no row changed or when the
    // last write completed a batch; after a failure the rollback also gives the write lock back.
    if (open) {
        if (ok && exec(db, "COMMIT")) {
            if (committed)
                committed();
        } else {
            exec(db, "ROLLBACK");
            ok = false;
        }
    }
    return ok;
}

} // namespace qor::index
