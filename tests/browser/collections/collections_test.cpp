// Collections: each kind written and read back, list files with
// containers and full names, the user folder, the factory list and the
// packages in that order, the manager's notices, names that cannot be
// file names, and renaming and deleting.
#include "collection_fixture.h"

#include "tests/core/registry_fixtures.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qor::test::collections {
namespace {

// Copies the names into strings, so the caller may free the array as soon as this returns. A null
// array gives an empty list, since the count starts at 0 and the loop never runs. Each atom must
// hold a symbol, as its name is read without a type check.
std::vector<std::string> names_of(atomarray *a) {
    std::vector<std::string> out;
    qlong n = 0;
    atom *atoms = nullptr;
    if (a)
        atomarray_getatoms(a, &n, &atoms);
    for (qlong i = 0; i < n; i++)
        out.push_back(atom_getsym(atoms + i)->name);
    return out;
}

// Lets an expected list be written in place as bare literals, which compare by content as strings
// and not by pointer.
std::vector<std::string> texts(std::initializer_list<const char *> t) { return {t.begin(), t.end()}; }

// Builds a file list whose contents are string objects, one for each file, in the order given. The
// caller owns the collection and has to free it.
collection *make_list(const char *name, std::initializer_list<const char *> files) {
    std::vector<atom> atoms;
    for (const char *f : files) {
        atom a;
        atom_setobj(&a, string_new(f));
        // Copying the atom copies only its pointer to the string object, so the vector and the
        // loop below share one string for each file.
        atoms.push_back(a);
    }
    collection *c = collection_new(gensym(name), COLLECTION_KIND_FILELIST, qlong(atoms.size()),
                                   atoms.data());
    // Only the strings made here are released. The collection has to keep its own hold on the
    // contents, because the tests read the texts after this function has returned.
    for (atom &a : atoms)
        object_free(atom_getobj(&a));
    return c;
}

using CollectionFiles = CollectionPlaces;

// Takes a file list and a query through a write and a read by name. The quotes, apostrophe and
// space in the second file name show that the JSON escaping undoes itself.
TEST_F(CollectionFiles, EachKindWrittenAndReadBack) {
    collection *list = make_list("Drums", {"kick.wav", "it's \"odd\".wav"});
    atom words[2];
    atom_setsym(words, gensym("kind:audio"));
    atom_setsym(words + 1, gensym("lastadded:5"));
    collection *query = collection_new(gensym("New"), COLLECTION_KIND_QUERY, 2, words);
    ASSERT_EQ(collection_write(list, 0), QERR_NONE);
    ASSERT_EQ(collection_write(query, 0), QERR_NONE);

    // The file keeps the keys in their order.
    const std::string text = home.text(std::string("Documents/") + path_userqorfoldername() +
                                       "/collections/Drums.qorcoll");
    // Stops here when the text has no "name" key, since the order checks below would then have
    // nothing to compare.
    ASSERT_NE(text.find("\"name\""), std::string::npos);
    EXPECT_LT(text.find("\"name\""), text.find("\"type\""));
    EXPECT_LT(text.find("\"type\""), text.find("\"contents\""));

    // Both kinds go through the same lookup by name. What comes back is a separate collection that
    // the loop frees itself, while the written ones live on until the end.
    for (collection *written : {list, query}) {
        collection *back = collection_getnamedinvol(nullptr, 0, collection_getname(written));
        ASSERT_NE(back, nullptr) << collection_getname(written)->name;
        // The names compare as symbol pointers. gensym gives one symbol for one text, so equal
        // pointers mean equal names.
        EXPECT_EQ(collection_getname(back), collection_getname(written));
        EXPECT_EQ(collection_gettype(back), collection_gettype(written));
        EXPECT_EQ(collection_texts(back), collection_texts(written));
        object_free(back);
    }
    // The loop only shows that the copy equals the original. Checking the original against
    // literals ties both of them to the intended texts.
    EXPECT_EQ(collection_texts(list), texts({"kick.wav", "it's \"odd\".wav"}));
    object_free(list);
    object_free(query);
}

TEST_F(CollectionFiles, KindsNamesAndWhatIsNeverWritten) {
    // An empty name and a null name both yield no collection, so there is nothing to free after
    // these two calls.
    EXPECT_EQ(collection_new(gensym(""), COLLECTION_KIND_FILELIST, 0, nullptr), nullptr);
    EXPECT_EQ(collection_new(nullptr, COLLECTION_KIND_FILELIST, 0, nullptr), nullptr);
    // Kinds 1, 2 and 4 have type names of their own. The gap at 3 and the value 9 beyond them both
    // read as "unknown", so a number outside the known kinds still gets a usable type symbol.
    const struct {
        qlong kind;
        const char *type;
    } kinds[] = {{1, "container"}, {2, "filelist"}, {3, "unknown"}, {4, "query"}, {9, "unknown"}};
    for (const auto &k : kinds) {
        collection *c = collection_new(gensym("k"), k.kind, 0, nullptr);
        EXPECT_STREQ(collection_gettype(c)->name, k.type) << k.kind;
        object_free(c);
    }
    // A missing "type" reads as 0; no "contents", no collection.
    dictionary *untyped = dictionary_fromjson(R"({"name": "u", "contents": ["a"]})");
    collection *u = collection_fromdictionary(untyped);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(collection_getkind(u), 0);
    // A collection of kind 0 can be made from a dictionary but not cloned, so callers of the clone
    // have to expect null.
    EXPECT_EQ(collection_clone(u), nullptr);
    object_free(u);
    object_free(untyped);
    dictionary *nocontents = dictionary_fromjson(R"({"name": "u", "type": "query"})");
    EXPECT_EQ(collection_fromdictionary(nocontents), nullptr);
    object_free(nocontents);

    // A container answers 0 and writes nothing of its own.
    dictionary *member = dictionary_fromjson(R"({"name": "Kicks", "type": "filelist", "contents": []})");
    // The member goes in as a dictionary object and not as a finished collection. The test drops
    // its own reference right after the box is made, before the write.
    atom a;
    atom_setobj(&a, member);
    collection *box = collection_new(gensym("Box"), COLLECTION_KIND_CONTAINER, 1, &a);
    object_free(member);
    EXPECT_EQ(collection_write(box, 0), QERR_NONE);
    // QERR_NONE from a container is no sign that a file exists. Neither the box nor the file list
    // inside it has been written.
    EXPECT_FALSE(std::filesystem::exists(user_dir() + "/Box.qorcoll"));
    EXPECT_FALSE(std::filesystem::exists(user_dir() + "/Kicks.qorcoll"));
    object_free(box);
}

// A name becomes a file name: none of these may touch a file outside the
// folder, or any file at all.
TEST_F(CollectionFiles, NamesThatCannotBeFileNamesMakeAndDeleteNothing) {
    home.put("outside.qorcoll", "{}");
    // A real collection to rename from. Without it the renames below would fail for want of a
    // source, and the new name would not be what is tested.
    user_file("ok.qorcoll", file_list("ok", ""));
    // Covers separators of both kinds, a leading dot, a control character, the parent folder and
    // length. The 250 characters plus the 8 of ".qorcoll" make 258, more than the 255 that common
    // file systems allow for one name.
    const std::string refused[] = {"../outside", "a/b", "a\\b", ".hidden", "tab\there",
                                   std::string(250, 'x'), ".."};
    // Each name is tried in the three calls that turn a name into a path: write, delete and
    // rename. All three have to refuse it, since a check in one of them does not protect the
    // others.
    for (const std::string &name : refused) {
        collection *c = make_list(name.c_str(), {"x"});
        EXPECT_EQ(collection_write(c, 0), QERR_GENERIC) << name;
        object_free(c);
        EXPECT_EQ(collection_deletenamed(gensym(name.c_str())), QERR_GENERIC) << name;
        EXPECT_EQ(collection_renamenamed(gensym("ok"), gensym(name.c_str())), QERR_GENERIC) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(home.full("outside.qorcoll")));
    // Comparing the whole tree catches a stray file under any name. It also shows that the refused
    // renames left their source where it was.
    EXPECT_EQ(test::folder_tree(user_dir()), (std::set<std::string>{"ok.qorcoll"}));
    // The rule must not be too strict either: spaces inside a name and letters outside ASCII are
    // accepted.
    EXPECT_TRUE(collection_name_isfilename("Drums and Bass"));
    EXPECT_TRUE(collection_name_isfilename("ünïcode"));
}

TEST_F(CollectionFiles, ListFilesNameMembersOfContainersByFullName) {
    // Four entries, of which two are usable: the bare string and the entry without a name are
    // passed over. The nesting goes two containers deep, so that full names of two and of three
    // parts occur.
    dictionary *d = dictionary_fromjson(R"({"collections": [
        {"name": "Drums", "type": "container", "contents": [
            {"name": "Kicks", "type": "filelist", "contents": ["k1.wav"]},
            {"name": "Deep", "type": "container", "contents": [
                {"name": "Snares", "type": "query", "contents": ["kind:audio", "snare"]}]}]},
        {"name": "Pads", "type": "filelist", "contents": ["pad.wav", 7]},
        "not a collection",
        {"type": "filelist", "contents": []}]})");
    collectionlist *list = collectionlist_fromdictionary(d);
    object_free(d);
    ASSERT_NE(list, nullptr);
    // Counts top-level collections only, Drums and Pads. The members inside Drums are not added,
    // so valid indexes are 0 and 1, and both 2 and -1 give null.
    EXPECT_EQ(collectionlist_getsize(list), 2);
    EXPECT_EQ(collectionlist_getindex(list, 2), nullptr);
    EXPECT_EQ(collectionlist_getindex(list, -1), nullptr);
    qlong n = 0;
    symbol **names = nullptr;
    // The array of names belongs to the caller and is released with sysmem_freeptr. The symbols it
    // points to are not freed.
    ASSERT_EQ(collectionlist_getnames(list, &n, &names), QERR_NONE);
    std::vector<std::string> all;
    for (qlong i = 0; i < n; i++)
        all.push_back(names[i]->name);
    sysmem_freeptr(names);
    // The walk goes into a container where it stands, so its members come before Pads. Containers
    // add their name as a prefix but get no entry of their own, which is why "Drums" and
    // "Drums/Deep" are absent.
    EXPECT_EQ(all, texts({"Drums/Kicks", "Drums/Deep/Snares", "Pads"}));

    // The lookup takes the full name, yet the collection found keeps its short one. It is part of
    // the list and is not freed here; it must not be used after the list is gone.
    collection *kicks = collectionlist_getnamed(list, gensym("Drums/Kicks"));
    ASSERT_NE(kicks, nullptr);
    EXPECT_STREQ(collection_getname(kicks)->name, "Kicks");
    EXPECT_NE(collectionlist_getnamed(list, gensym("Drums/Deep/Snares")), nullptr);
    // Neither a container's own name nor a member's name without its path finds anything.
    EXPECT_EQ(collectionlist_getnamed(list, gensym("Drums")), nullptr);
    EXPECT_EQ(collectionlist_getnamed(list, gensym("Kicks")), nullptr);
    // The number 7 in the contents is kept and reads as the text "7", unlike a wrong entry in the
    // list of collections, which is dropped.
    EXPECT_EQ(collection_texts(collectionlist_getnamed(list, gensym("Pads"))), texts({"pad.wav", "7"}));

    // Written and read again, the list is the same.
    ASSERT_EQ(collectionlist_write(list, "list.json", folder_id(home.dir)), QERR_NONE);
    collectionlist *again = nullptr;
    ASSERT_EQ(collectionlist_read("list.json", folder_id(home.dir), &again), QERR_NONE);
    EXPECT_EQ(collection_texts(collectionlist_getnamed(again, gensym("Drums/Deep/Snares"))),
              texts({"kind:audio", "snare"}));
    // Each of its file lists and queries into one folder, "collections".
    EXPECT_EQ(collectionlist_writeindividual(again, 0), QERR_NONE);
    // Pads is the one file made. The members named with a path, such as "Drums/Kicks", leave no
    // file, and the call still returns QERR_NONE.
    EXPECT_EQ(test::folder_tree(user_dir()), (std::set<std::string>{"Pads.qorcoll"}));
    EXPECT_FALSE(std::filesystem::exists(home.full(std::string("Documents/") +
                                                   path_userqorfoldername() + "/Collections")));
    object_free(again);
    object_free(list);

    collectionlist *none = nullptr;
    home.put("empty.json", R"({"collections": []})");
    // A readable file without a single collection fails just as a missing file does. In both cases
    // the output stays null, so a caller has nothing to free.
    EXPECT_EQ(collectionlist_read("empty.json", folder_id(home.dir), &none), QERR_GENERIC);
    EXPECT_EQ(collectionlist_read("missing.json", folder_id(home.dir), &none), QERR_GENERIC);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(collectionlist_todictionary(nullptr), nullptr);
}

