/*
** tests/projects/dependencies/dependency_list_test.cpp
** The dependency list of a patcher: its declared dependencies as explicit
** records, found on the search path with their disk size or kept with
** folder 0, one record per name, rebuilt on refresh; the patcher's
** "dependency dumpall" printing it; what objects report they use; and
** "dependency build" writing a collective.
*/
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "files/paths/path_internal.h"
#include "patcher/dependencies/patcher_dependencies.h"
#include "patcher/patcher_fixture.h"
#include "files/loading/loading_hooks.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_directory.h"
#include "projects/collectives/collective_writer.h"
#include "projects/dependencies/dependency_list.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/object_box.h"

#include "patcher/document/patcher_document.h"
#include "patcher/editing/patcher_editing.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/fileusage.h"
#include "qor/json.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {
namespace {

constexpr uint32_t kText = 0x54455854; // 'TEXT'

class DependencyList : public PatcherTest {
protected:
    // Makes the temporary folder the default one, which is how a bare name such as dl_data.txt is
    // found. The old default is read first because TearDown needs it.
    void SetUp() override {
        PatcherTest::SetUp();
        fileformat_init();
        folder.put("dl_data.txt", "0123456789");
        folder.put("dl_other.txt", "abc");
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        previous = path_getdefault();
        path_setdefault(path, 0);
    }
    void TearDown() override {
        // An old default with a negative id is put back; with 0 or above the default is cleared
        // instead. The base fixture is then torn down while the file formats are still set up.
        if (previous < 0)
            path_restoredefault(previous);
        else
            qor::path_cleardefault();
        PatcherTest::TearDown();
        fileformat_shutdown();
        filekind_shutdown();
    }
    // One record as a test compares it. The defaulted comparison takes in the name, flags, folder,
    // size and sources, so comparing two lists of rows checks the order of the records too. A path
    // of 0 stands for a record with no folder, as for dl_missing.txt.
    struct Row {
        std::string name;
        qlong flags, path, size;
        std::vector<std::string> sources;
        bool operator==(const Row &) const = default;
    };
    static std::vector<Row> rows(object *list) {
        std::vector<Row> out;
        for (qlong i = 0; i < dependencylist_getsize(list); i++) {
            object *d = dependencylist_getindex(list, i);
            Row r{object_attr_getsym(d, gensym("name"))->name,
                  object_attr_getlong(d, gensym("flags")),
                  object_attr_getlong(d, gensym("path")),
                  object_attr_getlong(d, gensym("diskfilesize")),
                  {}};
            // Both start at zero and null so that the call allocates the atoms itself; they are
            // then this code's to free.
            qlong n = 0;
            atom *v = nullptr;
            if (object_attr_getvalueof(d, gensym("sources"), &n, &v) == QERR_NONE && v) {
                for (qlong k = 0; k < n; k++)
                    r.sources.push_back(atom_getsym(v + k)->name);
                sysmem_freeptr(v);
            }
            out.push_back(r);
        }
        return out;
    }
    TempFolder folder{"qor_dependencylist"};
    int16_t path = 0;
    int16_t previous = 0;
};

TEST_F(DependencyList, DeclaredDependenciesAreExplicitRecordsFoundOrNot) {
    object *p = patcher();
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_data.txt"), kText), 0);
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_missing.txt"), 0), 0);
    // Names a file already declared, with another type: the first record stays and no second one
    // is made, which leaves two rows for three declarations.
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_data.txt"), 0x666f6c64), 0); // 'fold'
    object *list = dependencylist_new(p);
    ASSERT_TRUE(list);
    EXPECT_EQ(rows(list), (std::vector<Row>{
                              {"dl_data.txt", 1, path, 10, {""}},
                              {"dl_missing.txt", 1, 0, 0, {""}},
                          }))
        << "one record per name; found on the search path with its size";
    EXPECT_EQ(dependencylist_getindex(list, 2), nullptr);
    EXPECT_EQ(dependencylist_getindex(list, -1), nullptr);

    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_other.txt"), kText), 0);
    dependencylist_refresh(list);
    EXPECT_EQ(rows(list).size(), 3u);
    EXPECT_EQ(rows(list)[2], (Row{"dl_other.txt", 1, path, 3, {""}}));
    object_free(list);

    EXPECT_EQ(dependencylist_new(nullptr), nullptr);
    EXPECT_EQ(dependencylist_getsize(nullptr), 0);
}

TEST_F(DependencyList, DumpallPrintsTheListThePatcherKeeps) {
    object *p = patcher();
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_data.txt"), kText), 0);
    PostCapture posts;
    atom a;
    atom_setsym(&a, gensym("dumpall"));
    // Goes through the patcher's own message, with the word dumpall as its argument, so the list
    // printed is the one the patcher keeps for itself.
    object_method_typed(p, gensym("dependency"), 1, &a, nullptr);
    // A bar is put after each posted line, so the "|" in the flags string below proves that no
    // other flag's name follows on that line.
    std::string all;
    for (const auto &line : posts.lines())
        all += line.text + "|";
    for (const char *expected :
         {"dependencies: 1 total", "  name=dl_data.txt", "    flags=DEPENDENCY_FLAG_EXPLICIT|",
          "    diskfilesize=10", "    diskfilemodtime=20"}) // this century: dates agree
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " in " << all;
    EXPECT_EQ(jpatcher_getdependencylist(p), jpatcher_getdependencylist(p)) << "kept";
}

// An object box holding an abstraction: the file is a record of the
// patcher's walk, and what the abstraction declares is listed with the
// file as its source, not as explicit.
TEST_F(DependencyList, AnAbstractionIsListedAndWalkedWithItsFileAsSource) {
    const std::string abstraction =
        "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], \"boxes\" : [ ], "
        "\"lines\" : [ ], \"dependencies\" : [ { \"name\" : \"dl_other.txt\", "
        "\"type\" : \"TEXT\" } ] } }";
    folder.put("dl_abs.qorpat", abstraction);
    object *p = patcher();
    record(p)->vol = path;
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_data.txt"), kText), 0);
    object *box = qor::test::make_object_box(p, "dl_abs");
    ASSERT_TRUE(box);
    ASSERT_TRUE(jpatcher_is_patcher(jbox_get_object(box))) << "the abstraction loaded";

    object *list = dependencylist_new(p);
    // The declared file comes first, then the file met in walking the boxes, then what that file
    // declares. Flags are 1 for the declared file and 0 for the other two; only dl_other.txt
    // carries the abstraction's file as its source.
    EXPECT_EQ(rows(list), (std::vector<Row>{
                              {"dl_data.txt", 1, path, 10, {""}},
                              {"dl_abs.qorpat", 0, path, qlong(abstraction.size()), {""}},
                              {"dl_other.txt", 0, path, 3, {"dl_abs.qorpat"}},
                          }));
    object_free(list);
}

// "dependency build" asks where to write, then writes a collective whose
// main entry is the patcher's document: it opens with the collectives'
// own reader and the stored text reads back as the patcher's document.
int16_t g_buildfolder = 0;
// Takes the place of the save dialog and answers at once, as if a name had been picked. It reads
// the folder from a global because a plain function can't carry one. The caller's name buffer must
// hold 14 bytes, the name and its terminator.
qerr choose_built(char *name, int16_t *path, uint32_t *type, const uint32_t *, qlong, int16_t,
                  const char *, const char *, const char *, qlong) {
    std::strcpy(name, "dl_built.qorc");
    *path = g_buildfolder;
    *type = 0x77714063; // 'wq@c'
    return QERR_NONE;
}

TEST_F(DependencyList, BuildWritesACollectiveWhoseMainEntryIsThePatcher) {
    object *p = patcher();
    object_attr_setsym(p, gensym("title"), gensym("dl_main"));
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_data.txt"), kText), 0);
    const LoadingHooks installed = loading_hooks();
    loading_hooks().jdialog_savefile = choose_built;
    g_buildfolder = path;
    atom a;
    atom_setsym(&a, gensym("build"));
    object_method_typed(p, gensym("dependency"), 1, &a, nullptr);
    loading_hooks() = installed;

    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("dl_built.qorc", path, &fh, PATH_READ_PERM), 0);
    std::vector<CollectiveEntry> entries;
    ASSERT_EQ(collective_loaddirectory(fh, entries, nullptr, "dl_built.qorc", false), 0);
    sysfile_close(fh);
    // One entry, though dl_data.txt is declared too: the declared text file isn't carried into
    // this collective.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].filename, "dl_main");
    EXPECT_EQ(entries[0].type, 0x4a534f4eu); // 'JSON'
    EXPECT_EQ(entries[0].flags, uint64_t(COLLENTRY_LOADATOPEN | COLLENTRY_MAIN));
    EXPECT_EQ(entries[0].offset, 16u) << "right after the header";

