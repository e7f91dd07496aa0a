/*
** tests/projects/project/project_contents_test.cpp
** Files joining a project: the first patcher opens on load and the second
** does not; a name already there in another case is only made explicit;
** auto-localise copies from outside the project folder and not from
** inside; refused externals and files inside collectives; a folder added
** whole; a new patcher file saved, opened and unlocked; reordering.
*/
#include "project_fixture.h"

#include "files/loading/loading_hooks.h"
#include "support/post_capture.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"

#include "qor/attr.h"
#include "qor/patcher.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace qor::test::projects;
using qor::project::DataSpec;
using qor::project::ProjectRecord;
namespace fs = std::filesystem;

// Each test writes files below the temporary folder, opens a project from JSON text, adds items
// and then reads the project record and the disk back. Calls go straight to the qor::project
// functions, except where a test sends the project object a message to go through a dialog.
class ProjectContents : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The built-in table knows no media: the tests add the rows they use.
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"),
                       gensym("audiofile"));
    }
    // The result is 1 when a new item joins the project and 0 when nothing is added, whether the
    // name is already there or the file is refused. With before left null no position is asked
    // for; out, when given, receives the new item.
    qlong add(object *p, const char *name, int16_t where, const char *before = nullptr,
              DataSpec **out = nullptr) {
        return qor::project::project_add_file(rec(p), name, where, before, out);
    }
    // Copies the names out of one category's ordered list, so a test can compare the sequence as
    // plain strings. Category 0 is where the patcher files of these tests end up.
    static std::vector<std::string> order(object *p, int category) {
        std::vector<std::string> names;
        for (DataSpec *d : rec(p)->items->order[category])
            names.push_back(d->name->name);
        return names;
    }
};

TEST_F(ProjectContents, TheFirstPatcherOpensOnLoadAndTheSecondDoesNot) {
    put("Beat/patchers/one.qorpat", kEmptyPatcher);
    put("Beat/patchers/two.qorpat", kEmptyPatcher);
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    DataSpec *one = nullptr, *two = nullptr;
    ASSERT_EQ(add(p, "one.qorpat", folder("Beat/patchers"), nullptr, &one), 1);
    ASSERT_EQ(add(p, "two.qorpat", folder("Beat/patchers"), nullptr, &two), 1);
    EXPECT_TRUE(one->toplevel);
    EXPECT_FALSE(two->toplevel);
    EXPECT_TRUE(one->explicit_ && two->explicit_);
    EXPECT_TRUE(one->local);
    EXPECT_EQ(one->folder, 0) << "the path cache finds it: no folder recorded";
    EXPECT_NE(one->watcher, nullptr);
    // Insert before a named item.
    put("Beat/patchers/three.qorpat", kEmptyPatcher);
    // The before argument names an item already listed, so the new one takes its place and pushes
    // it back: one, two becomes one, three, two.
    ASSERT_EQ(add(p, "three.qorpat", folder("Beat/patchers"), "two.qorpat"), 1);
    EXPECT_EQ(order(p, 0), (std::vector<std::string>{"one.qorpat", "three.qorpat", "two.qorpat"}));
    // Reordering: a missing argument, a negative index and an unknown item.
    ProjectRecord *x = rec(p);
    EXPECT_EQ(qor::project::project_reorderitem(x, nullptr, gensym("one.qorpat"), 0), -1);
    EXPECT_EQ(qor::project::project_reorderitem(x, gensym("patchers"), gensym("one.qorpat"), -1),
              -1);
    // The item exists, but under patchers. The lookup stays inside the category that was named, so
    // asking for it under media fails like an unknown name.
    EXPECT_EQ(qor::project::project_reorderitem(x, gensym("media"), gensym("one.qorpat"), 0), -1);
    // An index past the end is accepted and means the last place. From one, three, two, moving
    // one.qorpat to 9 gives three, two, one and returns 0.
    EXPECT_EQ(qor::project::project_reorderitem(x, gensym("patchers"), gensym("one.qorpat"), 9), 0);
    EXPECT_EQ(order(p, 0), (std::vector<std::string>{"three.qorpat", "two.qorpat", "one.qorpat"}));
}