TEST_F(CollectionPlaces, SourcesAreTakenUserFactoryPackagesInThatOrder) {
    // Nothing anywhere: no names, and an empty array of collections.
    std::filesystem::remove_all(user_dir());
    // A value that is not null and not an array, so the check for null below proves that the call
    // cleared the output on failure. It must never be read or freed as an array.
    atomarray *names = reinterpret_cast<atomarray *>(this);
    EXPECT_EQ(collection_getallnames(&names, COLLECTION_SOURCE_ALL), QERR_GENERIC);
    EXPECT_EQ(names, nullptr);
    atomarray *all = nullptr;
    // Unlike the names call above, this one succeeds when there is nothing and hands back an empty
    // array, which the caller still has to free.
    ASSERT_EQ(collection_getall(&all, COLLECTION_SOURCE_ALL), QERR_NONE);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(atomarray_getsize(all), 0);
    object_free(all);

    std::filesystem::create_directories(user_dir());
    // "Drums" is put in all three sources with a different file in each, so the contents of a
    // found collection tell which source it came from.
    user_file("Drums.qorcoll", file_list("Drums", R"("user.wav")"));
    user_file("notes.txt", "not a collection");
    factory(R"({"collections": [)" + file_list("Drums", R"("factory.wav")") + ", " +
            file_list("Bass", R"("bass.wav")") + "]}");
    package("Synths", {{"Pads.qorcoll", file_list("Pads", R"("pad.wav")")},
                       {"Drums.qorcoll", file_list("Drums", R"("package.wav")")}});
    // A kept-aside copy of the right type lists under its name before the suffix.
    const int16_t second = package("Extra", {{"a.qorcoll.bak", file_list("a", R"("a.wav")")}});
    // The type code is packed with its first character in the highest byte. It marks the .bak file
    // as a collection, which its extension alone would not.
    t_fileinfo info{uint32_t('q') << 24 | uint32_t('Q') << 16 | uint32_t('u') << 8 | 'r', 0, 0, 0};
    ASSERT_EQ(path_setfileinfo("a.qorcoll.bak", second, &info), QERR_NONE);

    ASSERT_EQ(collection_getallnames(&names, COLLECTION_SOURCE_ALL), QERR_NONE);
    // One name from the user folder, two from the factory list and three from the packages.
    // Duplicates are kept, and Synths lists Drums before Pads although Pads is given first above.
    EXPECT_EQ(names_of(names), texts({"Drums", "Drums", "Bass", "Drums", "Pads", "a"}));
    object_free(names);
    ASSERT_EQ(collection_getallnames(&names, COLLECTION_SOURCE_PACKAGES), QERR_NONE);
    EXPECT_EQ(names_of(names), texts({"Drums", "Pads", "a"}));
    object_free(names);

    // Leaving a source out of the mask exposes the next one in order. "Drums" gives user.wav with
    // all sources, factory.wav without the user folder and package.wav with packages alone.
    const struct {
        const char *name;
        qlong sources;
        const char *first_file; // null: not found
    } finds[] = {
        {"Drums", COLLECTION_SOURCE_ALL, "user.wav"},
        {"Drums", COLLECTION_SOURCE_FACTORY | COLLECTION_SOURCE_PACKAGES, "factory.wav"},
        {"Drums", COLLECTION_SOURCE_PACKAGES, "package.wav"},
        {"Bass", COLLECTION_SOURCE_ALL, "bass.wav"},
        {"Bass", COLLECTION_SOURCE_USER, nullptr},
        {"Pads", COLLECTION_SOURCE_ALL, "pad.wav"},
        {"Nowhere", COLLECTION_SOURCE_ALL, nullptr},
    };
    for (const auto &f : finds) {
        collection *c = collection_findnamed(gensym(f.name), f.sources);
        if (!f.first_file) {
            EXPECT_EQ(c, nullptr) << f.name;
            continue;
        }
        ASSERT_NE(c, nullptr) << f.name << " " << f.sources;
        EXPECT_EQ(collection_texts(c), texts({f.first_file})) << f.name << " " << f.sources;
        object_free(c);
    }

    ASSERT_EQ(collection_getall(&all, COLLECTION_SOURCE_ALL), QERR_NONE);
    // Six, the same count as the names: collections of one name are not merged across sources.
    EXPECT_EQ(atomarray_getsize(all), 6);
    object_free(all);
    const std::vector<collection_packagefolder> folders = collection_packagefolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].package, "Synths");
    EXPECT_EQ(folders[1].package, "Extra");
}