    object *collective = xpcoll_open("dl_built.qorc", path, 0x77714063, 0, 0, 0, nullptr);
    ASSERT_TRUE(collective);
    filehandle stored = nullptr;
    const int16_t vol = xpcoll_getvol(collective);
    // No name is given, so this opens the collective's main entry. The volume id alone says which
    // collective is meant.
    ASSERT_EQ(xpcoll_openfile(nullptr, vol, &stored, PATH_READ_PERM), 0);
    std::string text(entries[0].size, '\0');
    qlong count = qlong(text.size());
    ASSERT_EQ(sysfile_read(stored, &count, text.data()), 0);
    sysfile_close(stored);
    // Lets go of the collective until its volume id finds nothing, whatever the number of
    // references held; this fixture's TearDown has no step for it.
    while (object *open = xpcoll_fromvolid(vol))
        xpcoll_dereference(open);
    dictionary *expected = dictionary_new();
    jpatcher_appendtodictionary(p, expected);
    object *reader = jsonreader_new();
    atom value;
    ASSERT_EQ(jsonreader_parse(reader, text.c_str(), &value), 0);
    // The parsed value outlives the reader. It is this test's to free, while `inner` lies within
    // it and goes with it.
    object_free(reader);
    auto *read = static_cast<dictionary *>(atom_getobj(&value));
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(read, gensym("patcher"), &inner), 0);
    symbol *title = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(inner), gensym("title"), &title);
    EXPECT_EQ(title, gensym("dl_main"));
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(inner), gensym("dependencies")));
    object_free(read);
    object_free(expected);
}

