/*
** patcherview/text/completion_ranking.cpp
** Ranking completions: one pass splits the names, stable sorts order the
** history groups, and the top name is taken out of whichever group held
** it, so every name appears once.
*/
#include "patcherview/text/completion_ranking.h"

#include "qor/post.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace qor {
namespace {

// Sorts names into groups by two questions, whether they begin with the typed word and whether the
// history knows them, then joins the groups behind one chosen top name. Each name enters exactly
// one group and the top is removed from its own, which keeps the output as long as the input.
bool begins_with(const char *name, const char *word, size_t n) {
    // With n at 0 the comparison is always equal, so an empty or null word makes every name a
    // match.
    return strncasecmp(name, word, n) == 0;
}

using Group = std::vector<RankedName>;

void sort_recent_first(Group &g, const std::function<long(symbol *)> &history) {
    // Names of equal recency keep their input order because the sort is stable.
    std::stable_sort(g.begin(), g.end(), [&](const RankedName &a, const RankedName &b) {
        return history(a.name) > history(b.name);
    });
}

// Takes the first name of g that the test accepts out of g.
bool take_first(Group &g, RankedName &top, const std::function<bool(symbol *)> &accept) {
    auto it = std::find_if(g.begin(), g.end(), [&](const RankedName &r) { return accept(r.name); });
    if (it == g.end())
        return false;
    // Copied before the erase, which invalidates the iterator.
    top = *it;
    g.erase(it);
    return true;
}

} // namespace

std::vector<RankedName> rank_completions(const std::vector<RankedName> &names, const char *word,
                                         const std::function<long(symbol *)> &history,
                                         const std::function<bool(symbol *)> &winner) {
    const size_t n = word ? std::strlen(word) : 0;
    Group exact, p, o, hp, ho;
    for (const RankedName &r : names) {
        // Only the first case-free match goes here. For "metro" with both "metro" and "Metro" in
        // the input, the second falls through to the names beginning with the word. For "met", an
        // unused "metro" goes to p and an unused "comet" to o.
        if (exact.empty() && word && strcasecmp(r.name->name, word) == 0)
            exact.push_back(r);
        else if (begins_with(r.name->name, word ? word : "", n))
            (history && history(r.name) ? hp : p).push_back(r);
        else
            (history && history(r.name) ? ho : o).push_back(r);
    }
    if (history) {
        sort_recent_first(hp, history);
        sort_recent_first(ho, history);
    }
    auto any = [](symbol *) { return true; };
    auto preferred = [&](symbol *s) { return winner && winner(s); };
    RankedName top{nullptr, nullptr};
    // The chain stops at the first group that yields a name. Winners are asked for only among
    // names without history, where one further down beats the group's first; in hp and ho the
    // recency decides. It finds nothing only when the input is empty.
    const bool found = take_first(exact, top, any) || take_first(hp, top, any) ||
                       take_first(p, top, preferred) || take_first(p, top, any) ||
                       take_first(ho, top, any) || take_first(o, top, preferred) ||
                       take_first(o, top, any);
    std::vector<RankedName> out;
    out.reserve(names.size());
    if (found)
        out.push_back(top);
    // exact is not joined: it holds one name at most, and that one has already become the top.
    for (const Group *g : {&hp, &ho, &p, &o})
        out.insert(out.end(), g->begin(), g->end());
    if (out.size() != names.size())
        cpost("we lost %d entries along the way\n", int(names.size() - out.size()));
    return out;
}

} // namespace qor
