/*
** patcherview/text/completion_winners.cpp
** "winners.json": read once, checked entry by entry, so that a damaged
** file costs only what is damaged.
*/
#include "patcherview/text/completion_winners.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <memory>
#include <unordered_set>

namespace qor {
namespace {

using NameSet = std::unordered_set<symbol *>;

// A null set and an empty one both answer false but mark different states: null until a dictionary
// is taken or after a reset, empty when one was taken and gave no names. The read flag is kept
// apart from the sets because a load that finds no file must also count as done.
struct Winners {
    bool read = false;
    std::unique_ptr<NameSet> winners, losers;
};

Winners &state() {
    static Winners w;
    return w;
}

// The names of one array into the set; anything else is reported once.
void take_names(dictionary *entry, const char *list, const char *key, const char *file,
                NameSet &into) {
    symbol *s = gensym(list);
    // A missing list is allowed and posts nothing; only a key that is present with wrong contents
    // is reported.
    if (!dictionary_hasentry(entry, s))
        return;
    qlong count = 0;
    atom *atoms = nullptr;
    // The || keeps dictionary_getatoms from running on a value that is no array, so atoms stays
    // null and the loop is skipped.
    bool bad = !dictionary_entryisatomarray(entry, s) ||
               dictionary_getatoms(entry, s, &count, &atoms) != QERR_NONE;
    // One flag gathers the bad elements: ["a", 3, "b", 4] adds a and b and posts a single error
    // after the loop.
    for (qlong i = 0; atoms && i < count; i++) {
        if (atoms[i].a_type == ATOM_SYM && atoms[i].a_w.w_sym)
            into.insert(atoms[i].a_w.w_sym);
        else
            bad = true;
    }
    if (bad)
        error("%s: \"%s\" of \"%s\" is not a list of names; its other entries are used", file,
              list, key);
}

} // namespace

void completion_winners_take(dictionary *d, const char *file) {
    Winners &w = state();
    // Setting read here too keeps a later load from replacing sets that were handed in directly.
    // Both sets are renewed before d is tested, so a null dictionary leaves them empty and names
    // from an earlier take never mix with new ones.
    w.read = true;
    w.winners = std::make_unique<NameSet>();
    w.losers = std::make_unique<NameSet>();
    if (!d)
        return;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        object *entry = nullptr;
        if (!dictionary_entryisdictionary(d, keys[i]) ||
            dictionary_getdictionary(d, keys[i], &entry) != QERR_NONE || !entry)
            continue;
        auto *e = reinterpret_cast<dictionary *>(entry);
        take_names(e, "winners", keys[i]->name, file, *w.winners);
        take_names(e, "losers", keys[i]->name, file, *w.losers);
    }
    dictionary_freekeys(d, count, keys);
}

void completion_winners_load() {
    Winners &w = state();
    if (w.read)
        return;
    // Marked before the search, so a missing or damaged file is not tried again until
    // completion_winners_reset.
    w.read = true;
    int16_t folder = 0;
    static const char *const name = "winners.json";
    if (path_sysnameinpath("interfaces", &folder) != QERR_NONE || !path_exists(folder, name))
        return;
    dictionary *d = nullptr;
    if (dictionary_read(name, folder, &d) != QERR_NONE || !d) {
        error("%s: not a JSON object; completion goes on without preferred names", name);
        if (d)
            object_free(d);
        return;
    }
    // The take copies symbol pointers into its own sets, so d is needed only during the call and
    // is freed here.
    completion_winners_take(d, name);
    object_free(d);
}

bool completion_is_winner(symbol *name) {
    const Winners &w = state();
    return w.winners && w.winners->count(name);
}

bool completion_is_loser(symbol *name) {
    const Winners &w = state();
    return w.losers && w.losers->count(name);
}

void completion_winners_reset() {
    Winners &w = state();
    w.read = false;
    w.winners.reset();
    w.losers.reset();
}

} // namespace qor
