/*
** files/paths/path_conform.cpp
** Converting path names between their forms: the program's full names
** (Volume:/path), the native root form, names relative to the
** application folder, the home prefix and the virtual volumes, each in
** the slash, colon or backslash style.
**
** A name is read into its kind, its volume and the rest; the rest is
** turned into the requested kind, then written in the style and
** normalised. Volumes other than the boot volume are the mounts under
** /media/$USER, /run/media/$USER and /mnt.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/utils.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qor {
namespace {

// How a name begins decides its kind, and the conversions use the same values as targets. Absolute
// is also what an unrecognised volume name or an empty text gets. Relative, Root and Home are
// written with a prefix, the others with a volume name.
enum class Kind {
    Absolute,
    Relative,
    Root,
    Home,
    Support,
    Desktop,
    Temporary,
    UserProduct,
    PlugAU,
    PlugVST3,
    PlugVST,
    Package
};

// The strings go in front of the rest, except volume_tail, which stands between volume and rest.
// For volume "Vol" and rest "a", the slash style gives "Vol:/a" and the colon style "Vol:a".
struct StyleForm {
    char sep;
    const char *relative, *home, *volume_tail, *root;
};

StyleForm style_form(qlong style) {
    if (style == PATH_STYLE_COLON)
        return {':', ":", "~:", ":", "^:"};
    if (style == PATH_STYLE_BACKSLASH)
        return {'\\', ".\\", "~\\", ":\\", "\\"};
    return {'/', "./", "~/", ":/", "/"};
}

// A name read into its parts; `rest` already carries the style's separator.
struct Work {
    // As read, volume stays empty for Relative, Root and Home; for a virtual volume it holds the
    // name as it was typed.
    Kind kind = Kind::Absolute;
    std::string volume;
    std::string rest;
};

struct Virtual {
    const char *name;
    Kind kind;
};

// In the order they are tried: "Q52_VST" must come after "Q52_VST3" only
// because each name must end where the component ends.
constexpr Virtual kVirtual[] = {
    {"Q52", Kind::Support},         {"Desktop", Kind::Desktop},   {"~", Kind::Home},
    {"Tempfolder", Kind::Temporary}, {"Userqor", Kind::UserProduct}, {"Q52_AU", Kind::PlugAU},
    {"Q52_VST3", Kind::PlugVST3},   {"Q52_VST", Kind::PlugVST},   {"Package", Kind::Package},
};

// The first letter in either case, the rest exactly.
bool virtual_name_is(const std::string &component, const char *name) {
    // "desktop" matches "Desktop" but "DESKTOP" does not. Equal length is required, so "Q52_VST3"
    // is not taken for "Q52_VST".
    if (component.size() != std::strlen(name) || component.empty())
        return false;
    const char a = component[0], b = name[0];
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(a) == lower(b) && component.compare(1, std::string::npos, name + 1) == 0;
}

std::string with_separator(const std::string &text, size_t from, char sep) {
    std::string out;
    for (size_t i = from; i < text.size(); ++i)
        out += path_isseparator(text[i]) ? sep : text[i];
    return out;
}

Work read_name(std::string text, char sep) {
    // "../a" becomes "./../a" and so is read as relative with the rest "../a"; without this the
    // ".." would be taken for a volume name.
    if (text.size() > 2 && text[0] == '.' && text[1] == '.' && path_isseparator(text[2]))
        text = "./" + text;
    // A mounted volume's native name is rewritten as a volume name: "/Volumes/Disk//a" becomes
    // "Disk:/a", which the code below reads as volume "Disk" and rest "a".
    if (text.size() > 8 && text.compare(1, 7, "Volumes") == 0) {
        size_t end = 9;
        while (end < text.size() && !path_isseparator(text[end]))
            ++end;
        const std::string volume = text.substr(9, end - 9);
        while (end < text.size() && path_isseparator(text[end]))
            ++end;
        text = volume + ":/" + text.substr(end);
    }
    Work w;
    size_t used = 0;
    if (text.empty()) {
        w.kind = Kind::Absolute;
    } else if (text[0] == '.' && text.size() > 1 && (text[1] == '/' || text[1] == '\\')) {
        w.kind = Kind::Relative;
        used = 2;
    } else if (text[0] == ':') {
        w.kind = Kind::Relative;
        used = 1;
    } else if (text[0] == '/' || text[0] == '\\' || text[0] == '^') {
        // '^' opens a root name in the colon style, as in "^:a". A second separator is dropped
        // with the first, so "//a" and "/a" read alike.
        w.kind = Kind::Root;
        used = text.size() > 1 && path_isseparator(text[1]) ? 2 : 1;
    } else if (text[0] == '~' && (text.size() == 1 || path_isseparator(text[1]))) {
        w.kind = Kind::Home;
        used = text.size() > 1 ? 2 : 1;
    } else {
        // Up to two separators are skipped after the volume, so "Vol:/a" and "Vol:a" both leave
        // the rest "a". A bare word such as "notes" ends up as a volume with an empty rest, which
        // to_root turns down unless a volume of that name is found.
        size_t end = 0;
        while (end < text.size() && end < PATH_CHARS_MAX - 1 && !path_isseparator(text[end]))
            ++end;
        w.volume = text.substr(0, end);
        used = end;
        if (used < text.size() && path_isseparator(text[used]))
            ++used;
        if (used < text.size() && path_isseparator(text[used]))
            ++used;
        for (const Virtual &v : kVirtual)
            if (virtual_name_is(w.volume, v.name)) {
                w.kind = v.kind;
                break;
            }
    }
    w.rest = with_separator(text, used, sep);
    return w;
}

std::string render(const Work &w, const StyleForm &f) {
    switch (w.kind) {
    case Kind::Relative:
        return f.relative + w.rest;
    case Kind::Root:
        return f.root + w.rest;
    case Kind::Home:
        return f.home + w.rest;
    default:
        return w.volume + f.volume_tail + w.rest;
    }
}

std::string user_name() {
    const char *user = std::getenv("USER");
    return user ? user : "";
}

// The places a volume other than the boot volume is mounted, as native
// folder names with a final '/'.
std::vector<std::string> mount_bases() {
    const std::string user = user_name();
    std::vector<std::string> bases;
    // A '/' in the user name would lead to some deeper folder, so the two per-user places are left
    // out for it, as for an empty name. The order of the list matters: to_root takes the first
    // place that holds the volume.
    if (!user.empty() && user.find('/') == std::string::npos) {
        bases.push_back("/media/" + user + "/");
        bases.push_back("/run/media/" + user + "/");
    }
    bases.push_back("/mnt/");
    return bases;
}

bool is_dir(const std::string &name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A root name (the text after "/", with '/' separators) as an absolute one.
Work root_to_absolute(const std::string &rest_slash, char sep) {
    // Expects '/' separators whatever the style, as the mount places are compared in that form;
    // `sep` is for the result. "mnt/Disk/a" gives volume "Disk" and rest "a", "etc/a" the boot
    // volume and rest "etc/a". A mount place alone, "mnt/", names no volume and also lands on the
    // boot volume.
    const std::string native = "/" + rest_slash;
    for (const std::string &base : mount_bases()) {
        if (native.compare(0, base.size(), base) != 0 || native.size() == base.size())
            continue;
        const size_t end = native.find('/', base.size());
        Work w;
        w.volume = native.substr(base.size(), end == std::string::npos ? std::string::npos : end - base.size());
        w.rest = end == std::string::npos ? "" : with_separator(native, end + 1, sep);
        return w;
    }
    Work w;
    w.volume = path_bootvolume();
    w.rest = with_separator(rest_slash, 0, sep);
    return w;
}

bool folder_absolute(KnownFolder which, char sep, Work &out) {
    std::string native;
    if (!path_knownfolder(which, native) || native.empty() || native[0] != '/')
        return false;
    out = root_to_absolute(native.substr(1), sep);
    return true;
}

// An empty b adds no trailing separator, so a folder itself keeps its plain name; an empty a adds
// no leading one, as a rest begins without a separator.
std::string join(const std::string &a, const std::string &b, char sep) {
    if (b.empty())
        return a;
    if (a.empty() || a.back() == sep)
        return a + b;
    return a + sep + b;
}

// The rest of an absolute name inside a folder's absolute name: the
// volumes agree and the folder's path begins the rest at a component
// boundary; one separator after it is skipped.
bool inside(const Work &folder, const Work &text, bool ignore_case, char sep, std::string &rest) {
    const auto same = [&](const std::string &a, const std::string &b) {
        return a.size() == b.size() &&
               (ignore_case ? ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0 : a == b);
    };
    if (!same(folder.volume, text.volume))
        return false;
    std::string base = folder.rest;
    while (!base.empty() && base.back() == sep)
        base.pop_back();
    if (text.rest.size() < base.size() || !same(base, text.rest.substr(0, base.size())))
        return false;
    if (text.rest.size() == base.size()) {
        rest.clear();
        return true;
    }
    // With the base "a/b", the text "a/bc" begins alike but goes on with 'c', so it lies outside.
    if (!base.empty() && text.rest[base.size()] != sep)
        return false;
    // An empty base is the root of the volume, and then there is no separator to skip. With the
    // base "a/b", "a/b/c" leaves "c".
    rest = text.rest.substr(base.empty() ? 0 : base.size() + 1);
    return true;
}

// Here volume is the virtual name, subfolder lies in the preferences folder, and suffix is put on
// by to_absolute and taken off by to_plug.
struct PlugFolder {
    Kind kind;
    const char *volume, *subfolder, *suffix;
};

// to_plug picks entries by position, so the order has to stay in step with it.
constexpr PlugFolder kPlug[] = {
    {Kind::PlugAU, "Q52_AU", "AudioUnits", ".auinfo"},
    {Kind::PlugVST3, "Q52_VST3", "VST3s", ".vst3info"},
    {Kind::PlugVST, "Q52_VST", "VSTs", ".vstinfo"},
};

const PlugFolder *plug_of(Kind kind) {
    for (const PlugFolder &p : kPlug)
        if (p.kind == kind)
            return &p;
    return nullptr;
}

// The subfolder has to exist, otherwise the conversion fails instead of naming a place that is not
// there. The substr(1) drops the leading '/' that root_to_absolute puts back.
bool plug_subfolder(const PlugFolder &p, char sep, Work &out) {
    std::string prefs;
    if (!path_knownfolder(KnownFolder::Preferences, prefs) || !is_dir(prefs + "/" + p.subfolder))
        return false;
    out = root_to_absolute(prefs.substr(1) + "/" + p.subfolder, sep);
    return true;
}

// At most one suffix is taken off: "Synth.vst3info" becomes "Synth". A rest that is nothing but a
// suffix is kept, as it must be longer than the suffix.
void strip_suffix(std::string &rest) {
    for (const PlugFolder &p : kPlug) {
        const size_t n = std::strlen(p.suffix);
        if (rest.size() > n && rest.compare(rest.size() - n, n, p.suffix) == 0) {
            rest.resize(rest.size() - n);
            return;
        }
    }
}

// The default answers for UserProduct, the one other kind that to_absolute and to_known pass in.
KnownFolder folder_of_kind(Kind kind) {
    switch (kind) {
    case Kind::Support:
        return KnownFolder::Support;
    case Kind::Desktop:
        return KnownFolder::Desktop;
    case Kind::Home:
        return KnownFolder::Home;
    case Kind::Temporary:
        return KnownFolder::Temporary;
    default:
        return KnownFolder::UserProduct;
    }
}

// For the kinds that stand for a folder, its absolute name goes into base, the rest is joined to
// it, and base replaces w, volume included. w is assigned after the last check, so a failure
// leaves it as it was.
bool to_absolute(Work &w, char sep) {
    Work base;
    switch (w.kind) {
    case Kind::Absolute:
        return true;
    case Kind::Root:
        // The rest carries the style's separator, but root_to_absolute compares with '/' names, so
        // it is turned back first.
        w = root_to_absolute(with_separator(w.rest, 0, '/'), sep);
        return true;
    case Kind::Relative:
        if (!folder_absolute(KnownFolder::App, sep, base))
            return false;
        base.rest = join(base.rest, w.rest, sep);
        w = base;
        return true;
    case Kind::Support:
    case Kind::Desktop:
    case Kind::Home:
    case Kind::Temporary:
    case Kind::UserProduct:
        if (!folder_absolute(folder_of_kind(w.kind), sep, base))
            return false;
        base.rest = join(base.rest, w.rest, sep);
        w = base;
        return true;
    case Kind::PlugAU:
    case Kind::PlugVST3:
    case Kind::PlugVST: {
        const PlugFolder *p = plug_of(w.kind);
        if (!plug_subfolder(*p, sep, base))
            return false;
        // "Q52_VST3:/Synth" becomes "Synth.vst3info" in the VST3s folder. An empty rest means the
        // folder itself and gets no suffix.
        if (!w.rest.empty())
            base.rest = join(base.rest, w.rest + p->suffix, sep);
        w = base;
        return true;
    }
    case Kind::Package: {
        // The first component names the package, in any letter case.
        auto find = paths_hooks().packages_getpackagepath_caseinsensitive;
        // Without a separator `end` is npos: the whole rest is then the package name, and nothing
        // is joined to its folder. Without the hook the id stays 0 and the conversion fails.
        const size_t end = w.rest.find(sep);
        const std::string package = w.rest.substr(0, end);
        const int16_t id = find && !package.empty() ? find(package.c_str()) : 0;
        std::string native;
        if (!id || !path_resolve(id, "", native) || native.empty() || native[0] != '/')
            return false;
        base = root_to_absolute(native.substr(1), sep);
        base.rest = join(base.rest, end == std::string::npos ? "" : w.rest.substr(end + 1), sep);
        w = base;
        return true;
    }
    }
    return false;
}

bool to_root(Work &w, char sep) {
    if (w.kind != Kind::Root && !to_absolute(w, sep))
        return false;
    if (w.kind == Kind::Root)
        return true;
    std::string native;
    if (w.volume == path_bootvolume()) {
        native = "/";
    } else {
        // These would make the joined name the mount place itself or its parent, which could pass
        // is_dir without being a volume.
        if (w.volume.empty() || w.volume == "." || w.volume == "..")
            return false;
        for (const std::string &base : mount_bases())
            if (is_dir(base + w.volume)) {
                native = base + w.volume + "/";
                break;
            }
        if (native.empty())
            return false; // an unknown volume
    }
    Work root;
    root.kind = Kind::Root;
    // Starts past the leading '/', because render writes the root prefix itself: "/mnt/Disk/" and
    // the rest "a" become "mnt/Disk/a".
    root.rest = with_separator(native, 1, sep);
    root.rest = join(root.rest, w.rest, sep);
    w = root;
    return true;
}

// Into a virtual volume: the absolute form must lie inside its folder.
bool to_virtual(Work &w, Kind target, const char *volume, const Work &folder, char sep) {
    // The folder's part is cut off and the volume name takes its place: with the folder at
    // "home/u/Desktop", the rest "home/u/Desktop/a" becomes volume "Desktop" and rest "a".
    std::string rest;
    if (!inside(folder, w, true, sep, rest))
        return false;
    w = Work{target, volume, rest};
    return true;
}

// A name already of the target kind passes, one of a refused kind fails, and one of an absolutised
// kind goes through to_absolute first. What is not Absolute after that fails, so a new kind put in
// neither list is turned down as well.
bool to_known(Work &w, Kind target, const char *volume, std::initializer_list<Kind> refused,
              std::initializer_list<Kind> absolutised, char sep) {
    if (w.kind == target)
        return true;
    for (Kind k : refused)
        if (w.kind == k)
            return false;
    for (Kind k : absolutised)
        if (w.kind == k && !to_absolute(w, sep))
            return false;
    if (w.kind != Kind::Absolute)
        return false;
    Work folder;
    if (!folder_absolute(folder_of_kind(target), sep, folder))
        return false;
    return to_virtual(w, target, volume, folder, sep);
}

bool to_plug(Work &w, char sep, const std::string &original) {
    if (!plug_of(w.kind)) {
        if (w.kind == Kind::Root && !to_absolute(w, sep))
            return false;
        if (w.kind != Kind::Absolute)
            return false;
        // The source text chooses the folder, VSTs when neither mark is found; to_virtual then
        // checks that the name really lies in it.
        const PlugFolder &p = original.find("/AudioUnits") != std::string::npos ? kPlug[0]
                              : original.find("/VST3s") != std::string::npos    ? kPlug[1]
                                                                                : kPlug[2];
        Work folder;
        if (!plug_subfolder(p, sep, folder) || !to_virtual(w, p.kind, p.volume, folder, sep))
            return false;
    }
    strip_suffix(w.rest);
    return true;
}

bool convert(Work &w, qlong type, char sep, const std::string &source) {
    switch (type) {
    case PATH_TYPE_ABSOLUTE:
        return to_absolute(w, sep);
    case PATH_TYPE_RELATIVE: {
        static constexpr Kind refused[] = {Kind::Support, Kind::Desktop, Kind::Home, Kind::Temporary,
                                           Kind::UserProduct, Kind::PlugAU, Kind::PlugVST3,
                                           Kind::PlugVST, Kind::Package};
        for (Kind k : refused)
            if (w.kind == k)
                return false;
        if (w.kind == Kind::Relative)
            return true;
        // A Root name has no volume, and inside compares volumes before anything else.
        if (w.kind == Kind::Root)
            w = root_to_absolute(with_separator(w.rest, 0, '/'), sep);
        Work app;
        std::string rest;
        // Letter case counts here, while to_virtual ignores it.
        if (!folder_absolute(KnownFolder::App, sep, app) || !inside(app, w, false, sep, rest))
            return false;
        w = Work{Kind::Relative, "", rest};
        return true;
    }
    case PATH_TYPE_ROOT:
    case PATH_TYPE_NATIVE:
        return to_root(w, sep);
    case PATH_TYPE_SUPPORT:
        return to_known(w, Kind::Support, "Q52", {Kind::Relative},
                        {Kind::Root, Kind::Desktop, Kind::Home, Kind::Temporary, Kind::UserProduct,
                         Kind::PlugAU, Kind::PlugVST3, Kind::PlugVST, Kind::Package},
                        sep);
    case PATH_TYPE_DESKTOP:
        return to_known(w, Kind::Desktop, "Desktop",
                        {Kind::Relative, Kind::Support, Kind::UserProduct, Kind::PlugAU,
                         Kind::PlugVST3, Kind::PlugVST, Kind::Package, Kind::Home, Kind::Temporary},
                        {Kind::Root}, sep);
    case PATH_TYPE_HOME:
        return to_known(w, Kind::Home, "", {Kind::Relative, Kind::Support, Kind::Desktop,
                        Kind::Temporary, Kind::UserProduct, Kind::PlugAU, Kind::PlugVST3,
                        Kind::PlugVST, Kind::Package}, {Kind::Root}, sep);
    case PATH_TYPE_TEMPORARY:
        return to_known(w, Kind::Temporary, "Tempfolder",
                        {Kind::Relative, Kind::Support, Kind::Desktop, Kind::Home, Kind::UserProduct,
                         Kind::PlugAU, Kind::PlugVST3, Kind::PlugVST, Kind::Package},
                        {Kind::Root}, sep);
    case PATH_TYPE_USERFOLDER:
        return to_known(w, Kind::UserProduct, "Userqor",
                        {Kind::Relative, Kind::Support, Kind::Desktop, Kind::Home, Kind::Temporary,
                         Kind::PlugAU, Kind::PlugVST3, Kind::PlugVST},
                        {Kind::Root, Kind::Package}, sep);
    case PATH_TYPE_PLUGINFO:
        return to_plug(w, sep, source);
    default:
        return true; // the kind of the input, in the style
    }
}

bool conform(const std::string &source, std::string &out, qlong style, qlong type);

// The content index keeps a name in its own form; without an index the
// name stays as it is.
bool index_form(const std::string &source, std::string &out) {
    auto index = paths_hooks().pathname_conform;
    if (!index) {
        out = source;
        return true;
    }
    // The buffer starts out zeroed and its last byte is set to zero again after the call, so
    // reading it as a string ends inside it.
    std::vector<char> dest(PATH_CHARS_MAX, 0);
    index(source.c_str(), dest.data());
    dest.back() = 0;
    out = dest.data();
    return true;
}

bool conform(const std::string &source, std::string &out, qlong style, qlong type) {
    // A name already in this form passes through untouched. Reading it would turn a ':' inside a
    // file name into a separator and make a volume name of "/Volumes/Disk".
    if (type == PATH_TYPE_NATIVE && style == PATH_STYLE_NATIVE && !source.empty() && source[0] == '/') {
        out = source;
        return true;
    }
    if (type == PATH_TYPE_INDEX)
        return index_form(source, out);
    const StyleForm form = style_form(style);
    Work w = read_name(source, form.sep);
    if (!convert(w, type, form.sep, source))
        return false;
    out = render(w, form);
    return true;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// dest has to hold PATH_CHARS_MAX characters. It is written after the conversion has succeeded and
// the length is known to fit, so a refused name leaves it as it was. A source with no end within
// PATH_CHARS_MAX characters is refused too.
qerr path_nameconform(const char *src, char *dest, qlong style, qlong type) {
    if (!src || !dest)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        const size_t length = ::strnlen(src, PATH_CHARS_MAX);
        if (length >= PATH_CHARS_MAX)
            return QERR_GENERIC;
        std::string out;
        if (!conform(std::string(src, length), out, style, type) || out.size() >= PATH_CHARS_MAX)
            return QERR_GENERIC;
        std::memcpy(dest, out.c_str(), out.size() + 1);
        // The same test as the shortcut in conform: a name passed through there has to come out
        // byte for byte, so it is not normalised either.
        if (!(type == PATH_TYPE_NATIVE && style == PATH_STYLE_NATIVE && src[0] == '/'))
            path_normalize(dest, style_form(style).sep);
        return QERR_NONE;
    });
}

} // extern "C"