// An object that reports the files it uses, as its "fileusage" method
// is asked.
struct Reporter {
    object ob;
};
// The folder the reporters name. Their "fileusage" methods get just the object and the buffer, so
// a test sets this before it builds a list.
int16_t g_reportfolder = 0;

void reporter_fileusage(Reporter *, binbuf *b) {
    // Bit 2 is set and the file lies in the folder reported two calls further on, so the file goes
    // with the folder and gets no record of its own.
    fileusage_addfile(b, 4, gensym("dl_data.txt"), 0);
    // The name is cut to dl_other.txt. Bit 2 isn't set, so the file keeps its record although it
    // lies in the reported folder too; the report's flag 1 turns into 0x4 in the record.
    fileusage_addfile(b, 1, gensym("sub/dir/dl_other.txt"), g_reportfolder);
    fileusage_addfolder(b, g_reportfolder, 1);
    // A bare name that isn't found still gets a record, with folder 0 and size 0, whereas the next
    // call leaves no record and the unknown package gives a posted error.
    fileusage_addfilename(b, 0, gensym("dl_named.txt"));
    fileusage_makefolder(b, gensym("dl_ignored"));
    fileusage_addpackage(b, gensym("dl_nopackage"), nullptr);
}

void *reporter_new(symbol *, qlong, atom *) {
    return object_alloc(class_findbyname(gensym("box"), gensym("dl_reporter")));
}

