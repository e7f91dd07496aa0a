// The object defaults come from "transform-defaults.json" wherever the
// search finds it, so the attribute dirty test compares with real values.
#include "core/attributes/attr_internal.h"
#include "files/json/object_defaults_file.h"
#include "support/temp_folder.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct Thing {
    // First member, so that a Thing pointer works wherever an object is expected.
    object ob;
    qlong level;
};

qorclass *thing_class() {
    // Built and registered once, since both the class and its name last for the whole process.
    static qorclass *c = [] {
        qorclass *k = class_new("defaults_test_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        // The attribute reads and writes the field straight at its offset in the struct.
        class_addattr(k, attr_offset_new(gensym("level"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Thing, level)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ObjectDefaultsFile, TheDirtyTestComparesWithTheFileFoundOnTheSearchPath) {
    qor::test::TempFolder temp("qor_defaults");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    const int16_t saved = path_getdefault();
    // The default folder and the defaults reader are shared by the whole process, so both old
    // values are kept and put back at the end.
    auto previous = qor::attr_defaults_install(qor::object_defaults_read);
    auto *t = static_cast<Thing *>(object_alloc(thing_class()));

    // Not found yet: every modified attribute is dirty, and the file is
    // looked for again next time.
    path_setdefault(folder, 0);
    object_attr_setlong(t, gensym("level"), 3);
    EXPECT_EQ(object_attr_getdirty(t, gensym("level")), 1);

    temp.put("transform-defaults.json", "{ \"defaults_test_thing\" : { \"level\" : [ 3 ] } }");
    // The object was not touched: the value 3 turns clean only because the file now gives 3 as the
    // default. Setting 4 below makes it differ again.
    EXPECT_EQ(object_attr_getdirty(t, gensym("level")), 0);
    object_attr_setlong(t, gensym("level"), 4);
    EXPECT_EQ(object_attr_getdirty(t, gensym("level")), 1);

    dictionary *read = qor::object_defaults_read();
    ASSERT_NE(read, nullptr);
    // The file is keyed by class name, and each class holds a dictionary of attribute values.
    EXPECT_EQ(dictionary_entryisdictionary(read, gensym("defaults_test_thing")), 1);
    object_free(read);
    object_free(t);
    path_restoredefault(saved);
    qor::attr_defaults_install(previous);
}

TEST(ObjectDefaultsFile, AnUnreadableFileGivesNoDefaults) {
    qor::test::TempFolder temp("qor_defaults");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    const int16_t saved = path_getdefault();
    path_setdefault(folder, 0);
    // Text cut short, valid JSON whose top is an array, an empty file and binary bytes must all
    // give null, not an empty dictionary.
    for (const char *text : {"{ \"a\" : ", "[ 1 ]", "", "\x01\x02 binary"}) {
        temp.put("transform-defaults.json", text);
        EXPECT_EQ(qor::object_defaults_read(), nullptr) << text;
    }
    path_restoredefault(saved);
}

} // namespace
