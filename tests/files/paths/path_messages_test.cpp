// The application object's path messages, sent to the object itself:
// "sendapppath" to an object bound to a name, and "pathtest".
#include "core/classes/class_record.h"
#include "files/paths/path_internal.h"
#include "qor/class.h"
#include "runtime/startup/startup_internal.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

// Stands in for an object that receives messages. The object header comes first, so a pointer to
// the whole is also a pointer to the object. The list belongs to the test and has to outlive the
// listener.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};

// Records the message's name and marks any arguments, so a path sent as an argument instead of as
// the message itself would show up as a different text.
void *listener_anything(Listener *x, symbol *s, qlong argc, atom *) {
    x->heard->push_back(std::string(s->name) + (argc ? " with arguments" : ""));
    return nullptr;
}

qorclass *listener_class() {
    // The class is made on the first call only; later calls return the same one.
    static qorclass *c = [] {
        qorclass *k = class_new("path_message_listener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0);
        class_addmethod(k, qor::as_method(listener_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

TEST(PathMessages, SendAppPathTellsTheBoundObject) {
    std::vector<std::string> heard;
    auto *x = static_cast<Listener *>(object_alloc(listener_class()));
    ASSERT_NE(x, nullptr);
    x->heard = &heard;
    symbol *name = gensym("path_messages_listener");
    name->thing = &x->ob;
    qor::path_sendapppath(nullptr, name);
    qor::path_sendapppath(nullptr, gensym("path_messages_nobody")); // nothing bound: nothing sent
    qor::path_sendapppath(nullptr, nullptr);
    // The symbol outlives the listener, so it is unbound first. Otherwise it would go on pointing
    // at freed memory.
    name->thing = nullptr;
    freeobject(&x->ob);

    char app[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(path_getapppath(), "", app), 0);
    // One entry for three sends: the unbound name and the null name added nothing.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::string(app) + "/");
}

TEST(PathMessages, PathTestShowsTheFullName) {
    qor::test::TempFolder temp{"qor_pathtest"};
    temp.put("here.txt", "x");
    // The default path is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const int16_t saved = path_getdefault();
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    // path_test is given only a name and looks for it in the default path, which is why the test
    // folder has to become the default.
    path_restoredefault(folder);
    {
        PostCapture cap;
        qor::path_test(nullptr, gensym("here.txt"));
        EXPECT_TRUE(cap.contains("result is 0"));
        EXPECT_TRUE(cap.contains("filename is Qor HD:" + temp.dir + "/here.txt and vol is 0"));
    }
    // A file that is not there, a name leading out of the folder and an empty name all fail alike,
    // and no file name is shown.
    for (const char *missing : {"gone.txt", "../here.txt", ""}) {
        PostCapture cap;
        qor::path_test(nullptr, gensym(missing));
        EXPECT_TRUE(cap.contains("result is -1")) << missing;
        EXPECT_FALSE(cap.contains("filename is")) << missing;
    }
    // A saved id of 0 means there was no default path. That state is brought back by clearing, as
    // 0 is not a folder that could be restored.
    if (saved)
        path_restoredefault(saved);
    else
        qor::path_cleardefault();
}

// Both are messages of the application object once the path layer has
// added them to its class.
TEST(PathMessages, TheApplicationObjectAnswersThem) {
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    // The handlers are only looked up here, not called.
    EXPECT_NE(typedmess_lookup(app, gensym("sendapppath"), 1), nullptr);
    EXPECT_NE(typedmess_lookup(app, gensym("pathtest"), 1), nullptr);
}

} // namespace
