/*
** tests/projects/view/project_save_test.cpp
** Duplicating a project under a typed name, as the save-by-name field
** asks its owner: the name proposed over a default folder that already
** holds the first candidates, the second's quiet time after a field went
** away, return cloning the project even with the text unchanged, and the
** command turned off when the field is done.
*/
#include "../project/project_fixture.h"

#include "projects/view/project_save.h"

#include "qor/systime.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace qor::test::projects;
namespace fs = std::filesystem;

class ProjectSave : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        put("Beat/patchers/main.qorpat", kEmptyPatcher);
        p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
        ASSERT_NE(p, nullptr);
        defaults = project_setdefaultpath(folder("Docs"), 0);
        ASSERT_NE(defaults, 0);
        // A field that went away long ago.
        object *x = qor::projectsave::projectsave_new(nullptr, nullptr, gensym("dupeproject"), p);
        if (x) {
            object_method(x, gensym("disappeartime"),
                          reinterpret_cast<void *>(intptr_t(systime_ms() - 5000)));
            object_method(x, gensym("cleanup"));
        }
    }
    std::string defaults_full(const std::string &name) { return temp.full("Docs/Projects/" + name); }
    object *p = nullptr;
    int16_t defaults = 0;
};

TEST_F(ProjectSave, TheNameProposedIsTheFirstTheDefaultFolderLacks) {
    EXPECT_STREQ(qor::projectsave::proposed_name(p), "Beat Copy");
    fs::create_directories(defaults_full("Beat Copy"));
    std::filesystem::path file = defaults_full("Beat Copy 1");
    std::ofstream(file.string()) << "taken";
    EXPECT_STREQ(qor::projectsave::proposed_name(p), "Beat Copy 2");
    object *x = qor::projectsave::projectsave_new(nullptr, nullptr, gensym("dupeproject"), p);
    ASSERT_NE(x, nullptr);
    const char *text = nullptr;
    object_method(x, gensym("gettext"), &text);
    EXPECT_STREQ(text, "Beat Copy 2");
    symbol *command = nullptr;
    object_method(x, gensym("getcmd"), &command);
    EXPECT_EQ(command, gensym("dupeproject"));
    qlong count = 0;
    object_method(x, gensym("getcount"), &count);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(static_cast<const char *>(object_method(x, gensym("savebynamesuccessstring"))),
                 "Project Duplicated!");
    EXPECT_STREQ(static_cast<const char *>(object_method(x, gensym("savebynamedescriptionstring"))),
                 "Duplicate Project");
    object_method(x, gensym("cleanup"));
}

TEST_F(ProjectSave, ReturnClonesUnderTheTextEvenUnchanged) {
    object *x = qor::projectsave::projectsave_new(nullptr, nullptr, gensym("dupeproject"), p);
    ASSERT_NE(x, nullptr);
    const char *text = nullptr;
    object_method(x, gensym("gettext"), &text);
    const std::string name = text;
    object_method(x, gensym("savebynamereturnkey"), const_cast<char *>(name.c_str()));
    EXPECT_TRUE(fs::exists(defaults_full("Beat Copy/Beat Copy.qorproj")));
    // A name that would name another place is refused by the clone.
    object_method(x, gensym("savebynamereturnkey"), const_cast<char *>("../Elsewhere"));
    EXPECT_FALSE(fs::exists(temp.full("Elsewhere")));
    object_method(x, gensym("cleanup"));
}

TEST_F(ProjectSave, NothingOpensWithinASecondOfAFieldGoingAway) {
    auto went_away = [&](qlong ago) {
        object *x = qor::projectsave::projectsave_new(nullptr, nullptr, gensym("dupeproject"), p);
        if (!x)
            return false;
        object_method(x, gensym("disappeartime"),
                      reinterpret_cast<void *>(intptr_t(qlong(systime_ms()) - ago)));
        object_method(x, gensym("cleanup"));
        return true;
    };
    ASSERT_TRUE(went_away(1200));
    // 1.2 s ago: the next click opens a field.
    ASSERT_TRUE(went_away(0));
    // Just now: the click that dismissed it opens none.
    EXPECT_EQ(qor::projectsave::projectsave_new(nullptr, nullptr, gensym("dupeproject"), p),
              nullptr);
    ASSERT_TRUE(went_away(0) == false);
}

} // namespace
