/*
** projects/archive/qorzlib.cpp
** The archive object "qorzlib": the zip archives of packages, project
** snapshots and collectives listed, read, unpacked and written. Every
** unpacking checks the whole entry list first and writes nothing for an
** archive with a name that would land outside its target; links are
** never made and nothing is written through one.
*/
#include "projects/archive/archive_entries.h"
#include "projects/archive/qorzlib.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace qor::archive {
namespace {

// Turns the messages of an archive object into work on zip files, through four plain operations
// that list, extract, read one entry and build. A message first makes its path names native, runs
// an operation, posts any reason for failure and answers with an error code or a list. Reading
// goes through two parsers: read_entries supplies the names, declared sizes and link marks that
// are checked, while JUCE's ZipFile supplies the contents, and both are addressed by the same
// entry index. The object itself holds no state between messages; the class pointer set by
// initclass is shared, and without it no object can be made.
struct t_qorzlib {
    object z_ob;
};

// Carries the error code in the pointer-sized result of a message: callers read it back as a
// number and never follow it.
void *answer(qerr err) { return reinterpret_cast<void *>(intptr_t(err)); }

// The native absolute form of a full path name in any form the path layer
// reads; the item need not exist.
bool native_of(const char *full, std::string &out) {
    if (!full || !*full)
        return false;
    // The path layer splits a path into a folder id and an item name, which are then joined into
    // one absolute path. If either step fails, `out` keeps its old value.
    int16_t folder = 0;
    char name[PATH_FILENAME_MAX] = "", absolute[PATH_CHARS_MAX] = "";
    if (path_frompotentialpathname(full, &folder, name) != QERR_NONE ||
        path_toabsolutesystempath(folder, name, absolute) != QERR_NONE)
        return false;
    out = absolute;
    // build names the archive's top folder after the last path part, and "/a/Kit/" would give an
    // empty one where "/a/Kit" gives "Kit". A lone "/" is kept.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return true;
}

// The whole file in one read: a package archive runs to tens of
// megabytes, and reading it a character at a time cost more than
// unpacking it.
bool load(const std::string &file, std::vector<uint8_t> &bytes) {
    // Opened at its end, so that tellg gives the size before the one read.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, which must not reach resize as a huge unsigned number. An empty
    // file passes here and is turned down later by read_entries.
    if (size < 0 || !in.seekg(0))
        return false;
    bytes.resize(size_t(size));
    return bool(in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(size)));
}

// True when some existing part of the path below `root` is a link. The
// folders found to be real ones are kept: nothing this unpacking writes
// turns one into a link, and the entries of an archive share them.
bool through_link(const fs::path &root, const std::string &relative, std::unordered_set<std::string> &real) {
    // `at` grows by one part a round: for "a/b.txt" it checks root/a, then root/a/b.txt, so a link
    // standing where the file itself should go counts too. The root is not checked here; extract
    // does that once.
    fs::path at = root;
    std::error_code ec;
    for (const fs::path &part : fs::path(relative)) {
        at /= part;
        if (real.count(at.native()))
            continue;
        const fs::file_status s = fs::symlink_status(at, ec);
        if (ec)
            return false; // not there yet: made by us below
        if (fs::is_symlink(s))
            return true;
        if (fs::is_directory(s))
            real.insert(at.native());
    }
    return false;
}

// Copies the entry's bytes, at most its declared size; false when it
// yields more or fewer.
bool copy_entry(juce::InputStream &in, uint64_t declared, std::ostream &out) {
    char buffer[65536];
    uint64_t total = 0;
    for (;;) {
        const int n = in.read(buffer, int(sizeof buffer));
        if (n <= 0)
            break;
        // Keeps an entry that inflates beyond its declared size from filling the disk. With 70000
        // declared and chunks of 65536 and 10000 bytes, the second would reach 75536, so only 4464
        // of it are written and the copy fails.
        if (total + uint64_t(n) > declared) {
            out.write(buffer, std::streamsize(declared - total));
            return false;
        }
        out.write(buffer, n);
        total += uint64_t(n);
    }
    // A short entry ends the loop normally and is caught by the comparison; a stream that has
    // already failed gives false as well.
    return total == declared && bool(out);
}

} // namespace

// `why` is set on every failure, by this function or by read_entries; callers rely on that for
// their message.
qerr list(const std::string &archive, std::vector<Entry> &entries, std::string &why) {
    std::vector<uint8_t> bytes;
    if (!load(archive, bytes)) {
        why = "can't read the archive";
        return QERR_GENERIC;
    }
    return read_entries(bytes, entries, why) ? QERR_NONE : QERR_GENERIC;
}