TEST_F(CollectionPlaces, TheManagerTellsWritesAndDeletesAndRenamesKeepOneFile) {
    std::vector<Heard> journal;
    qorclass *c = listener_class("collection_listener");
    // The listener records each notice in the journal, so the journal has to outlive the client.
    // That is why the client is detached and freed before the test ends.
    Listener *client = listener_new(c, &journal);
    object *manager = collection_manager();
    ASSERT_NE(manager, nullptr);
    // The manager is also reachable through its symbol, and both ways must give the same object or
    // listeners would attach to the wrong one.
    EXPECT_EQ(gensym("##collectionmanager##")->thing, manager);
    ASSERT_EQ(object_attach_byptr(client, manager), QERR_NONE);

    collection *drums = make_list("Drums", {"kick.wav"});
    ASSERT_EQ(collection_write(drums, 0), QERR_NONE);
    object_free(drums);
    // The same name: nothing written, nothing deleted.
    EXPECT_EQ(collection_renamenamed(gensym("Drums"), gensym("Drums")), QERR_NONE);
    EXPECT_TRUE(std::filesystem::exists(user_dir() + "/Drums.qorcoll"));
    // A missing source fails before anything is written, so "Other" never appears in the journal
    // checked below.
    EXPECT_EQ(collection_renamenamed(gensym("Gone"), gensym("Other")), QERR_GENERIC);
    // A rename writes the new file and then deletes the old one. An interruption between the two
    // leaves two copies and not none.
    ASSERT_EQ(collection_renamenamed(gensym("Drums"), gensym("Beats")), QERR_NONE);
    EXPECT_EQ(test::folder_tree(user_dir()), (std::set<std::string>{"Beats.qorcoll"}));
    collection *beats = collection_getnamedinvol(nullptr, 0, gensym("Beats"));
    EXPECT_EQ(collection_texts(beats), texts({"kick.wav"}));
    object_free(beats);
    ASSERT_EQ(collection_deletenamed(gensym("Beats")), QERR_NONE);
    // The second delete finds no file. It reports an error and sends no notice, so the journal
    // holds a single "delete Beats".
    EXPECT_EQ(collection_deletenamed(gensym("Beats")), QERR_GENERIC);

    std::vector<std::string> heard;
    // The data of a notice is the name symbol and not the collection. It can still be read here,
    // long after the collections themselves were freed.
    for (const Heard &h : journal)
        heard.push_back(std::string(h.message->name) + " " + static_cast<symbol *>(h.data)->name);
    // Four notices for the calls that changed a file. The rename accounts for the two in the
    // middle, "modified Beats" before "delete Drums"; the rename to the same name and the failed
    // calls add none.
    EXPECT_EQ(heard, texts({"modified Drums", "modified Beats", "delete Drums", "delete Beats"}));
    object_detach_byptr(client, manager);
    object_free(client);
}