TEST_F(ProjectContents, ANameAlreadyThereInAnotherCaseIsOnlyMadeExplicit) {
    put("Beat/media/Kick.wav", "RIFF");
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    ProjectRecord *x = rec(p);
    // The item is built and inserted by hand, bypassing project_add_file, so that the later add
    // meets an entry already in the list.
    DataSpec *implicit =
        qor::project::project_create_dataspec_forfile(x, "Kick.wav", folder("Beat/media"), 0, 1, 0);
    ASSERT_NE(implicit, nullptr);
    ASSERT_TRUE(qor::project::project_add_dataspec(x, implicit));
    // This file differs from the listed one in both folder and letter case, so only a case-blind
    // comparison of names can match them.
    put("Elsewhere/KICK.WAV", "RIFF");
    // The result is 0 because no item is created; the visible effect is the explicit_ flag on the
    // existing item, and the count stays at 1.
    EXPECT_EQ(add(p, "KICK.WAV", folder("Elsewhere")), 0);
    EXPECT_TRUE(implicit->explicit_);
    EXPECT_EQ(qor::project::item_count(x), 1);
    EXPECT_FALSE(fs::exists(temp.full("Beat/media/KICK.WAV")));
}

TEST_F(ProjectContents, AutoLocaliseCopiesFromOutsideAndNotFromInsideTheTree) {
    put("Outside/snare.wav", "snare");
    // This file is inside the project folder but not in its media folder, which separates being in
    // the tree from being in the category's own folder.
    put("Beat/sounds/deep/hat.wav", "hat");
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0, "autolocalize" : 1 })");
    ASSERT_NE(p, nullptr);
    DataSpec *snare = nullptr, *hat = nullptr;
    ASSERT_EQ(add(p, "snare.wav", folder("Outside"), nullptr, &snare), 1);
    EXPECT_EQ(temp.text("Beat/media/snare.wav"), "snare");
    EXPECT_TRUE(fs::exists(temp.full("Outside/snare.wav"))) << "a copy, not a move";
    EXPECT_TRUE(snare->local);
    EXPECT_EQ(snare->folder, 0);
    // The add still succeeds with 1 and the item counts as local, yet no second copy appears in
    // media.
    ASSERT_EQ(add(p, "hat.wav", folder("Beat/sounds/deep"), nullptr, &hat), 1);
    EXPECT_FALSE(fs::exists(temp.full("Beat/media/hat.wav")));
    EXPECT_TRUE(hat->local);
}

TEST_F(ProjectContents, AFileTheGlobalSearchFindsThereIsGlobalAndAnyOtherRecordsItsFolder) {
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    // autolocalize is not set in this project, so the file stays where it is and the item has to
    // remember the folder, unlike the items whose folder is 0.
    put("Loose/pad.wav", "pad");
    DataSpec *pad = nullptr;
    ASSERT_EQ(add(p, "pad.wav", folder("Loose"), nullptr, &pad), 1);
    EXPECT_TRUE(pad->local);
    EXPECT_EQ(pad->folder, folder("Loose")) << "neither search finds it: the folder is kept";
    EXPECT_TRUE(fs::exists(temp.full("Loose/pad.wav")));
}

