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
        const char *part;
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
