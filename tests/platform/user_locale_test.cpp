// What the user's locale says beyond messages: the week's first day (1
// Sunday ... 7 Saturday) by region, and which locale the environment
// names for time.
#include <gtest/gtest.h>

#include "platform/system/user_locale.h"
#include "support/scoped_env.h"

namespace {

using namespace qor::platform;

TEST(UserLocale, TheFirstDayOfTheWeekByRegion) {
    const std::pair<const char *, int> cases[] = {
        {"en_US", 1}, {"de_DE", 2}, {"en_GB", 2}, {"fr_FR", 2}, {"ar_EG", 7},
        {"", 1},      {"pt_BR", 1},
    };
    for (const auto &[locale, day] : cases)
        EXPECT_EQ(first_weekday(locale), day) << locale;
}

TEST(UserLocale, TheTimeLocaleComesFromTheEnvironment) {
    ScopedEnv all("LC_ALL", "");
    ScopedEnv time("LC_TIME", "de_DE.UTF-8@euro");
    ScopedEnv lang("LANG", "en_US.UTF-8");
    user_locale_capture();
    EXPECT_EQ(user_time_locale(), "de_DE");
    {
        ScopedEnv c("LC_TIME", "C");
        user_locale_capture();
        EXPECT_EQ(user_time_locale(), "");
    }
    {
        ScopedEnv over("LC_ALL", "fr_FR");
        user_locale_capture();
        EXPECT_EQ(user_time_locale(), "fr_FR");
    }
    user_locale_capture();
}

} // namespace
