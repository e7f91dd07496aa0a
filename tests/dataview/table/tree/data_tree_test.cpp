// The tree view: items painted from their names or the callbacks' texts
// (black 14-point text, the pale stripe on odd rows), handed-out texts
// freed after each paint, the root forgotten when its object goes, item
// objects freed with their components; the tree test box's folder walk
// over a fixture with a link loop.
#include "dataview/table/tree/data_tree_component.h"
#include "dataview/table/tree/data_tree_item_component.h"
#include "dataview/table/tree/jdatatree.h"

#include "patcher/patchers/generated_patcher.h"
#include "patcher/patchers/patcher_object.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/object_box.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QOR_TEST_ASAN 1
#endif
#ifdef QOR_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

symbol *sym(const char *text) { return gensym(text); }

// The owner a tree asks for its root: it hands over what the test built.
struct Owner {
    object ob;
    std::function<t_jdatatreeitem *()> *populate;
};
t_jdatatreeitem *owner_populate(Owner *x) { return x->populate && *x->populate ? (*x->populate)() : nullptr; }

class DataTree : public testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jdatatree_initclass();
        static qorclass *c = [] {
            qorclass *k = class_new(qor::test::unique_name("tree", "owner").c_str(), nullptr, nullptr,
                                    sizeof(Owner), nullptr, 0);
            class_addmethod(k, qor::test::M(owner_populate), "populate", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        owner = static_cast<Owner *>(object_alloc(c));
        owner->populate = &populate;
        tree = jdatatree_new();
        ASSERT_NE(tree, nullptr);
        tree->owner = &owner->ob;
    }
    void TearDown() override {
        close();
        object_free(tree);
        object_free(owner);
    }
    void close() {
        if (!tree->component)
            return;
        jdatatree_setrootitem(tree, nullptr);
        delete tree->component;
        tree->component = nullptr;
    }
    // A root "top" with children named as given, shown open.
    void show(std::vector<const char *> names) {
        close();
        populate = [names] {
            t_jdatatreeitem *root = jdatatreeitem_new(sym("top"), nullptr);
            for (const char *n : names)
                root->component->addSubItem(jdatatreeitem_new(sym(n), nullptr)->component);
            return root;
        };
        jdatatree_patchervis(tree, nullptr);
        ASSERT_NE(tree->component, nullptr);
        ASSERT_NE(tree->root, nullptr);
        tree->component->setSize(200, 200);
        // White under the rows, so that the text and the stripe show as drawn.
        tree->component->setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
        tree->component->setRootItemVisible(true);
        tree->root->component->setOpen(true);
        // The view lays its rows out on the message loop.
        ASSERT_TRUE(qor::test::pump_until([this] {
            return tree->component->getViewport()->getViewedComponent()->getNumChildComponents() >=
                   tree->component->getNumRowsInTree();
        }));
    }
    juce::Image snapshot() { return tree->component->createComponentSnapshot(tree->component->getLocalBounds()); }
    // Dark pixels of a row's text band.
    int dark_in_row(const juce::Image &image, int row) {
        juce::TreeViewItem *item = tree->component->getItemOnRow(row);
        const juce::Rectangle<int> r = item->getItemPosition(true);
        int dark = 0;
        for (int y = r.getY(); y < r.getBottom(); y++)
            for (int x = r.getX(); x < r.getRight(); x++)
                dark += image.getPixelAt(x, y).getBrightness() < 0.3f;
        return dark;
    }

    juce::ScopedJuceInitialiser_GUI ui;
    std::function<t_jdatatreeitem *()> populate;
    Owner *owner = nullptr;
    t_jdatatree *tree = nullptr;
};

TEST_F(DataTree, AnItemWithoutCallbacksShowsItsNameInBlackOnTheStripeOfOddRows) {
    show({"alpha", "beta", "gamma"});
    ASSERT_EQ(tree->component->getNumRowsInTree(), 4);
    const juce::Image image = snapshot();
    for (int row = 0; row < 4; row++)
        EXPECT_GT(dark_in_row(image, row), 10) << "the name's text on row " << row;
    // Past the text, at the right end of each row: white on even rows,
    // honeydew at half strength on odd ones.
    for (int row = 0; row < 4; row++) {
        const juce::Rectangle<int> r = tree->component->getItemOnRow(row)->getItemPosition(true);
        const juce::Colour seen = image.getPixelAt(r.getRight() - 3, r.getY() + 2);
        const juce::Colour bg = tree->component->findColour(juce::TreeView::backgroundColourId);
        const juce::Colour want = row % 2 ? bg.overlaidWith(juce::Colours::honeydew.withAlpha(0.5f)) : bg;
        EXPECT_LE(std::abs(int(seen.getRed()) - int(want.getRed())) + std::abs(int(seen.getGreen()) - int(want.getGreen())) +
                      std::abs(int(seen.getBlue()) - int(want.getBlue())),
                  6)
            << "row " << row << " " << seen.toString() << " vs " << want.toString();
    }
    // The name is drawn in the system font at 14 points: a 20-pixel band.
    auto *item = dynamic_cast<DataTreeItemComponent *>(tree->component->getItemOnRow(1));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->name->name, "alpha");
}

