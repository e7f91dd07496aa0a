// Sequences read from YAML: their items in order however many there are,
// nested ones whole, and a bad item anywhere giving no dictionary, a
// reason, and nothing of what was read left behind.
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

} // namespace
