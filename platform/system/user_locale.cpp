/*
** platform/system/user_locale.cpp
** The week's first day and language names from ICU's locale data, which
** needs no system locale installed.
*/
#include "platform/system/user_locale.h"

#include <unicode/ucal.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdlib>

namespace qor::platform {

namespace {

// Holds one captured locale name for the process and answers calendar and language questions
// through ICU. user_locale_capture sets the name, user_time_locale gives a reference to that same
// string, and first_weekday accepts it, empty or not. No lock guards the string, so a capture must
// not overlap with a read on another thread.
std::string &captured() {
    static std::string name;
    return name;
}

// "de_DE.UTF-8@euro" -> "de_DE".
std::string locale_name(const char *value) {
    std::string text = value ? value : "";
    // The suffix goes before the comparison, so "C.UTF-8" also counts as "C" and gives an empty
    // name.
    text = text.substr(0, text.find_first_of(".@"));
    return text == "C" || text == "POSIX" ? std::string() : text;
}

} // namespace

void user_locale_capture() {
    for (const char *name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char *value = std::getenv(name);
        // An empty variable is passed over, but "C" ends the search: LC_ALL=C with LANG=de_DE
        // leaves the name empty.
        if (value && *value) {
            captured() = locale_name(value);
            return;
        }
    }
    captured().clear();
}

const std::string &user_time_locale() { return captured(); }

int first_weekday(const std::string &locale) {
    const std::string name = locale.empty() ? "en_US" : locale;
    UErrorCode status = U_ZERO_ERROR;
    UCalendar *calendar = ucal_open(nullptr, 0, name.c_str(), UCAL_GREGORIAN, &status);
    if (U_FAILURE(status) || !calendar)
        return 1;
    const int32_t day = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    ucal_close(calendar);
    return day >= 1 && day <= 7 ? day : 1;
}

std::string language_display_name(const std::string &code) {
    UErrorCode status = U_ZERO_ERROR;
    UChar wide[256];
    const int32_t n = uloc_getDisplayName(code.c_str(), nullptr, wide, 256, &status);
    // A name of exactly 256 units has no terminator, which is harmless because n is passed on as
    // the length. In UTF-8 it needs at most 768 bytes, so text can hold it.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || n <= 0 || n > 256)
        return {};
    char text[1024];
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(text, sizeof text, &written, wide, n, &status);
    if (U_FAILURE(status) || written <= 0)
        return {};
    const std::string name(text, static_cast<size_t>(written));
    // ICU hands back the code itself when it knows no name for it.
    return name == code ? std::string() : name;
}

} // namespace qor::platform