// All checks on the list and the destination come before the first write. After that each failure
// must leave through `fail`, or what was made so far stays behind.
qerr extract(const std::string &archive, const std::string &destination, std::string &why,
             std::vector<std::string> *links_left_out) {
    std::vector<Entry> entries;
    if (list(archive, entries, why) != QERR_NONE)
        return QERR_GENERIC;
    if (const std::string bad = first_unsafe(entries); !bad.empty()) {
        // c_str() ends the name at a zero byte, which is itself one of the grounds for refusing a
        // name.
        why = "entry '" + std::string(bad.c_str()) + "' would be written outside the folder";
        return QERR_GENERIC;
    }
    juce::ZipFile zip{juce::File(juce::String::fromUTF8(archive.c_str()))};
    // The names were checked in our own reading of the directory, but the bytes come from JUCE's.
    // The two must agree in count here and in each name below, or a name never checked could be
    // written.
    if (zip.getNumEntries() != int(entries.size())) {
        why = "damaged archive";
        return QERR_GENERIC;
    }
    const fs::path root(destination);
    std::error_code ec;
    // symlink_status does not follow links, so a destination that is itself a link to a folder is
    // refused.
    if (!fs::is_directory(fs::symlink_status(root, ec))) {
        why = "no folder to unpack into";
        return QERR_GENERIC;
    }
    std::vector<fs::path> made; // undone in reverse on failure
    std::unordered_set<std::string> real_folders;
    // Going backwards removes files before their folders and inner folders before outer ones, as
    // fs::remove deletes a folder only when it is empty. Errors go to `ec`, so the clean-up goes
    // on past an item it can't remove.
    auto fail = [&](std::string reason) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            fs::remove(*it, ec);
        why = std::move(reason);
        return QERR_GENERIC;
    };
    // Collects missing folders from the inside out and makes them from the outside in: for
    // "a/b/c.txt" in an empty root, it notes a/b, then a, and creates a, then a/b. Only folders
    // created here enter `made`, so those that stood before survive a failure.
    auto make_folders = [&](const fs::path &folder) {
        std::vector<fs::path> missing;
        for (fs::path at = folder; at != root && !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path())
            missing.push_back(at);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!fs::create_directory(*it, ec))
                return false;
            made.push_back(*it);
        }
        return true;
    };
    for (int i = 0; i < zip.getNumEntries(); i++) {
        const Entry &e = entries[size_t(i)];
        const juce::ZipFile::ZipEntry *z = zip.getEntry(i);
        if (!z || z->filename.toStdString() != e.name)
            return fail("damaged archive");
        // Either reader calling the entry a link is enough to leave it out. This comes before any
        // folder is made for it.
        if (e.link || z->isSymbolicLink) {
            if (links_left_out)
                links_left_out->push_back(e.name);
            continue;
        }
        // A harmless name such as "a/b.txt" still lands elsewhere if "a" is already a link in the
        // destination, so the disk is checked as well as the name, before anything is made for the
        // entry.
        if (through_link(root, e.name, real_folders))
            return fail("entry '" + e.name + "' lies behind a link");
        const fs::path target = root / e.name;
        if (e.folder()) {
            // For "a/b/" the parent path is root/a/b, because the trailing slash counts as an
            // empty last part.
            if (!make_folders(target.parent_path() == target ? target : fs::path(target).parent_path()) ||
                !make_folders(root / e.name.substr(0, e.name.size() - 1)))
                return fail("can't make folder '" + e.name + "'");
            continue;
        }
        if (!make_folders(target.parent_path()))
            return fail("can't make folder for '" + e.name + "'");
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        if (!in)
            return fail("can't read entry '" + e.name + "'");
        // Must be asked before the stream opens, since opening creates the file. A file that was
        // already there is overwritten but not listed for removal.
        const bool existed = fs::exists(fs::symlink_status(target, ec));
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("can't write '" + e.name + "'");
        // Listed before the copy, so that a half-written file is removed when the copy fails.
        if (!existed)
            made.push_back(target);
        if (!copy_entry(*in, e.size, out))
            return fail("entry '" + e.name + "' does not hold its declared size");
    }
    return QERR_NONE;
}

qerr data(const std::string &archive, const std::string &name, char **bytes, qlong *size,
          std::string &why) {
    std::vector<Entry> entries;
    if (list(archive, entries, why) != QERR_NONE)
        return QERR_GENERIC;
    juce::ZipFile zip{juce::File(juce::String::fromUTF8(archive.c_str()))};
    for (int i = 0; i < zip.getNumEntries() && i < int(entries.size()); i++) {
        const Entry &e = entries[size_t(i)];
        // The first file entry of that name wins when there are duplicates. Folders and links are
        // passed over, so asking for one ends in "no entry".
        if (e.name != name || e.folder() || e.link)
            continue;
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        std::ostringstream out;
        if (!in || !copy_entry(*in, e.size, out)) {
            why = "entry '" + name + "' does not hold its declared size";
            return QERR_GENERIC;
        }
        const std::string held = out.str();
        // One byte more than the contents, for the closing zero that `size` does not count: 5
        // bytes take a block of 6 and report 5. An empty entry still gets a block. The block
        // passes to the caller.
        char *block = static_cast<char *>(sysmem_newptr(qlong(held.size() + 1)));
        if (!block) {
            why = "out of memory";
            return QERR_OUTOFMEM;
        }
        std::memcpy(block, held.data(), held.size());
        block[held.size()] = 0;
        *bytes = block;
        *size = qlong(held.size());
        return QERR_NONE;
    }
    why = "no entry '" + name + "'";
    return QERR_GENERIC;
}

