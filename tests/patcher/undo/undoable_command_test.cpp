// Invocations and undoable commands: keyed merging keeps one do and one
// undo per box, the undo list runs in reverse, and the dictionary form
// carries a command through the log and back.
#include "undo_fixture.h"

#include "files/json/json_file.h"
#include "qor/dictionary.h"
#include "qor/sysmem.h"

#include <functional>

namespace qor::test {
namespace {

// "setboxrect" (rectangle name, flags, box, x, y, w, h) as the controller
// merges it: one entry per rectangle and box.
qlong rect_match(invocation *a, invocation *b) {
    // The counts are tested first because argument 2, the box, is read next. Flags and coordinates
    // are left out, so a later rectangle for the same box matches an earlier one.
    return a->i_message == b->i_message && a->i_argc > 2 && b->i_argc > 2 &&
           atom_getsym(a->i_argv) == atom_getsym(b->i_argv) &&
           jpatcher_compareboxatoms(nullptr, a->i_argv + 2, b->i_argv + 2);
}

// Two invocations that rect_match accepts must get the same key, or a lookup by key would miss the
// earlier entry.
uint64_t rect_key(invocation *x) {
    // Too short to name a box; rect_match refuses such an invocation anyway.
    if (x->i_argc < 3)
        return 0;
    // A box given as something other than a symbol hashes as null. Such boxes share a key per
    // rectangle name, and the match function has to tell them apart.
    symbol *box = x->i_argv[2].a_type == ATOM_SYM ? x->i_argv[2].a_w.w_sym : nullptr;
    return std::hash<const void *>()(atom_getsym(x->i_argv)) * 31 + std::hash<const void *>()(box);
}

// Tests vary just the box and x; x then shows in describe which of several merged invocations
// survived.
invocation *setboxrect(object *target, const char *box, double x) {
    atom a[7];
    atom_setsym(a, gensym("patching_rect"));
    atom_setlong(a + 1, 0);
    atom_setsym(a + 2, gensym(box));
    atom_setfloat(a + 3, x);
    atom_setfloat(a + 4, 0);
    atom_setfloat(a + 5, 10);
    atom_setfloat(a + 6, 10);
    return invocation_new(target, gensym("setboxrect"), 7, a);
}

// A message without target or arguments, used as a marker whose place in a list can be checked.
invocation *named(const char *message) {
    return invocation_new(nullptr, gensym(message), 0, nullptr);
}

// Turns a list into text so that order and content compare in one step, as in "setboxrect obj-1
// 3". Invocations with three arguments or fewer give their message alone, as there is no x to
// read.
std::vector<std::string> describe(const std::deque<invocation *> &list) {
    std::vector<std::string> out;
    for (invocation *i : list) {
        std::string one = i->i_message->name;
        if (i->i_argc > 3)
            one += " " + std::string(atom_getsym(i->i_argv + 2)->name) + " " +
                   std::to_string(qlong(atom_getfloat(i->i_argv + 3)));
        out.push_back(one);
    }
    return out;
}

// A drag sends many rectangles for one box. Redo needs just the last one and undo just the one
// from before the drag, so the two lists merge in opposite ways.
TEST(UndoableCommand, KeyedMergingKeepsTheNewestDoInPlaceAndTheOldestUndo) {
    undoable_command *c = undoable_command_new("drag");
    undoable_command_add_do_invocation(c, named("first"), nullptr, nullptr);
    // The rounds add do 1, 2, 3 and undo 0, 1, 2. The do list ends with 3 in the place where 1
    // first went, still after "first"; the undo list keeps 0.
    for (double x : {1.0, 2.0, 3.0}) {
        undoable_command_add_do_invocation(c, setboxrect(nullptr, "obj-1", x), rect_match,
                                           rect_key);
        undoable_command_add_undo_invocation(c, setboxrect(nullptr, "obj-1", x - 1), rect_match,
                                             rect_key);
    }
    undoable_command_add_do_invocation(c, setboxrect(nullptr, "obj-2", 7), rect_match, rect_key);
    undoable_command_add_do_invocation(c, named("last"), nullptr, nullptr);
    EXPECT_EQ(describe(*c->c_do), (std::vector<std::string>{"first", "setboxrect obj-1 3",
                                                            "setboxrect obj-2 7", "last"}));
    EXPECT_EQ(describe(*c->c_undo), (std::vector<std::string>{"setboxrect obj-1 0"}));
    // Freeing with both merge tables alive must free each invocation once.
    object_free(c);
}

// Equal keys are a hint and not proof: boxes that share one must stay separate entries.
TEST(UndoableCommand, ACollidingKeyFallsBackToTheMatchFunction) {
    undoable_command *c = undoable_command_new("drag");
    // With one key for everything, the third call has to find obj-1 although obj-2 was added under
    // that key in between. It replaces 1 with 3 and leaves obj-2 alone.
    auto constant_key = [](invocation *) -> uint64_t { return 42; };
    undoable_command_add_do_invocation(c, setboxrect(nullptr, "obj-1", 1), rect_match,
                                       constant_key);
    undoable_command_add_do_invocation(c, setboxrect(nullptr, "obj-2", 2), rect_match,
                                       constant_key);
    undoable_command_add_do_invocation(c, setboxrect(nullptr, "obj-1", 3), rect_match,
                                       constant_key);
    EXPECT_EQ(describe(*c->c_do),
              (std::vector<std::string>{"setboxrect obj-1 3", "setboxrect obj-2 2"}));
    object_free(c);
}

TEST(UndoableCommand, AnotherCommandsUndoInvocationsRunFirstInTheirOrder) {
    undoable_command *c = undoable_command_new("c"), *other = undoable_command_new("o");
    for (const char *m : {"b", "a"}) // undo entries go in front: [a, b]
        undoable_command_add_undo_invocation(c, named(m), nullptr, nullptr);
    for (const char *m : {"y", "x"})
        undoable_command_add_undo_invocation(other, named(m), nullptr, nullptr);
    // The undo entries of the other command go in front of [a, b] and keep their own order, giving
    // [x, y, a, b].
    undoable_command_append_command_undo_invocations(c, other);
    EXPECT_EQ(describe(*c->c_undo), (std::vector<std::string>{"x", "y", "a", "b"}));
    // The source list is unchanged. Both commands are freed below, so they must not end up owning
    // the same invocations.
    EXPECT_EQ(describe(*other->c_undo), (std::vector<std::string>{"x", "y"}));
    object_free(c);
    object_free(other);
}

// Takes a command through a dictionary, JSON text, a second dictionary and back to a command, as
// writing and reading a log does.
TEST(UndoableCommand, TheDictionaryFormSurvivesJsonTextAndCarriesMonikers) {
    undoable_command *c = undoable_command_new("Move");
    c->c_serial = 7;
    atom args[2];
    // A moniker is a dictionary with the type and id of a box; as an argument it has to come back
    // as an object and not as text.
    dictionary *moniker = dictionary_new();
    dictionary_appendsym(moniker, gensym("type"), gensym("jbox"));
    dictionary_appendsym(moniker, gensym("id"), gensym("obj-3"));
    atom_setobj(args, moniker);
    atom_setlong(args + 1, 5);
    undoable_command_add_do_invocation(c, invocation_new(nullptr, gensym("test_setvalue"), 2, args),
                                       nullptr, nullptr);
    dictionary *d = dictionary_new();
    undoable_command_appendtodictionary(c, d);
    symbol **keys = nullptr;
    qlong count = 0;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::vector<std::string> order;
    for (qlong i = 0; i < count; i++)
        order.push_back(keys[i]->name);
    // The names were copied into strings above, so the key array can go before they are compared.
    dictionary_freekeys(d, count, keys);
    EXPECT_EQ(order, (std::vector<std::string>{"name", "serialnumber", "do_invocations",
                                               "undo_invocations"}));

    handle text = json_dictionarytext(d);
    ASSERT_NE(text, nullptr);
    // The handle is dereferenced once for its characters, and is freed as soon as they are parsed.
    dictionary *back = dictionary_fromjson(*text);
    sysmem_freehandle(text);
    ASSERT_NE(back, nullptr);
    // Stands for the object that receives the messages; the test uses its address to see that the
    // target given to the reader ends up in the invocation.
    object target;
    undoable_command *read = undoable_command_new_fromdictionary(back, &target);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->c_name, "Move");
    EXPECT_EQ(read->c_serial, 7);
    ASSERT_EQ(read->c_do->size(), 1u);
    EXPECT_TRUE(read->c_undo->empty()) << "an empty array reads back as an empty list";
    invocation *i = read->c_do->front();
    EXPECT_EQ(i->i_target, &target);
    ASSERT_EQ(i->i_argc, 2);
    ASSERT_EQ(i->i_argv[0].a_type, ATOM_OBJ);
    EXPECT_EQ(object_classname(i->i_argv[0].a_w.w_obj), gensym("dictionary"));
    EXPECT_EQ(i->i_argv[0].a_w.w_obj != &moniker->d_ob, true) << "a copy, not the original";
    EXPECT_EQ(atom_getlong(i->i_argv + 1), 5);
    object_free(read);
    object_free(back);
    object_free(d);
    object_free(c);
}

// Of three items, one is a full invocation, one is a number and one is a dictionary without a
// message. The reader drops the last two and keeps going instead of failing the whole list.
TEST(UndoableCommand, ReadingSkipsWhatIsNoInvocation) {
    dictionary *good = dictionary_sprintf("@message hello @arguments 1 2");
    dictionary *nameless = dictionary_sprintf("@arguments 1");
    atom items[3];
    atom_setobj(items, good);
    atom_setlong(items + 1, 4);
    atom_setobj(items + 2, nameless);
    std::deque<invocation *> *list = undoable_command_newlist_fromatoms(3, items, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front()->i_message, gensym("hello"));
    EXPECT_EQ(list->front()->i_argc, 2);
    // The list comes back owned by the caller, who frees the invocations first and then the list
    // that holds them.
    for (invocation *i : *list)
        object_free(i);
    delete list;
    // The source dictionaries still belong to the test after the reading.
    object_free(good);
    object_free(nameless);
}

} // namespace
} // namespace qor::test