TEST_F(CollectionPlaces, UpdatingFromADictionaryWritesEachCollection) {
    EXPECT_EQ(collection_updatefromdictionary(nullptr), QERR_GENERIC);
    // The key is there, but its only entry is no collection. An update that finds nothing to write
    // is an error, like a null dictionary.
    dictionary *none = dictionary_fromjson(R"({"collections": ["x"]})");
    EXPECT_EQ(collection_updatefromdictionary(none), QERR_GENERIC);
    object_free(none);
    std::filesystem::remove_all(user_dir());
    dictionary *d = dictionary_fromjson(("{\"collections\": [" + file_list("One", R"("1.wav")") +
                                         ", " + file_list("../Two", R"("2.wav")") + "]}")
                                            .c_str());
    // Succeeds although "../Two" cannot become a file name: a refused entry is skipped without
    // failing the others. The user folder was removed above, so the write also has to create it.
    EXPECT_EQ(collection_updatefromdictionary(d), QERR_NONE);
    object_free(d);
    EXPECT_EQ(test::folder_tree(user_dir()), (std::set<std::string>{"One.qorcoll"}));

    collection *one = collection_getnamedinvol(nullptr, 0, gensym("One"));
    dictionary *files = nullptr;
    // The dictionary made from a file list has one entry for each file, with the file name as its
    // key. The caller frees it apart from the collection.
    ASSERT_EQ(collection_maketestdictionary(one, &files), QERR_NONE);
    EXPECT_EQ(dictionary_getentrycount(files), 1);
    EXPECT_TRUE(dictionary_hasentry(files, gensym("1.wav")));
    object_free(files);
    object_free(one);
}

} // namespace
} // namespace qor::test::collections