// A box class of that name whose "fileusage" is the function given.
bool register_reporter(const char *name, void *(*maker)(symbol *, qlong, atom *),
                       void (*fileusage)(Reporter *, binbuf *)) {
    qorclass *c = class_new(name, reinterpret_cast<method>(maker), nullptr, sizeof(Reporter),
                            nullptr, ATOM_GIMME, 0);
    // ATOM_CANT goes with a method that takes a raw buffer pointer, where ATOM_GIMME above goes
    // with the maker's symbol, count and atoms.
    class_addmethod(c, qor::as_method(fileusage), "fileusage", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    return true;
}

TEST_F(DependencyList, ObjectsReportTheFilesTheyUseAndAFolderTakesWhatLiesInIt) {
    static const bool made = register_reporter("dl_reporter", reporter_new, reporter_fileusage);
    (void)made;
    g_reportfolder = path;
    object *p = patcher();
    ASSERT_TRUE(qor::test::make_object_box(p, "dl_reporter"));

    PostCapture posts;
    object *list = dependencylist_new(p);
    const std::string folder_name = std::filesystem::path(folder.dir).filename().string();
    // A folder record is known by its name in its parent folder.
    char leaf[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    ASSERT_EQ(path_getname(path, leaf, &parent), 0);
    EXPECT_EQ(rows(list), (std::vector<Row>{
                              {"dl_other.txt", 0x4, path, 3, {"dl_reporter"}},
                              {folder_name, 0x1020, parent, 0, {"dl_reporter"}},
                              {"dl_named.txt", 0, 0, 0, {"dl_reporter"}},
                          }))
        << "dl_data.txt, reported with bit 2 from inside the reported folder, went with it";
    EXPECT_EQ(posts.count("unable to locate package 'dl_nopackage', could not add to standalone"),
              1u);
    object_free(list);
}

// Reported by kind, a file reaches the buffer as "addfiletype", cut or
// found as "addfile" is, and the list takes it as a file.
void typed_fileusage(Reporter *, binbuf *b) {
    fileusage_addfiletype(b, 0, gensym("sub/dir/dl_other.txt"), g_reportfolder);
    fileusage_addfiletype(b, 0, gensym("dl_data.txt"), 0);
    // This call, with a null buffer, and the next, with a null name, add nothing, so four calls
    // leave two messages in the buffer.
    fileusage_addfiletype(nullptr, 0, gensym("dl_data.txt"), 0);
    fileusage_addfiletype(b, 0, nullptr, 0);
}

void *typed_new(symbol *, qlong, atom *) {
    return object_alloc(class_findbyname(gensym("box"), gensym("dl_typedreporter")));
}

TEST_F(DependencyList, AFileReportedByKindIsListedAsAFile) {
    g_reportfolder = path;
    binbuf *b = binbuf_new();
    // Called directly with no object, which works because the method doesn't use its first
    // argument; the buffer can then be read before a list takes part.
    typed_fileusage(nullptr, b);
    std::vector<std::string> atoms;
    qlong type_index = 0, value_offset = 0;
    // type_index and value_offset keep the place in the buffer from one call to the next, so they
    // are set to 0 once, outside the loop. A nonzero result ends it.
    for (atom a; binbuf_getatom(b, &type_index, &value_offset, &a) == 0;)
        atoms.push_back(a.a_type == ATOM_SYM    ? a.a_w.w_sym->name
                        : a.a_type == ATOM_SEMI ? ";"
                                                : std::to_string(atom_getlong(&a)));
    const std::string here = std::to_string(path);
    // A message is the receiver #CX, the method, the flags, the bare file name, the folder id and
    // a semicolon. The second file was reported with folder 0 and has the id of the folder it was
    // found in.
    EXPECT_EQ(atoms, (std::vector<std::string>{"#CX", "addfiletype", "0", "dl_other.txt", here, ";",
                                               "#CX", "addfiletype", "0", "dl_data.txt", here,
                                               ";"}));
    object_free(b);

    static const bool made = register_reporter("dl_typedreporter", typed_new, typed_fileusage);
    (void)made;
    object *p = patcher();
    ASSERT_TRUE(qor::test::make_object_box(p, "dl_typedreporter"));
    PostCapture posts;
    object *list = dependencylist_new(p);
    EXPECT_EQ(rows(list), (std::vector<Row>{
                              {"dl_other.txt", 0, path, 3, {"dl_typedreporter"}},
                              {"dl_data.txt", 0, path, 10, {"dl_typedreporter"}},
                          }));
    EXPECT_EQ(posts.count("doesn't understand"), 0u);
    object_free(list);
}

// An object whose making is counted: each load of a patcher file that
// holds one makes it again.
struct Counted {
    object ob;
};
int g_made = 0;
void *counted_new(symbol *, qlong, atom *) {
    ++g_made;
    return object_alloc(class_findbyname(gensym("box"), gensym("dl_counted")));
}

// Text of a patcher file holding one counted box and the given dependencies, so one load of it
// raises g_made by one. A comma goes before each entry but the first, and an empty argument gives
// an empty list, which ends the chain.
std::string patcher_file(const std::vector<std::string> &dependencies) {
    std::string deps;
    for (const std::string &d : dependencies)
        deps += std::string(deps.empty() ? "" : ", ") + "{ \"name\" : \"" + d +
                "\", \"type\" : \"JSON\" }";
    return "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], \"boxes\" : [ { \"box\" : "
           "{ \"maxclass\" : \"newobj\", \"text\" : \"dl_counted\", \"id\" : \"obj-1\", "
           "\"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ], \"numinlets\" : 0, "
           "\"numoutlets\" : 0 } } ], \"lines\" : [ ], \"dependencies\" : [ " +
           deps + " ] } }";
}

TEST_F(DependencyList, PatcherFilesAreLoadedAndWalkedOnceUntilTheirDatesChange) {
    static bool made = [] {
        qorclass *c = class_new("dl_counted", reinterpret_cast<method>(counted_new), nullptr,
                                sizeof(Counted), nullptr, ATOM_GIMME, 0);
        class_register(gensym("box"), c);
        return true;
    }();
    (void)made;
    folder.put("dl_lvl1.qorpat", patcher_file({"dl_lvl2.qorpat"}));
    folder.put("dl_lvl2.qorpat", patcher_file({"dl_lvl3.qorpat"}));
    folder.put("dl_lvl3.qorpat", patcher_file({}));
    object *p = patcher();
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_lvl1.qorpat"), 0x4a534f4e), 0); // 'JSON'
    g_made = 0;
    const LoadingHooks installed = loading_hooks();
    // Loadbangs raise the same counter as boxes made. Three files holding one box apiece give 3,
    // so loading a file to walk it sends no loadbang; one for each file would bring the count to
    // 6.
    loading_hooks().loadbang_patcher = [](object *) { ++g_made; };
    object *list = dependencylist_new(p);
    EXPECT_EQ(g_made, 3) << "every level loaded to be walked";
    const std::vector<Row> first = rows(list);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].name, "dl_lvl1.qorpat");
    EXPECT_EQ(first[0].flags, DEPENDENCY_FLAG_EXPLICIT);
    // The size is taken from the row itself and so isn't checked here. The source is the file one
    // level up, not the patcher at the top.
    EXPECT_EQ(first[1], (Row{"dl_lvl2.qorpat", 0, path, first[1].size, {"dl_lvl1.qorpat"}}));
    EXPECT_EQ(first[2], (Row{"dl_lvl3.qorpat", 0, path, first[2].size, {"dl_lvl2.qorpat"}}));

    // Unchanged files: their results are copied, nothing is loaded.
    dependencylist_refresh(list);
    EXPECT_EQ(g_made, 3);
    EXPECT_EQ(rows(list), first);
    dependencylist_refresh(list);
    EXPECT_EQ(g_made, 3);
    EXPECT_EQ(rows(list), first);

    // A changed date at the second level reloads that file alone.
    uint64_t date = 0;
    ASSERT_EQ(path_getfilemoddate("dl_lvl2.qorpat", path, &date), 0);
    // The date moves by 10 while the contents stay the same, so a changed date alone makes the
    // file load again: 3 becomes 4. The third level's result is still copied, since its own date
    // hasn't changed.
    ASSERT_EQ(path_setfilemoddate("dl_lvl2.qorpat", path, date + 10), 0);
    dependencylist_refresh(list);
    EXPECT_EQ(g_made, 4) << "the changed file alone; what it leads to is unchanged";
    loading_hooks() = installed;
    EXPECT_EQ(rows(list).size(), 3u);
    EXPECT_EQ(rows(list)[2], first[2]);
    object_free(list);
}