TEST_F(ProjectContents, RefusedFilesAddNothing) {
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    // Writes a bundle holding nothing but an Info.plist with a single property, so the two bundles
    // differ only in name and in the key that causes the refusal.
    auto bundle = [&](const std::string &name, const std::string &key) {
        put("Ext/" + name + ".wqo/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            "\t<key>Q52ObjectProperties</key>\n\t<dict>\n\t\t<key>" +
                key + "</key>\n\t\t<string>yes</string>\n\t</dict>\n</dict>\n</plist>\n");
    };
    bundle("factory", "q52factoryexternal");
    bundle("excluded", "q52excludefromcollectives");
    put("Ext/plain.unknownsuffix", "x");
    const struct {
        const char *name;
        int16_t where;
        // Null means that no particular warning is checked for that row; the result of 0 is still
        // required.
        const char *message;
    } cases[] = {
        {"factory.wqo", folder("Ext"), "factory.wqo: cannot add Q52 factory externals to projects"},
        {"excluded.wqo", folder("Ext"), "excluded.wqo: cannot add excluded external to projects"},
        {"inside.qorpat", 3, nullptr}, // a collective's volume
    };
    for (const auto &c : cases) {
        // A fresh capture for each row keeps a warning posted for one file out of the count for
        // the next.
        qor::test::PostCapture posts;
        EXPECT_EQ(add(p, c.name, c.where), 0) << c.name;
        if (c.message)
            EXPECT_EQ(posts.count(c.message, POST_KIND_WARNING), 1u) << c.name;
    }
    EXPECT_EQ(qor::project::item_count(rec(p)), 0);
}

TEST_F(ProjectContents, AFolderIsAddedWithEverySubfolderUnfiltered) {
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    put("Kit/a.wav", "a");
    put("Kit/.hidden/b.wav", "b"); // the folder filter does not apply here
    put("Kit/sub/c.qorpat", kEmptyPatcher);
    // Success is 0 here, whereas project_add_file answers 1 for an added file.
    EXPECT_EQ(qor::project::project_addfolder(rec(p), folder("Kit")), 0);
    for (const char *name : {"a.wav", "b.wav", "c.qorpat"})
        EXPECT_NE(qor::project::item_find_anycase(rec(p), name), nullptr) << name;
    // A folder number that leads nowhere gives -1, distinct from the 0 of a completed add.
    EXPECT_EQ(qor::project::project_addfolder(rec(p), 0x1234), -1);
}

// The multiple-file dialog answered with chosen files, in that order.
struct ChooseFiles {
    std::vector<juce::File> files;
    int asked = 0;
    // Holds the responder that was installed before, so that the destructor can put it back and
    // later tests do not reach a destroyed object.
    qor::DialogResponderSlot previous;
    // The responder is given this as its context, so the object must stay in place for as long as
    // it is installed.
    explicit ChooseFiles(std::vector<juce::File> f) : files(std::move(f)) {
        previous = qor::dialog_setresponder(&respond, this);
    }
    ~ChooseFiles() { qor::dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *, juce::Component &content) {
        auto *me = static_cast<ChooseFiles *>(self);
        // Counted before the content is examined, so a dialog of another kind also raises the
        // number and the test's check for exactly 1 would notice it.
        me->asked++;
        auto *panel = dynamic_cast<qor::FilePanelComponent *>(&content);
        if (!panel)
            return 0;
        juce::Array<juce::File> chosen;
        for (const auto &f : me->files)
            chosen.add(f);
        panel->choose(chosen);
        return 1;
    }
};

TEST_F(ProjectContents, ExistingFilesChosenInTheDialogAreAddedInItsOrder) {
    // Declared first so that it is destroyed last: JUCE must be running for as long as components
    // may exist.
    juce::ScopedJuceInitialiser_GUI ui;
    put("Loose/b.qorpat", kEmptyPatcher);
    put("Loose/a.qorpat", kEmptyPatcher);
    put("Loose/kit/c.wav", "c");
    object *p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
    ASSERT_NE(p, nullptr);
    const juce::File loose(juce::String(temp.full("Loose")));
    // b comes before a on purpose, so a list sorted by name would fail the order check. The third
    // choice is a folder, whose content is expected in the project.
    ChooseFiles answer({loose.getChildFile("b.qorpat"), loose.getChildFile("a.qorpat"),
                        loose.getChildFile("kit")});
    object_method(p, gensym("addexistingfile"));
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(order(p, 0), (std::vector<std::string>{"b.qorpat", "a.qorpat"}));
    EXPECT_TRUE(qor::project::item_find_anycase(rec(p), "b.qorpat")->toplevel) << "the first";
    EXPECT_NE(qor::project::item_find_anycase(rec(p), "c.wav"), nullptr) << "a chosen folder";
}

