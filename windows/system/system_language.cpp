/*
** windows/system/system_language.cpp
** The user's preferred language and the display names of language codes,
** handed out as memory blocks of our own allocator.
*/
#include "windows/system/system_services.h"

#include "files/files_entries.h"
#include "platform/system/user_locale.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char *new_text(const char *text) {
    const size_t n = text ? std::strlen(text) : 0;
    auto *block = static_cast<char *>(sysmem_newptrclear(static_cast<qlong>(n + 1)));
    if (block && n)
        std::memcpy(block, text, n);
    return block;
}

} // namespace

extern "C" {

void cocoa_utils_getpreferredlanguage(char **code, char **name) {
    char *found_code = nullptr;
    char *found_name = nullptr;
    translation_getpreferredlanguage(&found_code, &found_name);
    if (code)
        *code = new_text(found_code);
    if (name)
        *name = new_text(found_name);
    std::free(found_code);
    std::free(found_name);
}

void cocoa_utils_getnameforlanguagecode(const char *code, char **name) {
    if (!name)
        return;
    *name = new_text(code ? qor::platform::language_display_name(code).c_str() : "");
}

} // extern "C"