qerr build(const std::string &folder, const std::string &archive, std::string &why) {
    const fs::path source(folder);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(source, ec))) {
        why = "no folder to archive";
        return QERR_GENERIC;
    }
    // Every stored name starts with this: x/y.txt in /a/Kit becomes "Kit/x/y.txt". The source
    // folder gets no entry of its own.
    const std::string top = source.filename().string();
    juce::ZipFile::Builder builder;
    std::vector<fs::path> files;
    // The iterator does not descend into linked folders by default. increment reports through `ec`
    // instead of throwing, and the test after the loop tells a walk that broke off from one that
    // finished.
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status s = it->symlink_status(ec);
        // Only what unpacks as itself: regular files and folders.
        if (!fs::is_regular_file(s) && !fs::is_directory(s))
            continue;
        const std::string relative = top + "/" + fs::relative(it->path(), source, ec).generic_string();
        // The trailing slash is what marks a folder entry, for Entry::folder() too, and such
        // entries keep empty folders in the archive. The builder takes over the stream made here.
        if (fs::is_directory(s))
            builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 0,
                             juce::String::fromUTF8((relative + "/").c_str()), juce::Time::getCurrentTime());
        else
            builder.addFile(juce::File(juce::String::fromUTF8(it->path().c_str())), 6,
                            juce::String::fromUTF8(relative.c_str()));
    }
    if (ec) {
        why = "can't read the folder";
        return QERR_GENERIC;
    }
    // Written beside its place and moved there whole.
    const std::string partial = archive + ".partial";
    {
        // JUCE opens an existing file for appending, so a leftover partial file has to be rewound
        // and cut to nothing first.
        juce::FileOutputStream out{juce::File(juce::String::fromUTF8(partial.c_str()))};
        if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk() ||
            !builder.writeToStream(out, nullptr)) {
            why = "can't write the archive";
            fs::remove(partial, ec);
            return QERR_GENERIC;
        }
        out.flush();
    }
    // The stream was closed at the end of the block above. Both names lie in one folder, so the
    // rename replaces an older archive in one step, and a failure before it leaves that archive as
    // it was.
    fs::rename(partial, archive, ec);
    if (ec) {
        why = "can't write the archive";
        fs::remove(partial, ec);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

namespace {

void refused(t_qorzlib *x, const char *message, const char *archive, const std::string &why) {
    object_error(x, "%s: %s: %s", message, archive ? archive : "", why.c_str());
}

void *qorzlib_getfilelist(t_qorzlib *x, const char *archive) {
    std::string file, why;
    std::vector<Entry> entries;
    if (!native_of(archive, file) || list(file, entries, why) != QERR_NONE) {
        // An empty `why` means the path could not be resolved, as list gives a reason for each of
        // its failures.
        refused(x, "getfilelist", archive, why.empty() ? "no such archive" : why);
        return nullptr;
    }
    // Every stored entry is listed in archive order, folders and links included.
    std::vector<atom> names(entries.size());
    for (size_t i = 0; i < entries.size(); i++)
        atom_setobj(&names[i], string_new(entries[i].name.c_str()));
    return atomarray_new(qlong(names.size()), names.data());
}

void *qorzlib_getfiledata(t_qorzlib *x, const char *archive, const char *name, char **bytes, qlong *size) {
    std::string file, why;
    // Bad arguments are answered without a posted message and with the outputs untouched. Past
    // this point they are cleared, and data sets them only on success.
    if (!bytes || !size || !name || !native_of(archive, file))
        return answer(QERR_GENERIC);
    *bytes = nullptr;
    *size = 0;
    const qerr err = data(file, name, bytes, size, why);
    if (err != QERR_NONE)
        refused(x, "getfiledata", archive, why);
    return answer(err);
}

qerr unzip_into(t_qorzlib *x, const char *message, const char *archive, const char *destination) {
    std::string file, folder, why;
    if (!native_of(archive, file) || !native_of(destination, folder)) {
        refused(x, message, archive, "no such archive or folder");
        return QERR_GENERIC;
    }
    std::vector<std::string> links;
    const qerr err = extract(file, folder, why, &links);
    // Warned about even when the unpacking failed, since extract may have noted links before it
    // stopped.
    for (const std::string &link : links)
        object_warn(x, "%s: %s: link '%s' left out", message, archive, link.c_str());
    if (err != QERR_NONE)
        refused(x, message, archive, why + ", nothing unpacked");
    return err;
}

void *qorzlib_unzip(t_qorzlib *x, const char *archive, const char *destination) {
    return answer(unzip_into(x, "unzip", archive, destination));
}

void *qorzlib_zipext(t_qorzlib *x, const char *folder, const char *destination, const char *suffix) {
    std::string source, target, why;
    if (!native_of(folder, source) || !native_of(destination, target))
        return answer(QERR_GENERIC);
    // The comparison is exact: with ".zip", "/a/Kit" becomes "/a/Kit.zip", "/a/Kit.zip" stays, and
    // "/a/Kit.ZIP" gets a second suffix.
    if (suffix && *suffix && !juce::String(target).endsWith(suffix))
        target += suffix;
    const qerr err = build(source, target, why);
    if (err != QERR_NONE)
        refused(x, "zipext", folder, why);
    return answer(err);
}

void *qorzlib_qorzip(t_qorzlib *x, const char *folder, const char *archive) {
    std::string source, target, why;
    if (!native_of(folder, source) || !native_of(archive, target))
        return answer(QERR_GENERIC);
    const qerr err = build(source, target, why);
    if (err != QERR_NONE)
        refused(x, "qorzip", folder, why);
    return answer(err);
}

// The project file of an unpacked snapshot: its name into the 2,048-byte
// buffer and its folder, or an empty name.
void *qorzlib_unqorzip(t_qorzlib *x, const char *archive, const char *destination, char *name,
                       int16_t *path) {
    // Cleared before anything can fail, so an empty name tells the caller that no project was
    // found, whatever the error code.
    if (name)
        name[0] = 0;
    if (path)
        *path = 0;
    const qerr err = unzip_into(x, "unqorzip", archive, destination);
    std::string file, folder, why;
    std::vector<Entry> entries;
    // The list is read again because unzip_into keeps it to itself. If only this second reading
    // fails, the answer is still the success of the unpacking, with an empty name.
    if (err != QERR_NONE || !native_of(archive, file) || !native_of(destination, folder) ||
        list(file, entries, why) != QERR_NONE)
        return answer(err);
    for (const Entry &e : entries) {
        const fs::path p(e.name);
        // Links were never unpacked, so one with the right ending can't be the project. The first
        // match in archive order whose folder resolves is taken.
        if (e.folder() || e.link || p.extension() != ".qorproj")
            continue;
        // "Kit/Main.qorproj" unpacked into /a/Out gives the folder "/a/Out/Kit/" and the name
        // "Main.qorproj".
        const std::string where = (fs::path(folder) / p.parent_path()).string() + "/";
        int16_t id = 0;
        if (path_frompathname(where.c_str(), &id, nullptr) != QERR_NONE)
            continue;
        if (name) {
            // strncpy adds no zero when it fills its limit, so the last byte is set by hand and at
            // most 2047 bytes of the name are kept. The caller's buffer must hold the full
            // kNameBuffer, as strncpy pads the rest with zeros.
            std::strncpy(name, p.filename().c_str(), kNameBuffer - 1);
            name[kNameBuffer - 1] = 0;
        }
        if (path)
            *path = id;
        break;
    }
    return answer(err);
}

void qorzlib_free(t_qorzlib *) {}

qorclass *s_class = nullptr;

// Null until initclass has run and made the class.
void *qorzlib_new() { return s_class ? object_alloc(s_class) : nullptr; }

} // namespace

void initclass() {
    static std::once_flag once;
    // Runs once for the process, so a failed class_new is not tried again and `s_class` stays
    // null.
    std::call_once(once, [] {
        qorclass *c = class_new("qorzlib", as_method(qorzlib_new), as_method(qorzlib_free),
                                sizeof(t_qorzlib), nullptr, 0);
        s_class = c;
        if (!c)
            return;
        class_addmethod(c, as_method(qorzlib_getfilelist), "getfilelist", ATOM_CANT, 0);
        class_addmethod(c, as_method(qorzlib_getfiledata), "getfiledata", ATOM_CANT, 0);
        class_addmethod(c, as_method(qorzlib_unzip), "unzip", ATOM_CANT, 0);
        class_addmethod(c, as_method(qorzlib_zipext), "zipext", ATOM_CANT, 0);
        class_addmethod(c, as_method(qorzlib_qorzip), "qorzip", ATOM_CANT, 0);
        class_addmethod(c, as_method(qorzlib_unqorzip), "unqorzip", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    });
}

} // namespace qor::archive
