// Snapshots through the controller: the category and undo names of each
// snapshot edit, and what their undo brings back in the owner's list.
#include "edit_fixture.h"

namespace qor::test {
namespace {

// A snapshot list of (id, name) entries in order.
struct SnapList {
    object ob;
    std::vector<std::pair<qlong, std::string>> *entries;
    qlong nextid;
};

dictionary *snap(qlong id, const char *name) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("id"), id);
    dictionary_appendsym(d, gensym("name"), gensym(name));
    return d;
}

qlong find(SnapList *x, qlong id) {
    for (size_t i = 0; i < x->entries->size(); i++)
        if ((*x->entries)[i].first == id)
            return qlong(i);
    return -1;
}

void *snaplist_byid(SnapList *x, qlong id, dictionary **out) {
    static dictionary *last = nullptr;
    if (last)
        object_free(last);
    qlong i = find(x, id);
    last = i < 0 ? nullptr : snap(id, (*x->entries)[size_t(i)].second.c_str());
    *out = last;
    return nullptr;
}
void *snaplist_position(SnapList *x, qlong id) { return reinterpret_cast<void *>(find(x, id)); }
void *snaplist_id(SnapList *, dictionary *d) {
    qlong id = 0;
    dictionary_getlong(d, gensym("id"), &id);
    return reinterpret_cast<void *>(id);
}
void *snaplist_replace(SnapList *x, qlong id, dictionary *d) {
    symbol *name = nullptr;
    dictionary_getsym(d, gensym("name"), &name);
    if (qlong i = find(x, id); i >= 0 && name)
        (*x->entries)[size_t(i)].second = name->name;
    return nullptr;
}
void *snaplist_insert(SnapList *x, dictionary *d, qlong index, qlong) {
    qlong id = 0;
    symbol *name = nullptr;
    dictionary_getlong(d, gensym("id"), &id);
    dictionary_getsym(d, gensym("name"), &name);
    index = std::clamp<qlong>(index, 0, qlong(x->entries->size()));
    x->entries->insert(x->entries->begin() + index, {id, name ? name->name : ""});
    return nullptr;
}
void *snaplist_delete(SnapList *x, qlong id) {
    if (qlong i = find(x, id); i >= 0)
        x->entries->erase(x->entries->begin() + i);
    return nullptr;
}
void *snaplist_move(SnapList *x, qlong id, qlong index) {
    qlong i = find(x, id);
    if (i < 0)
        return nullptr;
    auto e = (*x->entries)[size_t(i)];
    x->entries->erase(x->entries->begin() + i);
    x->entries->insert(x->entries->begin() + std::clamp<qlong>(index, 0, qlong(x->entries->size())), e);
    return nullptr;
}
void *snaplist_name(SnapList *x, qlong id, symbol *name) {
    if (qlong i = find(x, id); i >= 0)
        (*x->entries)[size_t(i)].second = name->name;
    return nullptr;
}
void snaplist_free(SnapList *x) { delete x->entries; }

qorclass *snaplist_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("ctl_snaplist", nullptr, M(snaplist_free), sizeof(SnapList),
                                nullptr, 0);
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
        list_->entries = new std::vector<std::pair<qlong, std::string>>{{1, "one"}, {2, "two"},
                                                                        {3, "three"}};
        editbox_snapshotlist() = &list_->ob;
    }
    void TearDown() override {
        editbox_snapshotlist() = nullptr;
        object_free(&list_->ob);
        EditTest::TearDown();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto &e : *list_->entries)
            out.push_back(e.second);
        return out;
    }
    SnapList *list_ = nullptr;
};

TEST_F(EditSnapshots, EachEditShowsItsNameAndCategoryAndUndoes) {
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
        *list_->entries = {{1, "one"}, {2, "two"}, {3, "three"}};
        object *p = patcher();
        object *c = controller_of(p);
        object *owner = make(p, 0, 0);
        std::string why = k.why;
        if (why == "move")
            jpatchercontroller_movesnapshot(c, owner, 1, 2);
        else if (why == "rename")
            jpatchercontroller_namesnapshot(c, owner, 2, gensym("two"), gensym("deux"));
        else if (why == "delete")
            jpatchercontroller_deletesnapshot(c, owner, 2, 1);
        else if (why == "add") {
            dictionary *d = snap(4, "four");
            jpatchercontroller_addsnapshot(c, owner, d, 1);
            object_free(d);
        } else {
            dictionary *d = snap(3, "drei");
            jpatchercontroller_replacesnapshot(c, owner, 3, d);
            object_free(d);
        }
        EXPECT_EQ(names(), k.after) << k.why;
        EXPECT_STREQ(jpatchercontroller_topundoname(c), k.undoname) << k.why;
        EXPECT_EQ(jpatchercontroller_topundocategory(c), gensym("snapshotlist")) << k.why;
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.why;
        EXPECT_EQ(names(), start) << k.why;
        ASSERT_EQ(jpatchercontroller_redo(c), 0) << k.why;
        EXPECT_EQ(names(), k.after) << k.why;
    }
}

TEST_F(EditSnapshots, AnOwnerWithoutAListChangesNothingAndLeavesNoStep) {
    object *p = patcher();
    object *c = controller_of(p);
    object *owner = make(p, 0, 0);
    editbox_snapshotlist() = nullptr;
    EXPECT_EQ(jpatchercontroller_deletesnapshot(c, owner, 1, 0), 0);
    EXPECT_EQ(steps(p), 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
}

} // namespace
} // namespace qor::test