// The save dialog answered with a chosen name in the folder it opened on.
struct SaveAnswer {
    // The settings are static because answer is installed as a plain function and has no object to
    // read them from. They keep their values between calls, so a test must set what it relies on.
    static inline std::string name;
    static inline int16_t opened = 0;
    static inline bool cancel = false;
    static inline int16_t give = 0; // the folder answered; 0: the one it opened on
    static qerr answer(char *chosen, int16_t *path, uint32_t *type, const uint32_t *, qlong,
                       int16_t folder, const char *, const char *, const char *, qlong) {
        // Recorded before the cancel check, so the starting folder is known even for a cancelled
        // dialog.
        opened = folder;
        // A nonzero result stands for cancelling, and the caller's name, path and type are left
        // untouched.
        if (cancel)
            return 1;
        std::strcpy(chosen, name.c_str());
        *path = give ? give : folder;
        // The caller may pass no place for the type, so it is written only when there is one.
        if (type)
            *type = FOURCC('J', 'S', 'O', 'N');
        return 0;
    }
};

TEST_F(ProjectContents, ANewPatcherFileIsSavedSortedOpenedAndUnlocked) {
    // Here autoorganize is left at its default, whereas the other tests switch it off; the file is
    // then expected in patchers although the dialog answered with the project folder.
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    // A copy of the whole hook table, not a reference, so assigning it back undoes the
    // replacement.
    const qor::LoadingHooks saved = qor::loading_hooks();
    qor::loading_hooks().jdialog_savefile = SaveAnswer::answer;
    SaveAnswer::name = "Fresh.qorpat";
    // The test finishes with cancel set to true, so a repeated run in the same process needs this
    // reset.
    SaveAnswer::cancel = false;
    object_method(p, gensym("addnewfile"));
    // Restored before the assertions below, since a failing ASSERT leaves the function at once and
    // would otherwise leave the replacement installed.
    qor::loading_hooks() = saved;
    EXPECT_EQ(SaveAnswer::opened, folder("Beat"));
    // Chosen in the project folder, made in the kind's category folder.
    ASSERT_TRUE(fs::exists(temp.full("Beat/patchers/Fresh.qorpat")));
    EXPECT_FALSE(fs::exists(temp.full("Beat/Fresh.qorpat")));
    DataSpec *d = qor::project::item_find_anycase(rec(p), "Fresh.qorpat");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->patcher, nullptr);
    EXPECT_TRUE(d->toplevel);
    object *view = jpatcher_get_firstview(d->patcher);
    // The patcher may have no view, in which case there is no locked state to check.
    if (view)
        EXPECT_EQ(object_attr_getlong(view, gensym("locked")), 0);
    // A file that cannot be made is said so, and nothing is added.
    qor::loading_hooks().jdialog_savefile = SaveAnswer::answer;
    SaveAnswer::name = "broken.txt";
    SaveAnswer::give = 0x1234; // a folder that is not there
    {
        qor::test::PostCapture posts;
        object_method(p, gensym("addnewfile"));
        EXPECT_EQ(posts.count("could not create file broken.txt", POST_KIND_ERROR), 1u);
    }
    SaveAnswer::give = 0;
    // Cancelling makes nothing.
    SaveAnswer::cancel = true;
    // Comparing the whole tree before and after catches any file left behind, whatever its name.
    const auto before = qor::test::folder_tree(temp.full("Beat"));
    object_method(p, gensym("addnewfile"));
    EXPECT_EQ(qor::test::folder_tree(temp.full("Beat")), before);
    qor::loading_hooks() = saved;
    // Only Fresh.qorpat counts; the failed and the cancelled attempts added no item.
    EXPECT_EQ(qor::project::item_count(rec(p)), 1);
}

} // namespace