TEST_F(DependencyList, AFolderWalkAddsItsFilesAsMembersUntilSomethingElseReportsThem) {
    namespace fs = std::filesystem;
    fs::create_directories(folder.full("dl_media/inner"));
    folder.put("dl_media/a.txt", "a");
    folder.put("dl_media/b.txt", "bb");
    // Neither this file nor the one in the inner folder appears in the rows: the walk takes the
    // visible files lying directly in the folder.
    folder.put("dl_media/.hidden", "h");
    folder.put("dl_media/inner/deep.txt", "not walked");
    object *p = patcher();
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_media"), 0x666f6c64), 0); // 'fold'
    ASSERT_EQ(jpatcher_adddependency(p, gensym("b.txt"), kText), 0);
    object *list = dependencylist_new(p);
    int16_t media = 0;
    ASSERT_EQ(path_frompathname((folder.full("dl_media") + "/").c_str(), &media, nullptr), 0);
    // b.txt is met twice, in the folder and as a declaration of its own. It stays one record but
    // gets both sources, and has the explicit flag instead of the from-folder one that a.txt
    // keeps.
    EXPECT_EQ(rows(list), (std::vector<Row>{
                              {"dl_media", DEPENDENCY_FLAG_EXPLICIT, 0, 0, {""}},
                              {"a.txt", DEPENDENCY_FLAG_FROMONLYFOLDER, media, 1, {"dl_media"}},
                              {"b.txt", DEPENDENCY_FLAG_EXPLICIT, media, 2, {"dl_media", ""}},
                          }));
    object_free(list);
}

