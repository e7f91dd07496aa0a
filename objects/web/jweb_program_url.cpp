/*
** objects/web/jweb_program_url.cpp
** Program URL texts into atoms, and the reference search's page URL.
*/
#include "objects/web/jweb_program_url.h"

#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

std::vector<std::string> jweb_splitparts(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    auto add = [&](size_t begin, size_t end) {
        parts.emplace_back(text.substr(begin, std::min(end - begin, kJwebMaxPartBytes)));
    };
    // The first character belongs to the first part, even a "/".
    size_t begin = 0, from = 1;
    for (;;) {
        size_t slash = text.find('/', from);
        while (slash != std::string_view::npos && text[slash - 1] == '\\')
            slash = text.find('/', slash + 1);
        if (slash == std::string_view::npos) {
            // A final "/" starts no empty part.
            if (text.size() > begin || parts.empty())
                add(begin, text.size());
            return parts;
        }
        add(begin, slash);
        if (parts.size() == kJwebMaxParts)
            return parts;
        begin = from = slash + 1;
    }
}

namespace {

bool number_text(const std::string &s, bool *has_point) {
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    int points = 0, digits = 0;
    for (; i < s.size(); i++) {
        if (s[i] == '.')
            points++;
        else if (s[i] >= '0' && s[i] <= '9')
            digits++;
        else
            return false;
    }
    *has_point = points == 1;
    return digits > 0 && points <= 1;
}

} // namespace

void jweb_makeatom(const std::string &part, atom *out) {
    // Most parts hold no escape: only those go through the toolkit's
    // unescaping.
    const std::string text = part.find('%') == std::string::npos
                                 ? part
                                 : juce::URL::removeEscapeChars(juce::String::fromUTF8(part.c_str())).toStdString();
    bool point = false;
    if (!text.empty() && number_text(text, &point)) {
        if (point)
            atom_setfloat(out, std::strtod(text.c_str(), nullptr));
        else
            atom_setlong(out, qlong(std::strtoll(text.c_str(), nullptr, 10)));
        return;
    }
    atom_setsym(out, gensym(text.c_str()));
}

std::vector<atom> jweb_parts_atoms(std::string_view text) {
    std::vector<atom> atoms;
    for (const std::string &part : jweb_splitparts(text)) {
        atom a;
        jweb_makeatom(part, &a);
        atoms.push_back(a);
    }
    return atoms;
}

namespace {

// A fresh name whose digits are letters, "0" as "a" to "9" as "j".
std::string unique_letters() {
    std::string name = symbol_unique()->name;
    for (char &c : name)
        if (c >= '0' && c <= '9')
            c = char('a' + (c - '0'));
    return name;
}

std::string escaped(const std::string &text) {
    return juce::URL::addEscapeChars(juce::String::fromUTF8(text.c_str()), true).toStdString();
}

} // namespace

std::string jweb_refsearch_url(const std::string &current, const std::string &text, bool *unresolved) {
    *unresolved = false;
    char temp[PATH_CHARS_MAX];
    std::string results;
    if (path_toabsolutesystempath(path_tempfolder(), "", temp) == 0)
        results = std::string(temp);
    if (!results.empty() && results.back() == '/')
        results.pop_back();
    results += "/" + unique_letters() + ".json";
    const size_t slash = text.rfind('/');
    const std::string query = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string url = current.substr(0, current.find("?search_results"));
    const size_t scheme = url.find("file://");
    if (scheme == std::string::npos)
        return {};
    int16_t folder = 0;
    char file[PATH_CHARS_MAX];
    const std::string page = juce::URL::removeEscapeChars(url.substr(scheme + 7)).toStdString();
    if (page.size() >= PATH_CHARS_MAX || path_frompathname(page.c_str(), &folder, file) != 0) {
        *unresolved = true;
        return {};
    }
    char relative[PATH_CHARS_MAX];
    if (path_torelativepath(folder, results.c_str(), relative) != 0) {
        *unresolved = true;
        return {};
    }
    return url + "?search_results=" + escaped(relative) + "&query=" + escaped(query);
}
