/*
** tests/projects/project/project_device_test.cpp
** Where projects live: the default folders of projects and device
** projects as their preferences set them, and the development path of a
** device project relative to its device or absolute, with auto-organise
** switched off while one is in use.
*/
#include "project_fixture.h"

#include "support/nobox_patcher.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/pathlist.h"

#include <cstring>
#include <string>

namespace {

using namespace qor::test::projects;

class ProjectDefaultFolders : public ProjectFixture {
protected:
    std::string set(const std::string &text, qlong device) {
        char buffer[PATH_CHARS_MAX];
        std::strcpy(buffer, text.c_str());
        project_setdefaultpotentialpath(buffer, device);
        return buffer;
    }
};

TEST_F(ProjectDefaultFolders, ThePreferencesSetterFindsTheFolderOfItsKind) {
    folder("Docs/Projects");
    folder("Docs/Music");
    folder("Docs/Qor 6 Projects");
    const struct {
        std::string given;
        qlong device;
        std::string kept;
    } cases[] = {
        {temp.full("Docs/Projects"), 0, temp.full("Docs/Projects")},
        {temp.full("Docs/Music"), 0, temp.full("Docs/Music/Projects")},
        {temp.full("Docs/Qor 6 Projects"), 0, temp.full("Docs/Qor 6 Projects")},
        {temp.full("Docs/Music"), 1, temp.full("Docs/Music/Qor for Rira Devices")},
        // A folder not made yet: its last name becomes the kind's.
        {temp.full("Docs/Later"), 0, temp.full("Docs/Projects")},
        {temp.full("Docs/Qor for Rira Devices"), 1, temp.full("Docs/Qor for Rira Devices")},
        // Nor can its folder be named: nothing is kept.
        {temp.full("Docs/Missing/Deeper"), 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(set(c.given, c.device), c.kept) << c.given;
    EXPECT_EQ(set("", 0), "");
    // The getter reads back what the setter kept.
    set(temp.full("Docs/Music"), 0);
    char text[PATH_CHARS_MAX];
    project_getdefaultpotentialpath(text, 0);
    EXPECT_EQ(std::string(text), temp.full("Docs/Music/Projects"));
}

TEST_F(ProjectDefaultFolders, TheDefaultFolderIsNoProjectsFolderAndRefusesTheDefaultPath) {
    const int16_t docs = folder("Docs");
    const int16_t made = project_setdefaultpath(docs, 0);
    ASSERT_NE(made, 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp.full("Docs/Projects")));
    EXPECT_EQ(project_setdefaultpath(made, 0), made); // a folder already so named
    EXPECT_EQ(project_get_defaultpath(nullptr), made);
    // The search path may not take folders inside it.
    EXPECT_EQ(path_inprojectfolder(folder("Docs/Projects/Loose")), 1);
    EXPECT_EQ(path_inprojectfolder(folder("Docs/Elsewhere")), 0);
    // A project whose folder is the default folder itself has no folder.
    object *p = keep(static_cast<object *>(object_new(
        gensym("nobox"), gensym("project"), gensym("Projects"), reinterpret_cast<void *>(qlong(0)),
        reinterpret_cast<void *>(qlong(0)))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(project_getprojectfolder(p), 0);
}

class DevicePaths : public ProjectFixture {
protected:
    object *device(const std::string &at) {
        object *patcher = keep(qor::test::nobox_patcher(0, 0, 200, 100));
        object_obex_storelong(patcher, gensym("##qdev##"), 1);
        object *p = project_newfromdevicepatcher(gensym("Chorus.qdev"), patcher);
        EXPECT_NE(p, nullptr);
        object_attr_setlong(p, gensym("pluginvol"), folder(at));
        return p;
    }
};

TEST_F(DevicePaths, ARelativeDevelopmentPathIsKeptRelativeToTheDevice) {
    folder("Devices/Dev");
    object *p = device("Devices/Chorus");
    auto *x = rec(p);
    const char organize = x->autoorganize;
    object_attr_setlong(p, gensym("devpathtype"), 1);
    EXPECT_EQ(x->autoorganize, 0);
    object_attr_setsym(p, gensym("devpath"), gensym(temp.full("Devices/Dev").c_str()));
    EXPECT_STREQ(x->devpath->name, "../Dev");
    EXPECT_EQ(qor::project::get_devpath(x), folder("Devices/Dev"));
    // Its folder name is empty while the development folder is used.
    char name[PATH_FILENAME_MAX];
    object_method(p, gensym("getfoldername"), name);
    EXPECT_STREQ(name, "");
    object_attr_setlong(p, gensym("devpathtype"), 0);
    EXPECT_EQ(x->autoorganize, organize);
}

TEST_F(DevicePaths, TheTypeStandsOnlyBelowThreeAndOnlyForADevice) {
    object *p = device("Devices/Chorus");
    const struct {
        qlong given, kept;
    } cases[] = {{2, 2}, {3, 0}, {7, 0}, {-1, 0}, {1, 1}, {0, 0}};
    for (const auto &c : cases) {
        object_attr_setlong(p, gensym("devpathtype"), c.given);
        EXPECT_EQ(object_attr_getlong(p, gensym("devpathtype")), c.kept) << c.given;
    }
    // A project of no device keeps neither type nor path.
    object *plain = open("Beat", "Beat.qorproj", "{ }");
    object_attr_setlong(plain, gensym("devpathtype"), 1);
    object_attr_setsym(plain, gensym("devpath"), gensym("/somewhere"));
    EXPECT_EQ(object_attr_getlong(plain, gensym("devpathtype")), 0);
    EXPECT_STREQ(rec(plain)->devpath->name, ".");
}

TEST_F(DevicePaths, AnAbsoluteDevelopmentPathIsStoredWhole) {
    folder("Devices/Dev");
    object *p = device("Devices/Chorus");
    object_attr_setlong(p, gensym("devpathtype"), 2);
    object_attr_setsym(p, gensym("devpath"), gensym("../Dev"));
    const std::string stored = rec(p)->devpath->name;
    EXPECT_NE(stored.find("/Devices/Dev"), std::string::npos) << stored;
    EXPECT_EQ(qor::project::get_devpath(rec(p)), folder("Devices/Dev"));
}

TEST_F(DevicePaths, EmbeddingFreesAProjectAlreadyThere) {
    object *patcher = keep(qor::test::nobox_patcher(0, 0, 200, 100));
    object_obex_storelong(patcher, gensym("##qdev##"), 1);
    ASSERT_NE(project_newfromdevicepatcher(gensym("One.qdev"), patcher), nullptr);
    qor::test::PostCapture posts;
    object *second = project_newfromdevicepatcher(gensym("Two.qdev"), patcher);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(posts.contains("existing project found while embedding project in patcher"));
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), second);
    // The device's own item is in the project and is never written.
    EXPECT_NE(qor::project::item_find_anycase(rec(second), "Two.qdev"), nullptr);
    auto *d = static_cast<dictionary *>(object_method(second, gensym("serialize")));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("name")));
    object_free(d);
}

} // namespace
