// Snapshots through the controller: the category and undo names of each
// snapshot edit, and what their undo brings back in the owner's list.
#include "edit_fixture.h"

namespace qor::test {
namespace {

// A snapshot list of (ID, name) entries in order; IDs are symbols, as the
// real list makes them.
using Entry = std::pair<symbol *, std::string>;
// Stands in for the real snapshot list: an ordered list of entries behind the same messages the
// controller sends. The edit box fixture hands this object out as its list, so an edit runs from
// the controller through the methods below into entries, and its undo comes back the same way. The
// entries sit behind a pointer because the object is allocated by size alone, with no C++
// constructor run; SetUp makes the vector and snaplist_free deletes it.
struct SnapList {
    object ob;
    std::vector<Entry> *entries;
};

// The same number gives the same symbol each time, so ids can be compared as pointers.
symbol *id_of(int n) { return gensym(("snapshot-id-" + std::to_string(n)).c_str()); }

// Makes the dictionary form of one entry. The caller owns the result.
dictionary *snap(symbol *id, const char *name) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("ID"), id);
    dictionary_appendsym(d, gensym("name"), gensym(name));
    return d;
}

// Gives the place of the entry in the list, or -1 if the id is not there, which the methods below
// take as a reason to change nothing.
qlong find(SnapList *x, symbol *id) {
    for (size_t i = 0; i < x->entries->size(); i++)
        if ((*x->entries)[i].first == id)
            return qlong(i);
    return -1;
}

// Makes a new dictionary on each call and keeps it in a static, freeing the one from the call
// before. A caller therefore must not free the result and may use it only until the next call. An
// unknown id gives null both as the result and through out.
void *snaplist_byid(SnapList *x, symbol *id, dictionary **out) {
    static dictionary *last = nullptr;
    if (last)
        object_free(last);
    qlong i = find(x, id);
    last = i < 0 ? nullptr : snap(id, (*x->entries)[size_t(i)].second.c_str());
    *out = last;
    return last;
}
// The position travels in the pointer that the method returns, so a missing entry arrives as -1
// and has to be cast back to an integer before it is tested.
void *snaplist_position(SnapList *x, symbol *id) { return reinterpret_cast<void *>(find(x, id)); }
void *snaplist_id(SnapList *, dictionary *d) {
    symbol *id = nullptr;
    dictionary_getsym(d, gensym("ID"), &id);
    return id;
}
// Only the name is taken from the dictionary. The entry keeps its id and its place, and a missing
// entry or name changes nothing.
void *snaplist_replace(SnapList *x, symbol *id, dictionary *d) {
    symbol *name = nullptr;
    dictionary_getsym(d, gensym("name"), &name);
    if (qlong i = find(x, id); i >= 0 && name)
        (*x->entries)[size_t(i)].second = name->name;
    return nullptr;
}
void *snaplist_insert(SnapList *x, dictionary *d, qlong index, qlong) {
    symbol *id = nullptr, *name = nullptr;
    dictionary_getsym(d, gensym("ID"), &id);
    dictionary_getsym(d, gensym("name"), &name);
    // Index 0 puts the entry in front and the size of the list puts it at the end. Anything
    // outside that range is moved to the nearer of the two, so the iterator below stays valid.
    index = std::clamp<qlong>(index, 0, qlong(x->entries->size()));
    x->entries->insert(x->entries->begin() + index, {id, name ? name->name : ""});
    return nullptr;
}
void *snaplist_delete(SnapList *x, symbol *id) {
    if (qlong i = find(x, id); i >= 0)
        x->entries->erase(x->entries->begin() + i);
    return nullptr;
}
// The index counts in the list without the moved entry. Moving "one" to 2 in one, two, three first
// leaves two, three, and then puts it after both.
void *snaplist_move(SnapList *x, symbol *id, qlong index) {
    qlong i = find(x, id);
    if (i < 0)
        return nullptr;
    // A copy, not a reference, since erasing the entry would leave a reference dangling.
    auto e = (*x->entries)[size_t(i)];
    x->entries->erase(x->entries->begin() + i);
    x->entries->insert(x->entries->begin() + std::clamp<qlong>(index, 0, qlong(x->entries->size())), e);
    return nullptr;
}
void *snaplist_name(SnapList *x, symbol *id, symbol *name) {
    if (qlong i = find(x, id); i >= 0)
        (*x->entries)[size_t(i)].second = name->name;
    return nullptr;
}
// Deletes the vector only. The object's own memory is released by object_free, which calls this.
void snaplist_free(SnapList *x) { delete x->entries; }

