/*
** browser/search/search_normalize.cpp
** Normalising a term tree. Terms of one key are gathered into a group of
** that key (kind:audio kind:video becomes kind:(video OR audio): leaves
** move from the last to the first), and a negated term's copy inside its
** group is written once, on the group.
*/
#include "browser/search/search_normalize.h"

#include <algorithm>

namespace qor::search {
namespace {

// Rewrites a token tree in place, writes it back as text and collects the searched values by key.
// At each level kind and package terms are regrouped first; then the list is written, going down
// into groups with the same function. For kind:audio reverb kind:video the text is "kind:(video OR
// audio) reverb", and the elements are kind with video and audio, then other with reverb. The tree
// left behind is the one the SQL is later made from.
constexpr size_t kWrittenTermBytes = 1024;

bool keyed(const searchterm_token &t, const std::string &key) {
    return t.has_key && t.key == key;
}

void add_element(Elements &elements, std::string key, const std::string &value) {
    if (key == "tag")
        key = "tags";
    auto at = std::find_if(elements.begin(), elements.end(),
                           [&](const auto &e) { return e.first == key; });
    std::pair<std::string, std::vector<std::string>> entry{key, {}};
    if (at != elements.end()) {
        // The entry is moved out before the erase destroys its place, then put back at the end
        // with the new value.
        entry = std::move(*at);
        elements.erase(at);
    }
    entry.second.push_back(value);
    elements.push_back(std::move(entry));
}

} // namespace

void unibrowser_search_do_optimize(TokenList &list, const std::string &key) {
    searchterm_token *target = nullptr;
    // An existing group of the key takes in the loose terms; a new group is made when there is
    // none and at least two leaves would share it.
    for (auto &t : list)
        if (t->group && keyed(*t, key)) {
            target = t.get();
            break;
        }
    if (!target) {
        size_t leaves = 0, first = list.size();
        for (size_t i = 0; i < list.size(); i++)
            if (!list[i]->group && keyed(*list[i], key) && leaves++ == 0)
                first = i;
        if (leaves < 2)
            return;
        searchterm_token *parent = list[first]->parent;
        // Leaves keep their key inside the new group, and the writer regroups a group's children
        // as well. Without this stop they would be wrapped again at every level, without end.
        if (parent && parent->has_key)
            return;
        auto group = std::make_unique<searchterm_token>();
        group->group = true;
        group->has_key = true;
        group->key = key;
        group->flags = kAnd;
        group->parent = parent;
        // The pointer stays good while the list shifts, because the list moves its owning pointers
        // and not the tokens.
        target = group.get();
        list.insert(list.begin() + long(first), std::move(group));
    }
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = list.size(); i-- > 0;) {
        searchterm_token *t = list[i].get();
        if (t == target || !keyed(*t, key))
            continue;
        if (!t->group) {
            std::unique_ptr<searchterm_token> leaf = std::move(list[i]);
            list.erase(list.begin() + long(i));
            leaf->parent = target;
            // A group of the same key is dissolved into the target when the flags agree. With
            // other flags, such as a negation, it stays a group of its own, since merging would
            // change its meaning.
            target->children.push_back(std::move(leaf));
        } else if (t->flags == target->flags) {
            for (auto &child : t->children) {
                child->parent = target;
                target->children.push_back(std::move(child));
            }
            list.erase(list.begin() + long(i));
        }
    }
}

void unibrowser_search_optimize(TokenList &list, std::string &text, Elements &elements,
                                const std::string *group_key) {
    unibrowser_search_do_optimize(list, "kind");
    unibrowser_search_do_optimize(list, "package");
    for (size_t i = 0; i < list.size(); i++) {
        searchterm_token &t = *list[i];
        const bool negated = t.negated() && !t.inherited;
        if (t.group) {
            if (t.children.empty())
                continue;
            std::string head = negated ? "NOT " : (t.flags & kOr) && !t.inherited ? "OR " : "";
            if (t.has_key)
                head += t.key + ":";
            text += head + "(";
            unibrowser_search_optimize(t.children, text, elements, t.has_key ? &t.key : nullptr);
            // The children leave a space after the last term, which would otherwise stand before
            // the closing parenthesis.
            if (!text.empty() && text.back() == ' ')
                text.pop_back();
            text += ") ";
            continue;
        }
        // Several kinds or packages in one group mean any of them, so the leaf is marked as an
        // alternative.
        if (group_key && (*group_key == "kind" || *group_key == "package") && !t.negated() &&
            t.parent && t.parent->has_key)
            t.flags = kOr;
        std::string term = negated ? "NOT " : (i > 0 && (t.flags & kOr)) ? "OR " : "";
        if (!group_key && t.has_key)
            term += t.key + ":";
        term += t.value;
        // The cut applies to the written text; the elements below receive the full value.
        text += cut_utf8(term, kWrittenTermBytes) + " ";
        const bool parent_negated = t.parent && t.parent->negated();
        // Elements list what is searched for, so excluded values are kept out.
        if (t.negated() || parent_negated)
            continue;
        if (group_key)
            add_element(elements, *group_key, t.value);
        else
            add_element(elements, t.has_key ? t.key : "other", t.value);
    }
}

std::string normalized(TokenList &list, Elements &elements) {
    std::string text;
    unibrowser_search_optimize(list, text, elements);
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace qor::search
