// Tests of the per-thread cache of short names behind the message-text
// lexer: a name lexed anywhere (mid-text, at the text's end, from a small
// scratch, in the legacy form, on another thread) is the symbol gensym
// gives, whatever the cache held before, and names gensym rewrites follow
// the context as it changes.
#include "core/text/atom_parse.h"
#include "core/text/short_names.h"
#include "qor/atom.h"
#include "qor/symbol.h"
#include "qor/utils.h"
#include "support/context_numbering.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every atom of `text`, lexed with a scratch of `size` bytes first filled
// with `fill`, so that bytes past a token are never zero by chance.
std::vector<atom> lex(const std::string &text, size_t size = ATOMTEXT_TOKEN_SIZE,
                      char fill = 'q', bool legacy = false) {
    std::vector<char> token(size, fill);
    std::vector<atom> atoms;
    size_t pos = 0;
    atom a;
    while (legacy ? qor::lex_atom_legacy(text.data(), text.size(), pos, a, token.data(), size)
                  : qor::lex_atom(text.data(), text.size(), pos, a, 0, token.data(), size))
        atoms.push_back(a);
    return atoms;
}

// Names of every length about the cache's limit that share their heads,
// so that only the length tells them apart.
std::vector<std::string> prefix_names() {
    std::vector<std::string> names;
    const std::string all = "abcdefghijklmnopqrstu";
    for (size_t n = 1; n <= qor::kShortNameMax + 3; ++n)
        names.push_back(all.substr(0, n));
    return names;
}

// Checks that the atoms are the names' symbols, one for one.
void expect_names(const std::vector<atom> &atoms, const std::vector<std::string> &names,
                  const std::string &where) {
    ASSERT_EQ(atoms.size(), names.size()) << where;
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(atoms[i].a_type, ATOM_SYM) << where << ": " << names[i];
        EXPECT_EQ(atoms[i].a_w.w_sym, gensym(names[i].c_str())) << where << ": " << names[i];
    }
}

} // namespace

TEST(ShortNames, EveryPlaceAndScratchGivesGensymsSymbol) {
    // A small scratch cuts longer tokens, which then read as two; each
    // case takes the names its scratch holds whole.
    const struct {
        const char *where;
        size_t size;
        char fill;
        bool legacy;
    } cases[] = {
        {"large scratch", ATOMTEXT_TOKEN_SIZE, 'q', false},
        {"zeroed scratch", ATOMTEXT_TOKEN_SIZE, 0, false},
        {"scratch of 16", 16, 'z', false},
        {"scratch of 8", 8, 'z', false},
        {"legacy", ATOMTEXT_TOKEN_SIZE, 'q', true},
    };
    for (const auto &c : cases) {
        std::vector<std::string> names;
        for (const std::string &n : prefix_names())
            if (n.size() < c.size)
                names.push_back(n);
        const std::vector<std::string> back(names.rbegin(), names.rend());
        std::string forward, backward;
        for (const std::string &n : names)
            forward += n + " ";
        for (const std::string &n : back)
            backward += n + "\t";
        // Twice in both orders: later runs find what earlier ones left.
        for (int round = 0; round < 2; ++round) {
            expect_names(lex(forward, c.size, c.fill, c.legacy), names, c.where);
            expect_names(lex(backward, c.size, c.fill, c.legacy), back, c.where);
            // A name that ends the text has fewer than sixteen bytes after it.
            for (const std::string &n : names) {
                expect_names(lex(n, c.size, c.fill, c.legacy), {n}, c.where);
                expect_names(lex("x " + n, c.size, c.fill, c.legacy), {"x", n}, c.where);
            }
        }
    }
    const std::vector<atom> semi = lex("ab;ab, -ab");
    ASSERT_EQ(semi.size(), 5u);
    EXPECT_EQ(semi[0].a_w.w_sym, gensym("ab"));
    EXPECT_EQ(semi[1].a_type, ATOM_SEMI);
    EXPECT_EQ(semi[2].a_w.w_sym, gensym("ab"));
    EXPECT_EQ(semi[3].a_type, ATOM_COMMA);
    EXPECT_EQ(semi[4].a_w.w_sym, gensym("-ab"));
    // A zero byte ends a name, as it ends gensym's text.
    static const char kZeros[] = "ab\0cd abc\0 ab\0\0 a\0bc";
    const std::string zeros(kZeros, sizeof kZeros - 1);
    expect_names(lex(zeros), {"ab", "abc", "ab", "a"}, "zero bytes");
}

TEST(ShortNames, NamesTheContextRewritesFollowIt) {
    const std::string text = "---x ---x ---";
    const std::vector<atom> plain = lex(text);
    expect_names(plain, {"---x", "---x", "---"}, "numbering off");
    {
        ContextNumbering numbering(7);
        expect_names(lex(text), {"007x", "007x", "007"}, "number 7");
        utils_setcontext(nullptr, 12);
        expect_names(lex(text), {"012x", "012x", "012"}, "number 12");
    }
    expect_names(lex(text), {"---x", "---x", "---"}, "numbering off again");
    EXPECT_EQ(lex(text)[0].a_w.w_sym, plain[0].a_w.w_sym);
}

TEST(ShortNames, ManyNamesAndThreadsAllAgree) {
    // More names than the cache has slots, so that slots are taken over.
    std::vector<std::string> names;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("n" + std::to_string(i * 7919 % 100003));
        text += names.back() + (i % 2 ? " " : "\n");
    }
    for (int round = 0; round < 2; ++round)
        expect_names(lex(text), names, "this thread");
    // Each thread keeps its own cache, made on first use and freed when
    // the thread ends.
    constexpr int kThreads = 4;
    std::vector<std::vector<atom>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                got[t] = lex(text);
        });
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        expect_names(got[t], names, "thread " + std::to_string(t));
}
