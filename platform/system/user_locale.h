/*
** platform/system/user_locale.h
** What the user's locale says beyond the language of messages: the first
** day of the week and the display names of languages (ICU).
*/
#pragma once

#include <string>

namespace qor::platform {

/* Reads the user's time locale (LC_ALL, LC_TIME, then LANG) from the
   environment; start-up later removes LANG for its own locale, so this is
   called when the library is loaded. */
void user_locale_capture();
/* The locale that reading found ("de_DE"); empty for none, "C" or "POSIX". */
const std::string &user_time_locale();

/* The first day of the week in a locale: 1 Sunday, 2 Monday, ... 7
   Saturday; a locale that is empty or unknown counts as "en_US". */
int first_weekday(const std::string &locale);

/* The display name of a language code in the current locale; empty when
   none is known for it. */
std::string language_display_name(const std::string &code);

} // namespace qor::platform
