// What a web-view box makes of a program URL's text: its parts, each
// unescaped and made an int, a float or a symbol, cut at the limits and
// never past them; and the reference search rewritten into the page URL
// with the results file relative to the page's folder.
#include <gtest/gtest.h>

#include "objects/web/jweb_program_url.h"
#include "platform/webview/program_url_text.h"
#include "support/boot.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/symbol.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(JwebProgramUrl, TextSplitsIntoPartsByTheRules) {
    struct Case {
        const char *text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"", {}},
        {"a/12/3.5", {"a", "12", "3.5"}},
        {"open", {"open"}},
        {"/x", {"/x"}},          // the first character stays in the first part
        {"a/", {"a"}},           // no empty last part
        {"a//b", {"a", "", "b"}},
        {"a\\/b/c", {"a\\/b", "c"}}, // a slash after a backslash does not split
        {"a\\/", {"a\\/"}},
        {"/", {"/"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.parts, jweb_splitparts(c.text)) << c.text;
}

TEST(JwebProgramUrl, PartsAndTheirLengthsStopAtTheLimits) {
    std::string many;
    for (int i = 0; i < 1500; i++)
        many += "p/";
    const std::vector<std::string> parts = jweb_splitparts(many);
    EXPECT_EQ(kJwebMaxParts, parts.size());
    const std::string longpart(5000, 'x');
    const std::vector<std::string> cut = jweb_splitparts(longpart + "/y");
    ASSERT_EQ(2u, cut.size());
    EXPECT_EQ(kJwebMaxPartBytes, cut[0].size());
    EXPECT_EQ("y", cut[1]);
}

TEST(JwebProgramUrl, EachPartBecomesAnAtom) {
    qor::test::boot();
    struct Case {
        std::string part;
        qlong type;
        double number;
        const char *symbol;
    };
    const Case cases[] = {
        {"12", ATOM_LONG, 12, nullptr},
        {"-7", ATOM_LONG, -7, nullptr},
        {"3.5", ATOM_FLOAT, 3.5, nullptr},
        {"-0.25", ATOM_FLOAT, -0.25, nullptr},
        {"1.", ATOM_FLOAT, 1, nullptr},
        {"5", ATOM_LONG, 5, nullptr},
        {"-", ATOM_SYM, 0, "-"},
        {".", ATOM_SYM, 0, "."},
        {"1.2.3", ATOM_SYM, 0, "1.2.3"},
        {"12a", ATOM_SYM, 0, "12a"},
        {"", ATOM_SYM, 0, ""},
        {"hello%20there", ATOM_SYM, 0, "hello there"},
        {"a%2Fb", ATOM_SYM, 0, "a/b"}, // unescaped once it is a part
        {"%31%32", ATOM_LONG, 12, nullptr},
        {"-%35", ATOM_LONG, -5, nullptr},
        {"%2525", ATOM_SYM, 0, "%25"}, // unescaped once only
        {"1e3", ATOM_SYM, 0, "1e3"},   // no exponents
        {"0x10", ATOM_SYM, 0, "0x10"},
        {"+5", ATOM_SYM, 0, "+5"},
        {"--5", ATOM_SYM, 0, "--5"},
        {"5-", ATOM_SYM, 0, "5-"},
        {"-.", ATOM_SYM, 0, "-."},
        {"-0", ATOM_LONG, 0, nullptr},
        {"007", ATOM_LONG, 7, nullptr},
        {".5", ATOM_FLOAT, 0.5, nullptr},
        {"-.5", ATOM_FLOAT, -0.5, nullptr},
        {"123456789012345678", ATOM_LONG, 123456789012345678.0, nullptr},
        {std::string("ab\0cd", 5), ATOM_SYM, 0, "ab"}, // C text ends at a zero byte
        {"a\\/b", ATOM_SYM, 0, "a\\/b"},
    };
    for (const Case &c : cases) {
        atom a;
        jweb_makeatom(c.part, &a);
        ASSERT_EQ(c.type, atom_gettype(&a)) << c.part;
        if (c.symbol)
            EXPECT_STREQ(c.symbol, atom_getsym(&a)->name) << c.part;
        else
            EXPECT_DOUBLE_EQ(c.number, atom_getfloat(&a)) << c.part;
    }
}

