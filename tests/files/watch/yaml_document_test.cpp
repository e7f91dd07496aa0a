// Sequences read from YAML: their items in order however many there are,
// nested ones whole, and a bad item anywhere giving no dictionary, a
// reason, and nothing of what was read left behind. Aliases that repeat
// nodes: a document that expands to the reader's million nodes reads
// whole, one node more is refused, and a document expanding far past the
// cap is refused before any of its scalars is read.
#include "files/watch/watch_internal.h"
#include "files/watch/yaml_document.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

atomarray *list_of(dictionary *d, const char *key) {
    object *o = nullptr;
    if (dictionary_getobject(d, gensym(key), &o) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<atomarray *>(o);
}

TEST(YamlSequences, KeepEveryItemInOrder) {
    qor::test::boot();
    if (!qor::yaml_builtin())
        GTEST_SKIP() << "built without libyaml";
    std::string text = "items:\n";
    for (int i = 0; i < 3000; i++)
        text += "  - " + std::to_string(i) + "\n";
    text += "nested: [[1, 2], {a: [x, y]}, []]\n";
    std::string why;
    dictionary *d = qor::yaml_readdictionary(text.c_str(), text.size(), why);
    ASSERT_NE(d, nullptr) << why;
    atomarray *items = list_of(d, "items");
    ASSERT_NE(items, nullptr);
    qlong count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(items, &count, &atoms);
    ASSERT_EQ(count, 3000);
    for (qlong i = 0; i < count; i++)
        ASSERT_EQ(atom_getlong(atoms + i), i);
    atomarray *nested = list_of(d, "nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(atomarray_getsize(nested), 3);
    object_free(d);
}

TEST(YamlSequences, ABadItemAnywhereGivesNoDictionaryAndAReason) {
    qor::test::boot();
    if (!qor::yaml_builtin())
        GTEST_SKIP() << "built without libyaml";
    const char *const cases[] = {
        "items: [1, {[k]: v}]\n",              // the last item fails
        "items: [{[k]: v}, 1, 2]\n",           // the first item fails
        "items: [[a, b], [c, {[k]: v}], d]\n", // a nested item fails after others
    };
    for (const char *text : cases) {
        std::string why;
        dictionary *d = qor::yaml_readdictionary(text, std::string(text).size(), why);
        EXPECT_EQ(d, nullptr) << text;
        EXPECT_FALSE(why.empty()) << text;
        if (d)
            object_free(d);
    }
}

// Nodes a read visits: "<level>: &<level> [...]" nine times the level
// below, the first level nine scalars.
long level_visits(int level) { return level == 0 ? 10 : 1 + 9 * level_visits(level - 1); }

std::string aliased_levels(int levels, const char *leaf) {
    std::string text;
    for (int level = 0; level < levels; level++) {
        const std::string name(1, char('a' + level));
        text += name + ": &" + name + " [";
        for (int i = 0; i < 9; i++)
            text += std::string(i ? ", " : "") +
                    (level == 0 ? std::string(leaf) : "*" + std::string(1, char('a' + level - 1)));
        text += "]\n";
    }
    return text;
}

// The root, five levels, thirteen times the fifth level under "h", and
// a flat sequence "q" that brings the whole to `visits`.
std::string document_of_visits(long visits) {
    std::string text = aliased_levels(5, "x") + "h: [";
    long base = 1 + 1 + 13 * level_visits(4);
    for (int level = 0; level < 5; level++)
        base += level_visits(level);
    for (int i = 0; i < 13; i++)
        text += i ? ", *e" : "*e";
    text += "]\nq: [";
    for (long i = 0; i < visits - base - 1; i++)
        text += i ? ", x" : "x";
    return text + "]\n";
}

TEST(YamlAliases, TheCapIsExactAndAFarExpansionIsRefusedUnread) {
    qor::test::boot();
    if (!qor::yaml_builtin())
        GTEST_SKIP() << "built without libyaml";
    const long kCap = 1000000;
    for (long visits : {kCap, kCap + 1}) {
        const std::string text = document_of_visits(visits);
        std::string why;
        dictionary *d = qor::yaml_readdictionary(text.c_str(), text.size(), why);
        if (visits <= kCap) {
            ASSERT_NE(d, nullptr) << why;
            EXPECT_EQ(dictionary_getentrycount(d), 7);
            object_free(d);
        } else {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(why, "too many nodes");
        }
    }
    // Nine to the tenth scalars: refused on its count, so its scalar
    // never becomes a symbol.
    const std::string bomb = aliased_levels(10, "yaml_alias_bomb_leaf");
    std::string why;
    EXPECT_EQ(qor::yaml_readdictionary(bomb.c_str(), bomb.size(), why), nullptr);
    EXPECT_EQ(why, "too many nodes");
    qlong bucket = 0;
    EXPECT_EQ(lookupsym("yaml_alias_bomb_leaf", &bucket), nullptr);
}

TEST(YamlAliases, ACycleOrADeepChainIsRefusedAsTooDeep) {
    qor::test::boot();
    if (!qor::yaml_builtin())
        GTEST_SKIP() << "built without libyaml";
    std::string deep = "a: ";
    for (int i = 0; i < 80; i++)
        deep += "[";
    for (int i = 0; i < 80; i++)
        deep += "]";
    for (const std::string &text : {std::string("a: &a [*a]\n"), deep + "\n"}) {
        std::string why;
        EXPECT_EQ(qor::yaml_readdictionary(text.c_str(), text.size(), why), nullptr) << text;
        EXPECT_EQ(why, "nested too deeply") << text;
    }
}

} // namespace
