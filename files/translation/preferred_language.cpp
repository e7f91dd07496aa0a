/*
** files/translation/preferred_language.cpp
** The user's preferred language, as LANGUAGE, LC_ALL, LC_MESSAGES and
** LANG named it when the library was loaded (start-up later removes LANG
** for its own locale), else English, and its display name from ICU.
*/
#include "files/files_entries.h"
#include "files/translation/translation.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qor {
namespace {

std::string &captured() {
    static std::string code;
    return code;
}

// "de_DE.UTF-8@euro" -> "de_DE"; the first of a LANGUAGE list.
std::string locale_name(const char *value) {
    std::string text = value ? value : "";
    text = text.substr(0, text.find(':'));
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX")
        return {};
    return text;
}

char *copy(const std::string &text) {
    char *out = static_cast<char *>(std::calloc(text.size() + 1, 1));
    if (out)
        std::memcpy(out, text.data(), text.size());
    return out;
}

} // namespace

void translation_captureenvironment() {
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string found = locale_name(std::getenv(name));
        if (!found.empty()) {
            captured() = found;
            return;
        }
    }
    captured().clear();
}

} // namespace qor

void translation_getpreferredlanguage(char **code, char **name) {
    if (code)
        *code = nullptr;
    if (name)
        *name = nullptr;
    // A session that names no language (or only "C" or "POSIX") speaks
    // the C locale's language, English: the interface's own.
    const std::string found = qor::captured().empty() ? "en" : qor::captured();
    if (code)
        *code = qor::copy(found);
    if (!name)
        return;
    UErrorCode status = U_ZERO_ERROR;
    char display[256] = "";
    UChar wide[128];
    const int32_t n = uloc_getDisplayName(found.c_str(), nullptr, wide, 128, &status);
    if (U_SUCCESS(status) && n > 0) {
        int32_t written = 0;
        u_strToUTF8(display, sizeof display - 1, &written, wide, n < 128 ? n : 128, &status);
        if (U_SUCCESS(status))
            *name = qor::copy(std::string(display, size_t(written)));
    }
}
