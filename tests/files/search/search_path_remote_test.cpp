// The remote path-sync object acts on a peer's word only for the session
// the remote server authenticated and made it for, and adds only folders
// that exist and are no volume's root.
#include "files/search/search_internal.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor::test::L;
using qor::test::S;

// A name that fails to resolve is reported with its text, and the test goes on with id 0.
int16_t id_of(const std::string &native) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname(native.c_str(), &path, nullptr), 0) << native;
    return path;
}

bool listed(int16_t path) { return qor::pathlink_find(*path_searchlist(), path) != nullptr; }

// The object takes the peer's name for itself and the session number. A refusal comes back as null
// and passes through the cast unchanged.
object *make_sync(qlong session) {
    atom args[] = {S("peer-object"), L(session)};
    return static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("remoteqorpathsync"), 2, args));
}

class RemotePathSync : public ::testing::Test {
protected:
    void SetUp() override {
        // The class must be registered before an object can be made by its name. It runs before
        // each test, so repeated registration has to work.
        qor::remoteqorpathsync_initclass();
        fs::create_directories(tree.full("shared/inner"));
        shared = id_of(tree.full("shared"));
    }
    // The search list outlives the test, so the folder is taken out whether or not the peer's own
    // "removepath" did so.
    void TearDown() override { path_removepath(shared); }

    // At most four arguments fit the local array, which is what two pairs for "addpaths" need. The
    // message result travels in a pointer-sized value, so it is narrowed back to an error code
    // through an integer type.
    qerr send(object *x, const char *selector, std::initializer_list<atom> args) {
        atom argv[4];
        qlong argc = 0;
        for (const atom &a : args)
            argv[argc++] = a;
        return qerr(reinterpret_cast<intptr_t>(typedmess(x, gensym(selector), int16_t(argc), argv)));
    }

    qor::test::TempFolder tree{"qor_remotesync"};
    int16_t shared = 0;
};

TEST_F(RemotePathSync, NoAuthenticatedSessionNoObject) {
    qor::test::PostCapture posts;
    for (const qlong session : {qlong(0), qlong(-1), qlong(12345)})
        EXPECT_EQ(make_sync(session), nullptr) << session;
    EXPECT_TRUE(posts.contains("not made for an authenticated remote session"));
    // This number was valid once. Having been handed out is not enough; the session must be open
    // when the object is made.
    const qlong closed = qor::remotesession_open();
    qor::remotesession_close(closed);
    EXPECT_EQ(make_sync(closed), nullptr);
    atom only_name[] = {S("peer-object")};
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("remoteqorpathsync"), 1, only_name), nullptr);
}

TEST_F(RemotePathSync, ThePeersFoldersJoinWhileItsSessionIsOpen) {
    const qlong session = qor::remotesession_open();
    object *x = make_sync(session);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getsym(x, gensym("remoteobjid")), gensym("peer-object"));
    symbol *local = object_attr_getsym(x, gensym("localobjid"));
    ASSERT_NE(local, nullptr);
    // The object is bound to a symbol, so it can be found by that name. Freeing it must clear the
    // binding, or the symbol would lead to freed memory; the last check of this test covers that.
    EXPECT_EQ(local->thing, x);

    EXPECT_EQ(send(x, "addpath", {S(tree.full("shared").c_str()), L(1)}), 0);
    EXPECT_TRUE(listed(shared));
    EXPECT_TRUE(listed(id_of(tree.full("shared/inner"))));

    atom rv{};
    // The answer is one flat array of pairs, a folder name and then its recursive flag, so the
    // loop steps by two and stops before an incomplete pair. Other folders may be listed too,
    // hence the search by name.
    ASSERT_EQ(object_method_typed(x, gensym("getallpaths"), 0, nullptr, &rv), 0);
    ASSERT_EQ(rv.a_type, ATOM_OBJ);
    auto *pairs = reinterpret_cast<atomarray *>(rv.a_w.w_obj);
    bool seen = false;
    for (qlong i = 0; i + 1 < atomarray_getsize(pairs); i += 2) {
        atom name, recursive;
        atomarray_getindex(pairs, i, &name);
        atomarray_getindex(pairs, i + 1, &recursive);
        if (std::string(atom_getsym(&name)->name).find("/shared") != std::string::npos) {
            seen = true;
            EXPECT_EQ(atom_getlong(&recursive), 1);
        }
        EXPECT_EQ(std::string(atom_getsym(&name)->name).find("/inner"), std::string::npos)
            << "root folders only";
    }
    EXPECT_TRUE(seen);
    // The returned array belongs to the caller.
    object_free(pairs);

    EXPECT_EQ(send(x, "removepath", {S(tree.full("shared").c_str())}), 0);
    EXPECT_FALSE(listed(shared));
    EXPECT_EQ(send(x, "addpath", {}), -1);
    EXPECT_EQ(send(x, "removepath", {}), -1);

    // Once the session closes the object refuses the peer's word.
    qor::remotesession_close(session);
    qor::test::PostCapture posts;
    EXPECT_EQ(send(x, "addpath", {S(tree.full("shared").c_str()), L(1)}), -1);
    // The folder was removed while the session was open, so its continued absence shows that the
    // refused message added nothing.
    EXPECT_FALSE(listed(shared));
    EXPECT_TRUE(posts.contains("remote session this object was made for is not open"));
    object_free(x);
    EXPECT_EQ(local->thing, nullptr);
}

TEST_F(RemotePathSync, MissingFoldersAndVolumeRootsAreRefused) {
    const qlong session = qor::remotesession_open();
    object *x = make_sync(session);
    ASSERT_NE(x, nullptr);
    qor::test::PostCapture posts;
    const qlong before = path_listcount(*path_searchlist());
    EXPECT_EQ(send(x, "addpath", {S(tree.full("absent").c_str()), L(1)}), -1);
    EXPECT_EQ(send(x, "addpath", {S("/"), L(0)}), -1);
    EXPECT_EQ(send(x, "addpath", {S("Qor HD:/"), L(1)}), -1);
    // The dots reduce to "absent" inside the test folder: up from "shared", down to
    // "shared/inner", then up twice. Existing folders along the way must not let the missing end
    // through.
    EXPECT_EQ(send(x, "addpath", {S(tree.full("shared/../shared/inner/../../absent").c_str())}), -1);
    EXPECT_EQ(path_listcount(*path_searchlist()), before);
    EXPECT_TRUE(posts.contains("no folder"));
    // The count of two covers the native "/" and the volume form "Qor HD:/".
    EXPECT_EQ(posts.count("refused the root folder"), 2u);

    // "addpaths" takes pairs, refusing each bad one alone.
    EXPECT_EQ(send(x, "addpaths", {S("/"), L(1), S(tree.full("shared").c_str()), L(0)}), 0);
    EXPECT_TRUE(listed(shared));
    // The pair carried flag 0, so the subfolder stays out, and the refused root before it did not
    // stop the message from answering 0.
    EXPECT_FALSE(listed(id_of(tree.full("shared/inner"))));
    object_free(x);
    qor::remotesession_close(session);
}

} // namespace
