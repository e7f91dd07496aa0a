/*
** browser/search/search_sql.cpp
** Writing SQL conditions from a term tree. Each key has a fixed set of
** LIKE alternatives (a column and a prefix before the escaped value); all
** of them carry ESCAPE '\', since every value is escaped. Kinds and
** packages are gathered and written after the last term. A negated
** condition reads NOT IFNULL(condition, 0), so a NULL column counts as
** not matching and the negation keeps its row.
*/
#include "browser/search/search_sql.h"
#include "browser/search/search_collections.h"

#include "browser/index/qordb.h"

#include "qor/path.h"

#include <cstdio>
#include <mutex>

namespace qor::search {
namespace {

using db::BoundValue;

// Turns a token tree into an SQL condition with its bound values, both growing in the same order.
// Each leaf gives a condition for its key; kinds, packages and the last-added test are set aside
// and written after the other terms. A group is parsed into a nested builder, which passes its
// order, limit and factory flag up before its text is placed in parentheses. The outermost call
// finally excludes factory content, unless a term asked for it.
constexpr const char *kKnownKinds =
    "(  'object', 'patcher', 'project', 'helpfile', 'java', 'javascript', 'shader', 'pass',"
    " 'material', 'model', 'textfile', 'json', 'xmlfile', 'yaml', 'audiofile', 'moviefile',"
    " 'imagefile', 'vectorimagefile', 'snippetfile', 'qorforlive', 'collective', 'yezdsp',"
    " 'yezwug', 'yezexpr', 'yezobject_common', 'yezobject_dsp', 'yezobject_plivet')";
constexpr const char *kDocumentationKinds = "('reffile', 'tutorial', 'vignette')";

// Counts UTF-8 characters by skipping continuation bytes, so "é", two bytes long, counts as one.
size_t characters(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            n++;
    return n;
}

// Collects LIKE tests joined by OR, each adding its placeholder and its value together. It refers
// to the caller's value list and escaped text, so it must not outlive them.
struct Alternatives {
    std::string text;
    db::BoundValues &values;
    const std::string &v;

