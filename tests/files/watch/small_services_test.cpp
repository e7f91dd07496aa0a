// Onecopy loading through the document loader's unique load, and the YAML
// bridge without and with a "yaml" class.
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/watch/watch_hooks.h"
#include "files/watch/watch_internal.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/onecopy.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::HooksEmptied;

// The object header comes first, so a Document pointer also serves as an object pointer and &ob is
// the document's own address. The count of "vis" messages in shown lets a test see that a load
// brought the document up.
struct Document {
    object ob;
    int shown;
};

// The static is filled by a lambda that runs on the first call only, so the class is made and
// registered once and later calls answer the same pointer.
qorclass *document_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("onecopy_test_document", nullptr, nullptr, sizeof(Document), nullptr, 0);
        class_addmethod(k, qor::as_method(+[](Document *d) -> void * {
                            ++d->shown;
                            return nullptr;
                        }),
                        "vis", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The one open document, as a loader that reuses windows answers it.
struct Loads {
    static inline Document *open = nullptr;
    static inline std::string name;
    static inline int16_t path = 0;
    // The starting type and reuse differ from the 0 and 1 the test expects, so those checks can
    // pass only if the hook really ran.
    static inline uint32_t type = 99;
    static inline qlong reuse = -1;
};

// Records its arguments and answers the same document each time. Loads::open must be set before
// this is called, since it is dereferenced here.
object *unique_load(const char *name, int16_t path, uint32_t type, qlong reuse) {
    Loads::name = name;
    Loads::path = path;
    Loads::type = type;
    Loads::reuse = reuse;
    return &Loads::open->ob;
}

TEST(Onecopy, LoadsThroughTheUniqueLoadAndShowsTheDocument) {
    HooksEmptied<qor::WatchHooks> emptied(qor::watch_hooks());
    EXPECT_EQ(onecopy_fileload("song.json", -5), nullptr); // no loader yet

    Loads::open = static_cast<Document *>(object_alloc(document_class()));
    // Set by hand because the count below has to start from a known zero.
    Loads::open->shown = 0;
    qor::watch_hooks().fileload_unique = unique_load;
    EXPECT_EQ(onecopy_fileload("song.json", -5), &Loads::open->ob);
    EXPECT_EQ(onecopy_fileload("song.json", -5), &Loads::open->ob);
    // Both loads answered the same document and each sent it one "vis", so shown went from 0 to 2.
    EXPECT_EQ(Loads::open->shown, 2);
    EXPECT_EQ(Loads::name, "song.json");
    EXPECT_EQ(Loads::path, -5);
    EXPECT_EQ(Loads::type, 0u); // no load flags
    EXPECT_EQ(Loads::reuse, 1); // an open window is answered
    EXPECT_EQ(onecopy_fileload(nullptr, -5), nullptr);
    object_free(Loads::open);

    // A second init must do no harm: the class can still be found and instantiated afterwards.
    onecopy_init();
    onecopy_init();
    object *x = static_cast<object *>(object_new(gensym("box"), gensym("onecopy")));
    ASSERT_NE(x, nullptr);
    object_free(x);
}

// A stand-in for an outside "yaml" class: it records what it was asked.
struct YamlCalls {
    static inline std::string read_name, write_name;
    static inline dictionary *written = nullptr;
};

// Hands a new dictionary out through d; the caller owns it and has to free it.
qerr yaml_read(object *, const char *name, int16_t, dictionary **d) {
    YamlCalls::read_name = name;
    *d = dictionary_new();
    return 0;
}

qerr yaml_write(object *, dictionary *d, const char *name, int16_t) {
    YamlCalls::write_name = name;
    YamlCalls::written = d;
    // Neither 0 nor -1, so the test can tell that the bridge passes the method's own result
    // through.
    return 7;
}

TEST(YamlBridge, AnswersMinusOneWithoutTheClassAndCallsItsMethodsWithIt) {
    qor::test::PostCapture posts;
    qor::dictionary_yaml_useclass("yaml_test_nowhere");
    dictionary *d = nullptr;
    EXPECT_EQ(dictionary_read_yaml("a.yaml", 0, &d), -1);
    EXPECT_EQ(d, nullptr);
    dictionary *some = dictionary_new();
    EXPECT_EQ(dictionary_write_yaml(some, "a.yaml", 0), -1);
    EXPECT_TRUE(posts.lines().empty()) << "a missing class is no error";

    static qorclass *c = [] {
        // The constructor names c while c is still being initialised. That works because it runs
        // only when an instance is made, after the lambda has returned.
        qorclass *k = class_new("yaml_test_standin",
                                qor::as_method(+[]() -> void * { return object_alloc(c); }),
                                nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, qor::as_method(yaml_read), "dictionary_yamlread", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(yaml_write), "dictionary_yamlwrite", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    qor::dictionary_yaml_useclass("yaml_test_standin");
    EXPECT_EQ(dictionary_read_yaml("in.yaml", 0, &d), 0);
    EXPECT_EQ(YamlCalls::read_name, "in.yaml");
    ASSERT_NE(d, nullptr);
    object_free(d);
    EXPECT_EQ(dictionary_write_yaml(some, "out.yaml", 0), 7);
    EXPECT_EQ(YamlCalls::write_name, "out.yaml");
    // The same pointer arrives, so the method is given the caller's dictionary and not a copy.
    EXPECT_EQ(YamlCalls::written, some);
    object_free(some);
    // The chosen class name outlives this test, so it is reset for whatever runs next.
    qor::dictionary_yaml_useclass(nullptr);
}

// The built-in class over libyaml: what it writes it reads back; what is
// no mapping it refuses with the file's name.
TEST(YamlBridge, TheBuiltInClassWritesAndReadsDictionaries) {
    if (!qor::yaml_builtin())
        GTEST_SKIP() << "built without libyaml";
    qor::test::TempFolder temp("qor_yaml");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    qor::dictionary_yaml_useclass(nullptr);

    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("count"), -12);
    dictionary_appendfloat(d, gensym("gain"), 0.25);
    dictionary_appendsym(d, gensym("name"), gensym("42")); // text that looks like a number
    atom items[3];
    atom_setlong(items, 1);
    atom_setsym(items + 1, gensym("two"));
    atom_setfloat(items + 2, 3.5);
    dictionary_appendatoms(d, gensym("list"), 3, items);
    dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, gensym("k"), gensym("v: with colon"));
    dictionary_appenddictionary(d, gensym("inner"), &inner->d_ob);
    ASSERT_EQ(dictionary_write_yaml(d, "out.yaml", folder), 0);
    // Freed before the read, so everything checked below has to come from the file.
    object_free(d);

    dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read_yaml("out.yaml", folder, &back), 0) << temp.text("out.yaml");
    ASSERT_NE(back, nullptr);
    qlong count = 0;
    double gain = 0;
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getlong(back, gensym("count"), &count), 0);
    EXPECT_EQ(count, -12);
    EXPECT_EQ(dictionary_getfloat(back, gensym("gain"), &gain), 0);
    // 0.25 and 3.5 are exact in binary, so comparing with == is sound if the text keeps their
    // digits.
    EXPECT_EQ(gain, 0.25);
    EXPECT_EQ(dictionary_getsym(back, gensym("name"), &name), 0);
    // gensym gives one symbol per text, so equal pointers mean equal text. A 42 read back as a
    // number would fail here.
    EXPECT_EQ(name, gensym("42"));
    qlong n = 0;
    atom *list = nullptr;
    ASSERT_EQ(dictionary_getatoms(back, gensym("list"), &n, &list), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(atom_getlong(list), 1);
    EXPECT_EQ(atom_getsym(list + 1), gensym("two"));
    EXPECT_EQ(atom_getfloat(list + 2), 3.5);
    object *in = nullptr;
    symbol *v = nullptr;
    ASSERT_EQ(dictionary_getdictionary(back, gensym("inner"), &in), 0);
    EXPECT_EQ(dictionary_getsym(reinterpret_cast<dictionary *>(in), gensym("k"), &v), 0);
    // The colon and space would start a mapping in plain YAML, so this value survives only if the
    // writer quotes it.
    EXPECT_EQ(v, gensym("v: with colon"));
    object_free(back);

    qor::test::PostCapture posts;
    // The first file is valid YAML whose root is a sequence; the second never closes its bracket.
    // Both must end in the same -1.
    temp.put("list.yaml", "- 1\n- 2\n");
    temp.put("broken.yaml", "a: [1, 2\n");
    for (const char *file : {"list.yaml", "broken.yaml"}) {
        // A non-null marker that is never dereferenced: finding null afterwards proves that a
        // failed read clears the result itself.
        dictionary *none = reinterpret_cast<dictionary *>(0x1);
        EXPECT_EQ(dictionary_read_yaml(file, folder, &none), -1) << file;
        EXPECT_EQ(none, nullptr);
        EXPECT_TRUE(posts.contains(file)) << file;
    }
    EXPECT_NE(dictionary_read_yaml("missing.yaml", folder, &back), 0);
}

} // namespace