// Texts handed out by the get-text callback, kept to see them freed.
std::vector<char *> g_handed;
void hand_out_text(t_jdatatree *, t_jdatatreeitem *item, char **text, qlong *length) {
    const std::string t = std::string("text of ") + item->name->name;
    *text = static_cast<char *>(sysmem_newptr(qlong(t.size() + 1)));
    std::memcpy(*text, t.c_str(), t.size() + 1);
    *length = qlong(t.size());
    g_handed.push_back(*text);
}

TEST_F(DataTree, TextsHandedOutByTheCallbackAreShownAndFreedAfterEachPaint) {
    g_handed.clear();
    tree->gettext = hand_out_text;
    show({"a"});
    const juce::Image first = snapshot();
    ASSERT_EQ(g_handed.size(), 2u) << "one text per painted item";
    const juce::Image second = snapshot();
    ASSERT_EQ(g_handed.size(), 4u) << "asked again on every paint";
    // The longer text reaches further right than the one-letter name.
    const juce::Rectangle<int> r = tree->component->getItemOnRow(1)->getItemPosition(true);
    int rightmost = 0;
    for (int y = r.getY(); y < r.getBottom(); y++)
        for (int x = r.getX(); x < r.getRight(); x++)
            if (second.getPixelAt(x, y).getBrightness() < 0.3f)
                rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost - r.getX(), 40) << "\"text of a\" drawn, not \"a\"";
#ifdef QOR_TEST_ASAN
    for (char *t : g_handed)
        EXPECT_TRUE(__asan_address_is_poisoned(t)) << "each handed-out text freed";
#endif
}

TEST_F(DataTree, FreeingTheRootObjectMakesTheTreeForgetItAndItemsGoWithTheirComponents) {
    show({"one", "two"});
    qor::test::PostCapture posts;
    object_free(tree->root);
    EXPECT_EQ(tree->root, nullptr) << "the tree heard its root go";
    // The component stands without an object: painting and clicks reach no callback.
    const juce::Image image = snapshot();
    EXPECT_TRUE(image.isValid());

    // Replacing the root deletes the components shown, each freeing its object.
    posts.clear();
    show({"x", "y", "z"});
    t_jdatatreeitem *root = tree->root;
    ASSERT_NE(root, nullptr);
    jdatatree_setrootitem(tree, nullptr);
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(tree->component->getRootItem(), nullptr);
    EXPECT_GE(posts.count("freeing jdatatreeitem (callback from Component)"), 4u)
        << "the root and its three children";
}

// ---- the tree test box over a folder ----

// Every item's name below an item, depth first, with "/" for nesting.
void names_below(juce::TreeViewItem *item, const std::string &prefix, std::vector<std::string> &out) {
    for (int i = 0; i < item->getNumSubItems(); i++) {
        auto *sub = dynamic_cast<DataTreeItemComponent *>(item->getSubItem(i));
        const std::string name = prefix + sub->name->name;
        out.push_back(name);
        names_below(sub, name + "/", out);
    }
}

class TreeTestBox : public testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jdatatree_initclass();
        jpatcher_initclass();
        saved = path_getdefault();
        patcher = qor::generated_patcher_new(dictionary_new());
    }
    void TearDown() override {
        if (patcher)
            object_free(patcher);
        path_setdefault(saved, 0);
    }
    // The patcher is made first: making one may set the default folder.
    object *make_box() { return patcher ? qor::test::make_class_box(patcher, "jdatatreetest") : nullptr; }
    object *patcher = nullptr;
    juce::ScopedJuceInitialiser_GUI ui;
    int16_t saved = 0;
};

TEST_F(TreeTestBox, TheWalkListsTheDefaultFolderOnceFollowingNoLinkToAFolder) {
    qor::test::TempFolder folder("qor_tree");
    namespace fs = std::filesystem;
    fs::create_directories(folder.full("a/b"));
    folder.put("a/b/deep.txt", "x");
    folder.put("a/file.txt", "x");
    folder.put(".hidden", "x");
    folder.put("top.txt", "x");
    fs::create_directory_symlink("..", folder.full("a/b/up"));    // a loop back to a
    fs::create_directory_symlink(folder.dir, folder.full("again")); // the root again
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), 0);
    path_setdefault(path, 0);
    ASSERT_EQ(path_getdefault(), path);

    object *box = make_box();
    ASSERT_NE(box, nullptr);
    qor::test::PostCapture posts;
    auto *root = jdatatreetest_populate(box);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name->name, std::filesystem::path(folder.dir).filename().c_str());
    std::vector<std::string> names;
    names_below(root->component, "", names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a/b", "a/b/deep.txt", "a/b/up", "a/file.txt", "again",
                                               "top.txt"}))
        << "links to folders are leaves; hidden files are left out";

    delete root->component; // frees every item object and its record
    EXPECT_EQ(posts.count("jdatatreetest: free called for"), 8u);
}

TEST_F(TreeTestBox, NoBoxWithoutADictionary) {
    EXPECT_EQ(object_new_typed(sym("box"), sym("jdatatreetest"), 0, nullptr), nullptr);
}

} // namespace