// Numbers read exactly as the C library reads them, however long, and
// integers past 64 bits saturate as it does.
TEST(JwebProgramUrl, NumbersReadAsTheCLibraryReadsThem) {
    qor::test::boot();
    for (const char *text : {"0.1", "-0.0", "3.14159265358979323846", "123456789012345.5", "0.000000000000001",
                             "1234567890.0987654321", "99999999999999999999.5", "12345678901234.5",
                             "0.12345678901234", "-987654321.123456"}) {
        atom a;
        jweb_makeatom(text, &a);
        ASSERT_EQ(ATOM_FLOAT, atom_gettype(&a)) << text;
        const double want = std::strtod(text, nullptr);
        EXPECT_EQ(0, std::memcmp(&want, &a.a_w.w_float, sizeof want)) << text << " reads " << atom_getfloat(&a);
    }
    for (const char *text : {"9223372036854775807", "99999999999999999999", "-99999999999999999999", "1234567890123456789"}) {
        atom a;
        jweb_makeatom(text, &a);
        ASSERT_EQ(ATOM_LONG, atom_gettype(&a)) << text;
        EXPECT_EQ(qlong(std::strtoll(text, nullptr, 10)), atom_getlong(&a)) << text;
    }
}

// A whole text made atoms in one walk gives what each of its parts gives
// alone: short and long symbols, at the text's end as well as inside it,
// escapes, numbers and empty parts.
TEST(JwebProgramUrl, AWholeTextGivesWhatItsPartsGiveAlone) {
    qor::test::boot();
    const std::string long_name(40, 'n');
    for (const std::string text : {std::string("a/12/3.5/-0/x%20y//b\\/c/") + long_name + "/z",
                                   std::string("12/") + long_name, std::string("ab"), std::string("q/-")}) {
        const std::vector<atom> whole = jweb_parts_atoms(text);
        const std::vector<std::string> parts = jweb_splitparts(text);
        ASSERT_EQ(parts.size(), whole.size()) << text;
        for (size_t i = 0; i < parts.size(); i++) {
            atom alone;
            jweb_makeatom(parts[i], &alone);
            EXPECT_EQ(atom_gettype(&alone), atom_gettype(&whole[i])) << text << " part " << i;
            EXPECT_EQ(0, std::memcmp(&alone.a_w, &whole[i].a_w, sizeof alone.a_w)) << text << " part " << i;
        }
    }
}

TEST(JwebProgramUrl, TheHelperUnescapesAllButSlashes) {
    using qor::platform::program_url_kind;
    using qor::platform::program_url_unescape;
    std::string_view rest;
    EXPECT_EQ(0, program_url_kind("qor:open", &rest));
    EXPECT_EQ("open", rest);
    EXPECT_EQ(1, program_url_kind("QORMESSAGE:a/1", &rest));
    EXPECT_EQ("a/1", rest);
    EXPECT_EQ(-1, program_url_kind("qorx:a", &rest));
    EXPECT_EQ(-1, program_url_kind("file:///qor:", &rest));
    EXPECT_EQ("a b/c%2Fd%2f%zz%4", program_url_unescape("a%20b/c%2Fd%2f%zz%4"));
    EXPECT_EQ("\xc3\xa9", program_url_unescape("%C3%A9"));
}

TEST(JwebProgramUrl, TheReferenceSearchNamesItsResultsRelativeToThePage) {
    qor::test::boot();
    qor::test::TempFolder folder("qor_jweb_search");
    folder.put("page.html", "<p>x</p>");
    bool unresolved = true;
    const std::string page = "file://" + folder.full("page.html");
    const std::string url = jweb_refsearch_url(page + "?search_results=old&query=x", "db.refwindowsearch/line%20up",
                                               &unresolved);
    EXPECT_FALSE(unresolved);
    ASSERT_EQ(0u, url.find(page + "?search_results=")) << url;
    const size_t query = url.find("&query=");
    ASSERT_NE(std::string::npos, query);
    EXPECT_EQ("line%2520up", url.substr(query + 7)) << "the query escaped once more";
    const std::string results = url.substr(page.size() + 16, query - page.size() - 16);
    EXPECT_NE(std::string::npos, results.find(".json")) << results;
    for (char c : results.substr(results.rfind("%2F") == std::string::npos ? 0 : results.rfind("%2F") + 3))
        EXPECT_FALSE(c >= '0' && c <= '9') << "digits become letters: " << results;

    EXPECT_EQ("", jweb_refsearch_url("http://127.0.0.1/x", "db.refwindowsearch/x", &unresolved));
    EXPECT_FALSE(unresolved);
    EXPECT_EQ("", jweb_refsearch_url("file:///no/such/folder/page.html", "db.refwindowsearch/x", &unresolved));
    EXPECT_TRUE(unresolved);
}

} // namespace
