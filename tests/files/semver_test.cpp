#include "qor/semver.h"

#include <gtest/gtest.h>

#include <string>

TEST(Semver, ParsesTheThreeNumbersAndBothParts) {
    semver v;
    ASSERT_EQ(semver_parse("1.22.333-rc.1+build.007", &v), 0);
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 22);
    EXPECT_EQ(v.patch, 333);
    EXPECT_STREQ(v.prerelease, "rc.1");
    EXPECT_STREQ(v.build, "build.007");

    ASSERT_EQ(semver_parse("0.0.0", &v), 0);
    EXPECT_STREQ(v.prerelease, "");
    EXPECT_STREQ(v.build, "");
    ASSERT_EQ(semver_parse("1.0.0+exp.sha.5114f85", &v), 0);
    EXPECT_STREQ(v.build, "exp.sha.5114f85");
    ASSERT_EQ(semver_parse("1.0.0-x-y-z.--", &v), 0);
    EXPECT_STREQ(v.prerelease, "x-y-z.--");
}

TEST(Semver, RejectsWhatIsNotASemanticVersion) {
    const char *bad[] = {
        "",           "1",        "1.2",
        "1.2.3.4",    "v1.2.3",   " 1.2.3",
        "1.2.3 ",     "01.2.3",   "1.02.3",
        "1.2.03",     "1.2.3-",   "1.2.3+",
        "1.2.3-a..b", "1.2.3-01", "1.2.3-a_b",
        "1.2.3+a+b",  "-1.2.3",   "1..3",
        "1.2.3-.a",   "1.2.3-a.", "99999999999999999999.0.0",
    };
    semver v;
    v.major = 77;
    for (const char *text : bad) {
        EXPECT_NE(semver_parse(text, &v), 0) << '"' << text << '"';
        EXPECT_EQ(v.major, 77) << "record changed by " << text;
    }
    EXPECT_EQ(semver_parse(nullptr, &v), QERR_BADARG);
    EXPECT_EQ(semver_parse("1.2.3", nullptr), QERR_BADARG);

    std::string longpart = "1.0.0-" + std::string(SEMVER_PART_MAX, 'a');
    EXPECT_NE(semver_parse(longpart.c_str(), &v), 0);
}

TEST(Semver, OrdersByNumbersThenPreReleaseThenBuild) {
    // Each version is older than the next.
    const char *ascending[] = {
        "1.0.0-alpha",    "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",     "1.0.0-beta.2",  "1.0.0-beta.11",
        "1.0.0-rc.1",     "1.0.0",         "1.0.0+build.9",
        "1.0.0+build.10", "1.0.1",         "1.2.0",
        "1.10.0",         "2.0.0",
    };
    const size_t n = sizeof ascending / sizeof ascending[0];
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            semver a, b;
            ASSERT_EQ(semver_parse(ascending[i], &a), 0) << ascending[i];
            ASSERT_EQ(semver_parse(ascending[j], &b), 0) << ascending[j];
            qlong want = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(semver_compare(&a, &b), want) << ascending[i] << " vs " << ascending[j];
        }
    }
    semver a;
    semver_parse("1.0.0", &a);
    EXPECT_EQ(semver_compare(&a, nullptr), 0);
}