qorclass *snaplist_class() {
    // The class is registered once, on the first call, and shared by all later ones, so each test
    // can ask for it freely.
    static qorclass *c = [] {
        qorclass *k = class_new("ctl_snaplist", nullptr, M(snaplist_free), sizeof(SnapList),
                                nullptr, 0);
        // These methods take typed C arguments and not atoms, hence ATOM_CANT. Each signature
        // above must match the way the message is called, as the compiler cannot check it through
        // the cast.
        class_addmethod(k, M(snaplist_byid), "getcontainerbyid", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_position), "getcontainerposition", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_id), "getcontainerid", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_replace), "replacecontainer", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_insert), "insertcontainer", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_delete), "deletecontainerandfile", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_move), "movecontainer", ATOM_CANT, 0);
        class_addmethod(k, M(snaplist_name), "namecontainer", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class EditSnapshots : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        list_ = static_cast<SnapList *>(object_alloc(snaplist_class()));
        list_->entries = new std::vector<Entry>{{id_of(1), "one"}, {id_of(2), "two"},
                                                {id_of(3), "three"}};
        // From here on the edit box finds this list as its own, so the list has to exist first.
        editbox_snapshotlist() = &list_->ob;
    }
    void TearDown() override {
        // Cleared before the list is freed, so nothing that asks for the list in between gets a
        // dead pointer.
        editbox_snapshotlist() = nullptr;
        object_free(&list_->ob);
        EditTest::TearDown();
    }
    // Names alone are compared, in order, so a changed place shows as well as a changed name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto &e : *list_->entries)
            out.push_back(e.second);
        return out;
    }
    SnapList *list_ = nullptr;
};

TEST_F(EditSnapshots, EachEditShowsItsNameAndCategoryAndUndoes) {
    // What every undo must lead back to, equal to the entries put in at the top of each round.
    const std::vector<std::string> start = {"one", "two", "three"};
    const struct {
        const char *why;
        const char *undoname;
        std::vector<std::string> after;
    } cases[] = {
        {"move", "deletesnapshot", {"two", "three", "one"}},
        {"rename", "deletesnapshot", {"one", "deux", "three"}},
        {"delete", "deletesnapshot", {"one", "three"}},
        {"add", "snapshot", {"one", "four", "two", "three"}},
        {"replace", "snapshot", {"one", "two", "drei"}},
    };
    for (const auto &k : cases) {
        *list_->entries = {{id_of(1), "one"}, {id_of(2), "two"}, {id_of(3), "three"}};
        // A new patcher for each case starts with an empty undo stack, so undo and redo act on
        // this case's edit alone.
        object *p = patcher();
        object *c = controller_of(p);
        object *owner = make(p, 0, 0);
        std::string why = k.why;
        if (why == "move")
            jpatchercontroller_movesnapshot(c, owner, id_of(1), 2);
        else if (why == "rename")
            jpatchercontroller_namesnapshot(c, owner, id_of(2), gensym("two"), gensym("deux"));
        else if (why == "delete")
            jpatchercontroller_deletesnapshot(c, owner, id_of(2), 1);
        else if (why == "add") {
            // Freed right after the call, while undo and redo come later. The step therefore has
            // to keep its own hold on the data, or the redo below could not bring back "four".
            dictionary *d = snap(id_of(4), "four");
            jpatchercontroller_addsnapshot(c, owner, d, 1);
            object_free(d);
        } else {
            // The same holds here: the redo has to know "drei" after this dictionary is gone.
            dictionary *d = snap(id_of(3), "drei");
            jpatchercontroller_replacesnapshot(c, owner, id_of(3), d);
            object_free(d);
        }
        EXPECT_EQ(names(), k.after) << k.why;
        EXPECT_STREQ(jpatchercontroller_topundoname(c), k.undoname) << k.why;
        EXPECT_EQ(jpatchercontroller_topundocategory(c), gensym("snapshotlist")) << k.why;
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.why;
        EXPECT_EQ(names(), start) << k.why;
        // Redo is checked against the same list as the edit itself, so an entry that came back at
        // another place would fail.
        ASSERT_EQ(jpatchercontroller_redo(c), 0) << k.why;
        EXPECT_EQ(names(), k.after) << k.why;
    }
}

TEST_F(EditSnapshots, AnOwnerWithoutAListChangesNothingAndLeavesNoStep) {
    object *p = patcher();
    object *c = controller_of(p);
    object *owner = make(p, 0, 0);
    // Only the way from the owner to the list is cut. The fixture still holds the list by its own
    // pointer, so names() can show that it was not touched and TearDown can free it.
    editbox_snapshotlist() = nullptr;
    // Having no list is not an error: the call returns 0, but it must not record a step that has
    // nothing to undo.
    EXPECT_EQ(jpatchercontroller_deletesnapshot(c, owner, id_of(1), 0), 0);
    EXPECT_EQ(steps(p), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
}

} // namespace
} // namespace qor::test
