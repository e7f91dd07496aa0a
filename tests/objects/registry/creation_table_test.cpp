/*
** tests/objects/registry/creation_table_test.cpp
** One creation name makes the same object whether it comes as a "#N"
** line of an old document, through newinstance or as box text; names the
** program does not hold say so once; and table access answers only for a
** real table.
*/
#include "boxes/objectbox/placeholder_object.h"
#include "objects/objects_entries.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"
#include "tests/objects/tabledata_standin.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace qor::test;

// "#N" bound as the program binds it, for as long as a test runs.
class CreationNames : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        previous = gensym("#N")->thing;
        if (!previous)
            gensym("#N")->thing = made = qnew_make();
        ASSERT_NE(gensym("#N")->thing, nullptr);
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        for (object *o : objects)
            object_free(o);
        PatcherTest::TearDown();
        if (made) {
            gensym("#N")->thing = previous;
            object_free(made);
        }
    }

    object *keep(void *o) {
        if (o)
            objects.push_back(static_cast<object *>(o));
        return static_cast<object *>(o);
    }

    object *p = nullptr;
    object *previous = nullptr;
    object *made = nullptr;
    std::vector<object *> objects;
};

// Each way in for each row: what class its object is, or nothing.
TEST_F(CreationNames, EveryWayInMakesTheSameObject) {
    struct Case {
        const char *text;   // the name and its arguments
        const char *expect; // the class made, or "" for none
        bool typed;         // also typed into a box
    };
    const Case cases[] = {
        {"setclock creation_clock", "setclock", true},
        {"vpatcher 10 20 300 400", "jpatcher", false}, // only old documents say this
        {"seq", "", true},     // the sequencer is not in this program yet
        {"picture", "", true}, // comes from outside the program
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, c.text), QERR_NONE);
        symbol *name = atom_getsym(argv);
        PostCapture posts;
        object *loading = gensym("#P")->thing;
        object *by_line = keep(typedmess(gensym("#N")->thing, name, int16_t(argc - 1), argv + 1));
        object *by_instance = keep(newinstance(name, argc - 1, argv + 1));
        gensym("#P")->thing = loading;
        object *box = c.typed ? make_object_box(p, c.text) : nullptr;
        object *by_text = box ? jbox_get_object(box) : nullptr;
        if (!c.typed)
            by_text = by_line;
        if (*c.expect) {
            ASSERT_NE(by_line, nullptr);
            ASSERT_NE(by_instance, nullptr);
            ASSERT_NE(by_text, nullptr);
            EXPECT_EQ(object_classname(by_line), gensym(c.expect));
            EXPECT_EQ(object_classname(by_instance), gensym(c.expect));
            EXPECT_EQ(object_classname(by_text), gensym(c.expect));
        } else {
            EXPECT_EQ(by_line, nullptr);
            EXPECT_EQ(by_instance, nullptr);
            EXPECT_TRUE(!by_text || jbogus_is(by_text));
        }
        sysmem_freeptr(argv);
    }
}

// A name the table holds is never searched for on disk: the sequencer,
// made by its class, says once that it is missing, attributed to the box.
TEST_F(CreationNames, AMissingClassBehindARowIsReportedOnItsBox) {
    PostCapture posts;
    object *box = make_object_box(p, "seq 1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(posts.count("seq: No such object", POST_KIND_ERROR), 1u);
}

TEST_F(CreationNames, TheReceiverClassIsNeverFoundReadyMade) {
    EXPECT_EQ(qnew_getclass(), nullptr);
}

// The first class under a name stays. Registration in "box" answers 0
// all the same (old externals register their classes again on every
// load), anywhere else -3; an alias that is taken is refused with -3.
TEST(ClassNames, ATakenNameIsRefusedAndTheFirstClassStays) {
    // Names of this run only: classes live until the process ends.
    static int run = 0;
    const std::string suffix = std::to_string(++run);
    const std::string taken_name = "creation_taken" + suffix;
    const std::string owner_name = "creation_alias_owner" + suffix;
    for (const char *name_space : {"box", "nobox"}) {
        SCOPED_TRACE(name_space);
        qorclass *first = class_new(taken_name.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
        qorclass *second =
            class_new(taken_name.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
        ASSERT_EQ(class_register(gensym(name_space), first), QERR_NONE);
        EXPECT_EQ(class_register(gensym(name_space), second),
                  std::string(name_space) == "box" ? QERR_NONE : -3);
        EXPECT_EQ(class_findbyname(gensym(name_space), gensym(taken_name.c_str())), first);
        class_free(second); // refused: nothing holds it
    }
    qorclass *owner =
        class_new(owner_name.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    ASSERT_EQ(class_register(gensym("box"), owner), QERR_NONE);
    qorclass *taken = class_findbyname(gensym("box"), gensym(taken_name.c_str()));
    EXPECT_EQ(class_alias(owner, gensym(taken_name.c_str())), -3);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym(taken_name.c_str())), taken);
}

struct Listener {
    object ob;
    std::string *heard;
};

void listener_notify(Listener *x, symbol *s, symbol *msg, void *, void *) {
    *x->heard += msg->name;
}

qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("table_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(CreationNames, TablesAnswerOnlyForTableStorage) {
    qlong stored[3] = {4, 5, 6};
    auto *data = static_cast<TableData *>(object_alloc(tabledata_class()));
    data->values = stored;
    data->count = 3;
    gensym("creation_table_a")->thing = &data->ob;
    gensym("creation_table_b")->thing = p; // some other object
    gensym("creation_table_c")->thing = nullptr;

    qlong **values = reinterpret_cast<qlong **>(0x1);
    qlong size = -7;
    for (const char *other : {"creation_table_b", "creation_table_c"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(table_get(gensym(other), &values, &size), -1);
        EXPECT_EQ(values, reinterpret_cast<qlong **>(0x1));
        EXPECT_EQ(size, -7);
        EXPECT_EQ(table_dirty(gensym(other)), -1);
    }
    EXPECT_EQ(table_get(nullptr, &values, &size), -1);
    ASSERT_EQ(table_get(gensym("creation_table_a"), &values, &size), 0);
    EXPECT_EQ(size, 3);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ((*values)[2], 6);

    std::string heard;
    auto *l = static_cast<Listener *>(object_alloc(listener_class()));
    l->heard = &heard;
    object_attach_byptr_register(l, data, gensym("nobox"));
    EXPECT_EQ(table_dirty(gensym("creation_table_a")), 0);
    EXPECT_EQ(heard, "modified");
    object_detach_byptr(l, data);
    object_unregister(data);
    object_free(l);

    EXPECT_EQ(tabfromhandle(nullptr, 0), nullptr);
    gensym("creation_table_a")->thing = nullptr;
    gensym("creation_table_b")->thing = nullptr;
    object_free(data);
}

} // namespace
