/*
** files/paths/path_names.cpp
** The text operations on path names: their style and separator, the last
** name, splitting and joining, and removing "." and ".." components.
** They never fail; results are cut at their buffer sizes.
*/
#include "files/paths/path_internal.h"
#include "qor/utils.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor {

// All three separators count whatever the style of the name, so the functions below that split
// with this test also cut names that mix them.
bool path_isseparator(char c) { return c == '/' || c == ':' || c == '\\'; }

// A style that is neither colon nor backslash gets '/', including the -1 that path_getstyle
// returns for no style.
char path_styleseparator(qlong style) {
    return style == PATH_STYLE_COLON ? ':' : style == PATH_STYLE_BACKSLASH ? '\\' : '/';
}

namespace {

void copy_cut(char *dest, const std::string &text, size_t size) {
    strncpy_zero(dest, text.c_str(), qlong(size));
}

// The index of the last separator that is not the final character, or npos.
size_t last_inner_separator(const std::string &name) {
    // Without this test the unsigned size() - 1 would wrap round for an empty name.
    if (name.size() < 2)
        return std::string::npos;
    // The test decrements i before the body runs, so the scan starts at the last character but
    // one: in "a/b/" it looks at 'b', then returns index 1.
    for (size_t i = name.size() - 1; i-- > 0;)
        if (path_isseparator(name[i]))
            return i;
    return std::string::npos;
}

// Takes off one separator at most: "a//" becomes "a/", and "/" becomes empty.
std::string without_final_separator(std::string name) {
    if (!name.empty() && path_isseparator(name.back()))
        name.pop_back();
    return name;
}

bool needs_normalizing(const std::string &name, char sep) {
    const std::string dots = std::string(1, sep) + ".." + sep;
    const std::string dot = std::string(1, sep) + "." + sep;
    if (name.find(dots) != std::string::npos || name.find(dot) != std::string::npos)
        return true;
    // The searches above need a separator on both sides, so a closing "." or ".." is looked for
    // here.
    const size_t last = name.rfind(sep);
    if (last == std::string::npos || last + 1 == name.size())
        return false;
    const std::string tail = name.substr(last + 1);
    return tail == "." || tail == "..";
}

} // namespace

} // namespace qor

using namespace qor;

