/*
 * Checks how version text becomes a record of three numbers and two text parts, and how such
 * records are ordered. Text goes through semver_parse into a record the caller owns, and the
 * result must be 0 before the fields are read or passed to semver_compare. A refused text leaves
 * the record's major number as it was. The comparison answers exactly -1, 0 or 1, while
 * semver_is_valid judges the text alone and answers 1 or 0.
 */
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

    // The record is reused on purpose: the parts left by the previous text must be emptied when
    // the new text has none.
    ASSERT_EQ(semver_parse("0.0.0", &v), 0);
    EXPECT_STREQ(v.prerelease, "");
    EXPECT_STREQ(v.build, "");
    ASSERT_EQ(semver_parse("1.0.0+exp.sha.5114f85", &v), 0);
    EXPECT_STREQ(v.build, "exp.sha.5114f85");
    // The first hyphen opens the pre-release part; later ones belong to it.
    ASSERT_EQ(semver_parse("1.0.0-x-y-z.--", &v), 0);
    EXPECT_STREQ(v.prerelease, "x-y-z.--");
}

TEST(Semver, ReadsLooseVersionsAsPackagesWriteThem) {
    // Missing numbers become 0, so even empty text parses. Empty pieces between dots are dropped
    // and not counted as 0: "1..3" gives 1, 3, 0, and "a..b." is stored as "a.b".
    struct Case {
        const char *text;
        qlong major, minor, patch;
        const char *prerelease, *build;
    } cases[] = {
        {"1.2.3-beta.2+exp.sha.5114f85", 1, 2, 3, "beta.2", "exp.sha.5114f85"},
        {"1.2", 1, 2, 0, "", ""},
        {"1", 1, 0, 0, "", ""},
        {"", 0, 0, 0, "", ""},
        {"1.2.3.4", 1, 2, 3, "", ""},
        {"1.2.3.4.x", 1, 2, 3, "", ""}, // past the fourth nothing is read
        {"01.02.003", 1, 2, 3, "", ""},
        {"1..3", 1, 3, 0, "", ""},
        {"1.2.3-a..b.", 1, 2, 3, "a.b", ""},
        {"1.2.3+b-1", 1, 2, 3, "", "b-1"}, // a "-" after the "+" is the build's
        {"1.2.3+a+b", 1, 2, 3, "", "a+b"},
        {"2147483647.0.0", 2147483647, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        semver v;
        ASSERT_EQ(semver_parse(c.text, &v), 0) << '"' << c.text << '"';
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_STREQ(v.prerelease, c.prerelease) << c.text;
        EXPECT_STREQ(v.build, c.build) << c.text;
    }
}

TEST(Semver, RejectsWhatIsNotAVersion) {
    // Fifty-one characters is too long for a single piece, wherever it stands: a number, the
    // ignored fourth number, or either text part. The strings are named variables because the
    // table below keeps pointers into them.
    const std::string fifty_one(51, '1');
    const std::string long_number = fifty_one + ".0.0";
    const std::string long_fourth = "1.2.3." + fifty_one;
    const std::string long_part = "1.0.0-" + std::string(51, 'a');
    const std::string long_build = "1.0.0+" + std::string(51, 'a');
    const std::string long_text = std::string(254, '1') + ".0"; // 256 characters
    const char *bad[] = {
        "v1.2.3",
        " 1.2.3",
        "1.2.3 ",
        "1.2.x",
        "1.02b",
        "1.2.3-a_b",
        "1.2.3.x",
        "99999999999999999999.0.0",
        "2147483648.0.0",
        "1.2.3-é",
        long_number.c_str(),
        long_fourth.c_str(),
        long_part.c_str(),
        long_build.c_str(),
        long_text.c_str(),
    };
    semver v;
    // No text below contains 77, so finding it unchanged after each failure shows the number was
    // not written early.
    v.major = 77;
    for (const char *text : bad) {
        EXPECT_NE(semver_parse(text, &v), 0) << '"' << text << '"';
        EXPECT_EQ(v.major, 77) << "record changed by " << text;
    }
    EXPECT_EQ(semver_parse(nullptr, &v), QERR_BADARG);
    EXPECT_EQ(semver_parse("1.2.3", nullptr), QERR_BADARG);

    EXPECT_EQ(semver_is_valid(long_text.c_str()), 0);
    // Skipping one character leaves 253 digits and ".0". The text passes, so this check covers
    // length and characters but not whether a number fits its field.
    EXPECT_EQ(semver_is_valid(long_text.c_str() + 1), 1); // 255 characters
    EXPECT_EQ(semver_is_valid("1.2.3_4"), 0);
    EXPECT_EQ(semver_is_valid(nullptr), 0);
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
    // Every pair is compared in both directions and each version with itself, so an inconsistent
    // order cannot hide. For "beta.2" and "beta.11" the wanted answer is -1, since numeric
    // identifiers compare as numbers; as text "11" would come first. A build part counts too,
    // placing "1.0.0" before "1.0.0+build.9".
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
    // A null operand answers 0, which a caller cannot tell from equal versions.
    EXPECT_EQ(semver_compare(&a, nullptr), 0);
}

// Identifiers compare one by one; a build part only breaks a tie, so it
// never lifts one pre-release over another.
TEST(Semver, PrereleasesKeepTheirOrderWhateverTheBuilds) {
    struct Case {
        const char *a, *b;
        qlong want;
    } cases[] = {
        {"1.0.0-alpha", "1.0.0-bravo", -1},
        {"1.0.0-alpha.beta", "1.0.0-alpha", 1},
        {"1.0.0-alpha+b1", "1.0.0-beta+b1", -1},
        {"1.0.0-alpha+b9", "1.0.0-beta+b1", -1},
        {"1.0.0-rc", "1.0.0-beta", 1},
        {"1.0.0-alpha.1", "1.0.0-alpha.2", -1},
        {"1.0.0-alpha", "1.0.0", -1},
        {"1.0.0-rc.1+b2", "1.0.0-rc.1+b1", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.3.4", "1.2.3", 0},
        {"1.0.0-a.01", "1.0.0-a.1", 0},
        {"1.0.0-2", "1.0.0-10", -1},
    };
    for (const Case &c : cases) {
        semver a, b;
        ASSERT_EQ(semver_parse(c.a, &a), 0) << c.a;
        ASSERT_EQ(semver_parse(c.b, &b), 0) << c.b;
        EXPECT_EQ(semver_compare(&a, &b), c.want) << c.a << " vs " << c.b;
        // Swapping the operands must flip the sign, and equal pairs stay 0. Those are versions
        // differing only in a missing patch, an ignored fourth number, or leading zeros in an
        // identifier.
        EXPECT_EQ(semver_compare(&b, &a), -c.want) << c.b << " vs " << c.a;
    }
}