TEST_F(DependencyList, ReportsFromAnywhereInsideAReportedFolderGoWithIt) {
    namespace fs = std::filesystem;
    fs::create_directories(folder.full("dl_kit/sub/deeper"));
    folder.put("dl_kit/sub/deeper/x.txt", "x");
    folder.put("dl_kit/sub/y.txt", "yy");
    int16_t kit = 0, deeper = 0, sub = 0;
    ASSERT_EQ(path_frompathname((folder.full("dl_kit") + "/").c_str(), &kit, nullptr), 0);
    ASSERT_EQ(path_frompathname((folder.full("dl_kit/sub/deeper") + "/").c_str(), &deeper, nullptr), 0);
    ASSERT_EQ(path_frompathname((folder.full("dl_kit/sub") + "/").c_str(), &sub, nullptr), 0);
    object *list = dependencylist_new(patcher());
    binbuf *b = binbuf_new();
    // The file lies two levels below dl_kit, and that folder is reported last: neither depth nor
    // order keeps the file from being absorbed.
    fileusage_addfile(b, 4, gensym("x.txt"), deeper);  // bit 2: absorbed
    fileusage_addfile(b, 0, gensym("y.txt"), sub);     // neither bit: kept
    fileusage_addfolder(b, sub, 0);                    // a folder inside: absorbed
    fileusage_addfolder(b, kit, 0);
    // The messages in the buffer are addressed to #CX, so the list is bound to that symbol while
    // they are evaluated. What was bound before is put back, or later messages to #CX would still
    // go to this list.
    symbol *cx = gensym("#CX");
    object *bound = cx->thing;
    cx->thing = list;
    binbuf_eval(b, 0, nullptr, nullptr);
    cx->thing = bound;
    freeobject(b);
    // The four reports are still four records here; what lies in a reported folder is taken out
    // when the build consolidates the list, leaving y.txt and dl_kit.
    ASSERT_EQ(dependencylist_getsize(list), 4);
    object *writer = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("dl_consolidated.wqf", path, &writer), 0);
    EXPECT_EQ(dependencylist_buildcollective(list, writer, 0), 0); // consolidates
    xpcoll_endwrite(writer);
    object_free(writer);
    std::vector<std::string> names;
    for (const Row &r : rows(list))
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"y.txt", "dl_kit"}));
    // A folder found on disk is not carried; nothing here is excluded.
    EXPECT_EQ(dependencylist_getfilteredsize(list, 1), 1);
    EXPECT_EQ(dependencylist_buildtofile(list, gensym("x"), path), -1);
    object_free(list);
}

TEST_F(DependencyList, APatcherOutsideTheBoxNamespaceContributesNothing) {
    object *p = patcher();
    ASSERT_EQ(jpatcher_adddependency(p, gensym("dl_data.txt"), kText), 0);
    // The namespace is changed before the list is made. A list still comes back, but empty,
    // despite the declaration above; after the namespace goes back to box, the refresh fills it.
    object_attr_setsym(p, gensym("classnamespace"), gensym("dsp.gen"));
    object *list = dependencylist_new(p);
    EXPECT_EQ(dependencylist_getsize(list), 0);
    EXPECT_EQ(dependencylist_getnamed(list, gensym("dl_data"), &kText, 1), nullptr);
    object_attr_setsym(p, gensym("classnamespace"), gensym("box"));
    dependencylist_refresh(list);
    // Found by its name with a suffix of a listed type.
    EXPECT_NE(dependencylist_getnamed(list, gensym("dl_data"), &kText, 1), nullptr);
    // With no types to supply a suffix, the bare dl_data doesn't match the record dl_data.txt; the
    // call above matched it through the one-element array holding 'TEXT'.
    EXPECT_EQ(dependencylist_getnamed(list, gensym("dl_data"), nullptr, 0), nullptr);
    object_free(list);
}

} // namespace
} // namespace qor::test