extern "C" {

// The character after the first colon decides unless a slash comes earlier: "C:/x" is slash style,
// "C:\x" backslash, "vol:x" colon. A name with neither slash nor colon gives -1, even if it holds
// backslashes.
qlong path_getstyle(const char *name) {
    if (!name)
        return -1;
    const char *slash = std::strchr(name, '/');
    const char *colon = std::strchr(name, ':');
    if (slash && (!colon || slash < colon))
        return PATH_STYLE_SLASH;
    if (!colon)
        return -1;
    if (colon[1] == '/')
        return PATH_STYLE_SLASH;
    return colon[1] == '\\' ? PATH_STYLE_BACKSLASH : PATH_STYLE_COLON;
}

// Reports the first separator met, so "C:\x" gives ':' here although path_getstyle calls it
// backslash style. Null or a name without separators gives 0.
char path_getseparator(const char *name) {
    for (const char *p = name; p && *p; ++p) {
        if (*p == '/' || *p == '\\')
            return *p;
        if (*p == ':')
            return p[1] == '/' ? '/' : ':';
    }
    return 0;
}

// The flag is set for a name starting with ':', '/', "./" or ".\", and also when the first
// separator is not '/': "vol:a" sets it, "a/b" does not.
qlong path_namehasseparators(const char *name, qlong *flag) {
    qlong has = 0, leading = 0;
    if (name) {
        const char *first = name;
        while (*first && !path_isseparator(*first))
            ++first;
        has = *first ? 1 : 0;
        if (name[0] == ':' || name[0] == '/' ||
            (name[0] == '.' && (name[1] == '/' || name[1] == '\\')))
            leading = 1;
        else if (has && *first != '/')
            leading = 1;
    }
    if (flag)
        *flag = leading;
    return has;
}

// Only the opening characters count: "./" or ".\" is kind 2, ':' is kind 1, and "../a" gives 0.
qlong path_nameisrelative(const char *name, qlong *kind) {
    qlong k = 0;
    if (name && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        k = 2;
    else if (name && name[0] == ':')
        k = 1;
    if (kind)
        *kind = k;
    return k ? 1 : 0;
}

void path_finalseparator(char *name, qlong style) {
    if (!name)
        return;
    // The separator and the terminator need length + 2 bytes; a name too long for that stays
    // unchanged.
    const size_t length = std::strlen(name);
    if ((length && path_isseparator(name[length - 1])) || length + 2 > PATH_CHARS_MAX)
        return;
    name[length] = path_styleseparator(style);
    name[length + 1] = 0;
}

void path_lastname(const char *name, char *dest) {
    if (!dest)
        return;
    const std::string text = name ? name : "";
    const size_t sep = last_inner_separator(text);
    const std::string last = sep == std::string::npos ? text : text.substr(sep + 1);
    copy_cut(dest, without_final_separator(last), PATH_FILENAME_MAX);
}

// Unlike path_lastname, a final separator counts and one at index 0 does not: "/a/b/" gives an
// empty name, and "/a" stays "/a".
void path_namefrompathname(const char *name, char *dest) {
    if (!dest)
        return;
    const std::string text = name ? name : "";
    size_t sep = std::string::npos;
    for (size_t i = 1; i < text.size(); ++i)
        if (path_isseparator(text[i]))
            sep = i;
    copy_cut(dest, sep == std::string::npos ? text : text.substr(sep + 1), PATH_FILENAME_MAX);
}

// "/a/b/" splits into "/a" and "b"; a name without an inner separator goes wholly to the folder,
// and the result is 0.
qlong path_splitnames(const char *name, char *folder, char *filename) {
    const std::string text = name ? name : "";
    const size_t sep = last_inner_separator(text);
    std::string head, tail;
    if (sep == std::string::npos) {
        head = without_final_separator(text);
    } else {
        // A name at the root keeps the root as its folder.
        head = sep == 0 ? text.substr(0, 1) : text.substr(0, sep);
        tail = without_final_separator(text.substr(sep + 1));
    }
    // Cut before the copy so that the returned length matches what fits in filename.
    if (tail.size() >= PATH_FILENAME_MAX)
        tail.resize(PATH_FILENAME_MAX - 1);
    if (folder)
        copy_cut(folder, head, PATH_CHARS_MAX);
    if (filename)
        copy_cut(filename, tail, PATH_FILENAME_MAX);
    return qlong(tail.size());
}

void path_concat(char *dest, const char *folder, const char *filename, char separator) {
    if (!dest)
        return;
    // The result is built apart from dest, so dest may be the folder or filename buffer itself.
    std::string text = folder ? folder : "";
    if (text.empty() || !path_isseparator(text.back()))
        text += separator;
    text += filename ? filename : "";
    copy_cut(dest, text, PATH_CHARS_MAX);
}

void path_normalize(char *name, char separator) {
    if (!name || !separator)
        return;
    // Doubled separators alone do not trigger a rewrite: "a//b" returns unchanged.
    const std::string text = name;
    if (!needs_normalizing(text, separator))
        return;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // Empty components are dropped, so a rewrite also collapses doubled separators and loses a
        // final one.
        if (end > start)
            parts.push_back(text.substr(start, std::min(end - start, size_t(PATH_FILENAME_MAX - 1))));
        start = end + 1;
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The first component stays whatever it is, and ".." cannot remove it: "/v/a/../b" keeps v
        // and b and becomes "/v/b".
        if (i == 0) {
            kept.push_back(parts[0]);
        } else if (parts[i] == ".") {
            continue;
        } else if (parts[i] == "..") {
            if (kept.size() < 2)
                break; // nothing above the first component to climb to
            kept.pop_back();
        } else {
            kept.push_back(parts[i]);
        }
    }
    // Splitting lost the leading separator as an empty component, so it is put back here.
    std::string out = text[0] == separator ? std::string(1, separator) : std::string();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out += separator;
        out += kept[i];
    }
    // A lone first component keeps a separator after it: "vol:a:.." becomes "vol:".
    if (kept.size() == 1)
        out += separator;
    copy_cut(name, out, PATH_CHARS_MAX);
}

} // extern "C"