    void add(const char *column, const char *prefix) {
        if (!text.empty())
            text += " OR ";
        // With the text "lo", the prefix "% " binds "% lo%", which finds a later word that begins
        // with "lo".
        text += std::string(column) + " LIKE ? ESCAPE '\\'";
        values.push_back(BoundValue::of(std::string(prefix) + v + "%"));
    }
    void add(const char *column, std::initializer_list<const char *> prefixes) {
        for (const char *p : prefixes)
            add(column, p);
    }
    std::string closed() const { return "(" + text + ")"; }
};

constexpr std::initializer_list<const char *> kWordStarts = {"", "% ", "%.", "%-", "%\\_"};

// The tokens stay owned by the term list, so these pointers hold for the length of one parse.
struct Gathered {
    std::vector<const searchterm_token *> kinds, packages;
    std::string lastadded;
};

// Maps the words a user types to the kinds in the index and leaves others unchanged. "picture"
// becomes "image", which the clause then widens to both image kinds.
std::string mapped_kind(const std::string &m) {
    if (m == "audio" || m == "sound")
        return "audiofile";
    if (m == "video" || m == "movie")
        return "moviefile";
    if (m == "snippet")
        return "snippetfile";
    if (m == "picture")
        return "image";
    return m;
}

// A gathered leaf's own negation: a copy of its group's is written on
// the group.
bool negated_itself(const searchterm_token &leaf) { return leaf.negated() && !leaf.inherited; }

std::string kind_clause(const searchterm_token &leaf, db::BoundValues &values) {
    const std::string m = mapped_kind(leaf.value);
    const bool negated = negated_itself(leaf);
    const std::string n = negated ? "NOT " : "";
    if (m == "code")
        return "(_kind " + n + "IN ('java', 'javascript')) ";
    // The underscore is escaped because LIKE would otherwise take it for any single character.
    if (m == "yezobject")
        return "(_kind " + n + "LIKE 'yezobject\\_%' ESCAPE '\\') ";
    if (m == "opengl")
        return "(_kind " + n + "IN ('shader', 'pass', 'material', 'model')) ";
    if (m == "yez")
        return "(_kind " + n + "IN ('yezdsp', 'yezwug', 'yezexpr')) ";
    if (m == "image")
        return "(_kind " + n + "IN ('imagefile', 'vectorimagefile')) ";
    if (m == "text")
        return "(_kind " + n + "IN ('textfile', 'json', 'xmlfile', 'yaml')) ";
    // "other" means a kind outside both lists. Its negation is therefore inside one or the other,
    // with AND turned into OR.
    if (m == "other")
        return negated ? std::string("(_kind IN ") + kKnownKinds + " OR _kind IN " +
                                    kDocumentationKinds + ") "
                              : std::string("(_kind NOT IN ") + kKnownKinds +
                                    " AND _kind NOT IN " + kDocumentationKinds + ") ";
    // The fixed lists above have no placeholder, so a value is bound in this last case alone;
    // binding it earlier would shift the values that follow.
    values.push_back(BoundValue::of(m));
    return "(_kind IS " + n + "?) ";
}

std::string package_clause(const searchterm_token &leaf, db::BoundValues &values) {
    const bool negated = negated_itself(leaf);
    // The word NULL asks for things without a package, which the index may hold as NULL or as an
    // empty string.
    if (leaf.value == "NULL")
        return negated ? "(_package IS NOT NULL AND _package IS NOT '') "
                              : "(_package IS NULL OR _package IS '') ";
    values.push_back(BoundValue::of(leaf.value));
    return std::string("(_package IS ") + (negated ? "NOT " : "") + "?) ";
}

// The condition of one leaf for its key, or empty.
std::string leaf_condition(QueryBuilder &b, Gathered &g, const searchterm_token &t,
                           const std::string &k, db::BoundValues &values) {
    const std::string v = escape_forlike(t.value);
    Alternatives a{{}, values, v};
    if (k.empty()) {
        a.add("_filename", "");
        a.add("_name", "");
        // Short texts would match far too much anywhere in a name. One letter is looked for at the
        // very start, two letters also at the start of later words, and three or more anywhere,
        // with tags and descriptions included.
        const size_t n = characters(v);
        if (n >= 3) {
            a.add("_filename", "%");
            a.add("_name", "%");
            a.add("_tags", {"", "% "});
            a.add("_desc", kWordStarts);
        } else if (n == 2) {
            a.add("_filename", {"% ", "%.", "%-", "%\\_"});
            a.add("_name", {"% ", "%.", "%-", "%\\_"});
        }
        return a.closed();
    }
    if (k == "kind") {
        // The empty answer tells the caller that nothing was written, so no connective is spent on
        // this term.
        g.kinds.push_back(&t);
        return {};
    }
    if (k == "package") {
        g.packages.push_back(&t);
        b.include_builtin = true;
        return {};
    }
    if (k == "name" || k == "filename") {
        // Two lists are kept so that the file names' five values are bound before the class names'
        // five, as the text has them.
        Alternatives names{{}, values, v};
        names.add("_filename", kWordStarts);
        std::string both = names.closed();
        Alternatives classes{{}, values, v};
        classes.add("_name", kWordStarts);
        return "(" + both + " OR " + classes.closed() + ")";
    }
    if (k == "tag" || k == "tags") {
        a.add("_tags", {"", "% ", "%,"});
        return a.closed();
    }
    if (k == "text") {
        a.add("_filtertext", {"", "% "});
        return a.closed();
    }
    if (k == "path" || k == "location") {
        b.include_builtin = true;
        a.add("_path", "%");
        return a.closed();
    }
    if (k == "before" || k == "after") {
        std::string date;
        // A date that cannot be read gives no condition, and the term drops out of the search.
        if (!unibrowser_search_fixdate(t.value, date))
            return {};
        values.push_back(BoundValue::of(date));
        return k == "before" ? "(_modified < ?)" : "(_modified > ?)";
    }
    if (k == "factory") {
        // This term sets the flag and gives no condition. A search made of it alone therefore
        // fails to parse.
        b.include_builtin = t.value == "true";
        return {};
    }
    if (k == "lastadded") {
        // The number is a limit on the rows: "lastadded:20" gives the 20 newest. A value that is
        // no number leaves n at 0, which sets no limit. An order or limit set by an earlier term
        // stands.
        long n = 0;
        std::sscanf(t.value.c_str(), "%ld", &n);
        g.lastadded = "(_added > (SELECT _value FROM _environment WHERE _key IS 'builddate'))";
        if (b.order.empty())
            b.order = "_added DESC";
        if (n != 0 && b.limit == 0)
            b.limit = n;
        return {};
    }
    if (k == "collection" || k == "recent") {
        const std::string c = k == "collection" ? unibrowser_search_collection_contents_to_string(t.value, b, values)
                                                : unibrowser_search_recentfiles_to_string(t.value == "true", values);
        if (!c.empty())
            b.include_builtin = true;
        return c;
    }
    // Unknown keys add nothing.
    return {};
}

// `first` stays true until a condition has been written. In "kind:audio reverb" the kind is set
// aside, so "reverb" gets no AND although it is the second term.
std::string connective(bool first, size_t i, const searchterm_token &t) {
    const bool negated = t.negated() && !t.inherited;
    if (!first && i > 0)
        return negated ? "AND NOT" : (t.flags & kOr) ? "OR" : "AND";
    return negated ? "NOT" : "";
}

// " AND NOT IFNULL(cond, 0)", " OR cond", " cond" ...
std::string joined(const std::string &word, const std::string &condition) {
    const bool negated = word.size() >= 3 && word.compare(word.size() - 3, 3, "NOT") == 0;
    if (!negated)
        return " " + word + (word.empty() ? "" : " ") + condition + " ";
    // NOT is cut from the connective and written again around IFNULL: "AND NOT" gives " AND NOT
    // IFNULL(condition, 0) ".
    const std::string plain = word.substr(0, word.size() - 3);
    return " " + plain + "NOT IFNULL(" + condition + ", 0) ";
}

} // namespace

std::string QueryBuilder::querystring() const {
    std::string q = head + body;
    if (!order.empty())
        q += " ORDER BY " + order + " ";
    if (limit != 0)
        q += " LIMIT " + std::to_string(limit) + " ";
    return q;
}

// The parent's own order and limit win over the nested ones. Both are cleared here, so the nested
// text written afterwards has no ORDER BY or LIMIT inside its parentheses.
void QueryBuilder::passto(QueryBuilder &parent) {
    if (!order.empty()) {
        if (parent.order.empty())
            parent.order = order;
        order.clear();
    }
    if (limit != 0) {
        if (parent.limit == 0)
            parent.limit = limit;
        limit = 0;
    }
    // A plain assignment is enough, because the nested builder started from the parent's flag and
    // carries it back with its own changes.
    parent.include_builtin = include_builtin;
}

std::string escape_forlike(const std::string &value) {
    std::string out;
    out.reserve(value.size() + 4);
    for (char c : value) {
        // The backslash is escaped along with the two wildcards, since it is the escape character
        // itself: 50%_a becomes 50\%\_a.
        if (c == '_' || c == '%' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

bool unibrowser_search_fixdate(const std::string &value, std::string &date) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(value.c_str(), "%d-%d-%d", &y, &m, &d) != 3 &&
        std::sscanf(value.c_str(), "%d/%d/%d", &y, &m, &d) != 3)
        return false;
    char text[48];
    // Padding with zeros makes the order of the texts the order of the dates: "2024/3/5" becomes
    // "2024-03-05", which sorts before "2024-10-01".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    date = text;
    return true;
}

// Writes one level of the tree and answers -1 when no term gave a condition, which lets a caller
// drop the level without leaving empty parentheses or a loose connective.
int unibrowser_search_parse_do(QueryBuilder &b, const std::string *group_key) {
    bool first = true;
    Gathered g;
    const TokenList &terms = *b.terms;
    for (size_t i = 0; i < terms.size(); i++) {
        const searchterm_token &t = *terms[i];
        const std::string word = connective(first, i, t);
        if (t.group) {
            if (t.children.empty())
                continue;
            QueryBuilder nested(t.children, b.include_builtin);
            if (unibrowser_search_parse_do(nested, t.has_key ? &t.key : nullptr) != 0)
                continue; // a group without conditions is left out
            // This must come before the nested text is asked for, as it takes the order and limit
            // out of it.
            nested.passto(b);
            b.body += joined(word, "(" + nested.querystring() + ")");
            b.values.insert(b.values.end(), nested.values.begin(), nested.values.end());
            first = false;
            continue;
        }
        // A leaf's own key counts before that of its group.
        const std::string k = t.has_key ? t.key : group_key ? *group_key : std::string();
        db::BoundValues values;
        const std::string condition = leaf_condition(b, g, t, k, values);
        if (condition.empty())
            continue;
        b.body += joined(word, condition);
        b.values.insert(b.values.end(), values.begin(), values.end());
        first = false;
    }
    // Kinds are joined by OR among themselves and by AND to the rest. The group kind:(video OR
    // audio) gives " ((_kind IS ?) OR (_kind IS ?) ) " with moviefile and audiofile bound, in that
    // order. Writing them after the loop keeps their values behind those of the other terms.
    if (!g.kinds.empty()) {
        b.body += first ? " (" : " AND (";
        for (size_t j = 0; j < g.kinds.size(); j++)
            b.body += (j ? "OR " : "") + kind_clause(*g.kinds[j], b.values);
        b.body += ") ";
        first = false;
    }
    if (!g.packages.empty()) {
        b.body += first ? " (" : " AND (";
        for (size_t j = 0; j < g.packages.size(); j++)
            b.body += (j ? "OR " : "") + package_clause(*g.packages[j], b.values);
        b.body += ") ";
        first = false;
    }
    if (!g.lastadded.empty()) {
        b.body += (first ? " " : " AND ") + g.lastadded + " ";
        b.include_builtin = true;
        first = false;
    }
    return first ? -1 : 0;
}

// Groups recurse through the inner function instead of this one, so the factory exclusion is
// written once, at the end of the outermost condition.
int unibrowser_search_parse(QueryBuilder &b, const std::string *group_key) {
    if (unibrowser_search_parse_do(b, group_key) != 0)
        return -1;
    if (!b.include_builtin) {
        const db::BoundValues *values = nullptr;
        // No spaces are needed here: the body ends in one and the factory text begins with one.
        b.body += "AND";
        b.body += unibrowser_search_factory_query(&values);
        b.values.insert(b.values.end(), values->begin(), values->end());
    }
    return 0;
}

// The text and its values are built on the first call and kept for the life of the program, so the
// pointers handed out stay valid. The folders are read that one time; call_once holds back other
// threads until both are complete.
const char *unibrowser_search_factory_query(const db::BoundValues **values) {
    static std::string text;
    static db::BoundValues bound;
    static std::once_flag once;
    std::call_once(once, [] {
        text = " (_path NOT LIKE 'Q52:/%' AND _path NOT LIKE './%'";
        if (symbol *repos = qordb_q52repos(); repos && repos->name[0]) {
            text += " AND _path NOT LIKE ? ESCAPE '\\'";
            bound.push_back(BoundValue::of(escape_forlike(repos->name) + "%"));
        }
        char examples[PATH_CHARS_MAX] = "";
        // The examples folder may be unset or have no system path; the clause and its value are
        // then left out together.
        if (int16_t folder = path_examplesfolder();
            folder && path_toabsolutesystempath(folder, "", examples) == QERR_NONE && examples[0]) {
            std::string form(examples);
            // Trailing slashes are removed before the path is conformed, but a lone "/" is kept.
            while (form.size() > 1 && form.back() == '/')
                form.pop_back();
            char indexed[PATH_CHARS_MAX];
            qordb_pathname_conform(form.c_str(), indexed);
            text += " AND _path NOT LIKE ? ESCAPE '\\'";
            bound.push_back(BoundValue::of(escape_forlike(indexed) + "%"));
        }
        text += ") ";
    });
    // A caller that wants the text alone may pass null.
    if (values)
        *values = &bound;
    return text.c_str();
}

} // namespace qor::search
