// The order of completions: the exact match always first, then history,
// preferred names and position, each name once.
#include "patcherview/text/completion_ranking.h"

#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ranked(std::vector<std::string> names, const char *word,
                                std::map<std::string, long> history,
                                std::set<std::string> winners, bool with_history = true) {
    std::vector<qor::RankedName> in;
    for (const std::string &n : names)
        in.push_back({gensym(n.c_str()), gensym("object")});
    auto h = [&](symbol *s) {
        auto it = history.find(s->name);
        return it == history.end() ? 0L : it->second;
    };
    auto w = [&](symbol *s) { return winners.count(s->name) != 0; };
    std::vector<std::string> out;
    for (const qor::RankedName &r :
         qor::rank_completions(in, word, with_history ? std::function<long(symbol *)>(h) : nullptr, w))
        out.push_back(r.name->name);
    return out;
}

using V = std::vector<std::string>;

TEST(CompletionRanking, TheTopNameFollowsTheRulesInOrder) {
    const V names = {"metro", "mean", "Met", "line", "metrotap", "counter"};
    struct Case {
        const char *word;
        std::map<std::string, long> history;
        std::set<std::string> winners;
        V want;
    } cases[] = {
        // The exact case-free match wins over history and winners.
        {"met", {{"metro", 9}}, {"metrotap"},
         {"Met", "metro", "metrotap", "mean", "line", "counter"}},
        // History names beginning with the word, most recent first, then
        // other history names, then the rest in order.
        {"me", {{"metro", 1}, {"metrotap", 5}, {"line", 3}}, {},
         {"metrotap", "metro", "line", "mean", "Met", "counter"}},
        // No exact match, no history: the first winner beginning with it.
        {"me", {}, {"metrotap", "counter"}, {"metrotap", "metro", "mean", "Met", "line", "counter"}},
        // Nothing begins with the word: history, then the first winner.
        {"zz", {}, {"line"}, {"line", "metro", "mean", "Met", "metrotap", "counter"}},
        {"zz", {{"counter", 2}}, {"line"}, {"counter", "metro", "mean", "Met", "line", "metrotap"}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ranked(names, k.word, k.history, k.winners), k.want) << k.word;
}

TEST(CompletionRanking, WithoutAHistoryTableNamesKeepTheirOrderAndNoneIsLost) {
    const V names = {"b", "ab", "abc", "x"};
    EXPECT_EQ(ranked(names, "ab", {{"x", 4}}, {}, false), (V{"ab", "abc", "b", "x"}));
    EXPECT_EQ(ranked({}, "ab", {}, {}), V{});
    EXPECT_EQ(ranked({"a", "a"}, "a", {}, {}), (V{"a", "a"})) << "a name twice stays twice";
}

} // namespace
