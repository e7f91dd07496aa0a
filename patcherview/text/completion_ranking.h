/*
** patcherview/text/completion_ranking.h
** The order in which completions of a typed word are offered: the exact
** case-free match, else the best name by history, preferred names and
** position, then the history names beginning with the word (most recent
** first), the other history names, the other names beginning with the
** word and the rest, each in their order. Names are symbols; the history
** maps a name to its recency (larger is more recent, 0 or absent: never).
*/
#pragma once

#include "qor/types.h"

#include <functional>
#include <vector>

namespace qor {

struct RankedName {
    symbol *name;
    symbol *role;
};

// history and winner may be empty functions: no history, no winners. A
// result shorter than the input writes one line to the system log.
std::vector<RankedName> rank_completions(const std::vector<RankedName> &names, const char *word,
                                         const std::function<long(symbol *)> &history,
                                         const std::function<bool(symbol *)> &winner);

} // namespace qor
