// File kinds: the type map filled from the format table, child kinds
// chosen by the folders a file lies in, "definekind" and "dumpkinds",
// kinds of bare names, the types of a kind, and icons loaded once from the
// installation's "interfaces/fileicons".
#include "format_fixture.h"

#include "graphics/surface/image_surface.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "runtime/startup/startup_internal.h"
#include "support/post_capture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using qor::test::FormatTable;
using qor::test::PostCapture;

// Follows a file name to its kind, first through the kinds filled in with the format table and
// then through kinds that messages define or move. Words are turned into atoms and sent to the
// application object, and the outcome is read back through lookups by name, the kind objects
// themselves or posted text. Lookups that need a folder use a path id made from a native folder
// name. The icon tests add a folder of images that is found only once it has been put on the
// search path.
void define(std::vector<const char *> words) {
    std::vector<atom> args(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        char *end = nullptr;
        const long number = std::strtol(words[i], &end, 10);
        // A word counts as a number only if strtol consumed the whole of it, so "1" becomes a long
        // and "@folder" a symbol. The empty word also leaves nothing unread, and the first
        // condition keeps it a symbol.
        if (*words[i] && !*end)
            atom_setlong(&args[i], number);
        else
            atom_setsym(&args[i], gensym(words[i]));
    }
    typedmess(qor::application_object_init(), gensym("definekind"), int16_t(args.size()),
              args.data());
}

// Folds the answer and the error into one string, so that "file -1" means the fallback kind came
// back together with a failure.
std::string kind_of(const char *name, int16_t path) {
    symbol *kind = nullptr;
    const qerr err = filekind_getname(name, path, &kind);
    return std::string(kind ? kind->name : "(null)") + (err ? " -1" : "");
}

int16_t folder_of(const std::string &native) {
    int16_t path = 0;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and this function has to
    // return one.
    EXPECT_EQ(path_frompathname(native.c_str(), &path, nullptr), 0) << native;
    return path;
}

TEST_F(FormatTable, KindsComeFromSuffixAndType) {
    // The .help suffix is ambiguous, so the content decides: these two bytes give qorb, as the
    // type lookup below shows. The length is passed explicitly because the literal contains a zero
    // byte.
    put("osc.help", std::string("\x02\x00", 2));
    put("osc2.help", "text help");
    put("song.qorpat", "{}");
    put("readme.md", "words");
    std::filesystem::create_directory(temp.full("sub"));
    EXPECT_EQ(kind_of("osc.help", folder), "helpfile");
    EXPECT_EQ(kind_of("osc2.help", folder), "helpfile");
    EXPECT_EQ(kind_of("song.qorpat", folder), "patcher");
    EXPECT_EQ(kind_of("readme.md", folder), "file -1");
    EXPECT_EQ(kind_of("sub", folder), "folder -1");
    // No such file exists; the suffix alone is enough here, since .txt has a single type.
    EXPECT_EQ(kind_of("missing.txt", folder), "textfile");

    symbol *type = nullptr, *suffix = nullptr;
    filekind_gettypeandsuffix("osc.help", folder, &type, &suffix);
    EXPECT_STREQ(type->name, "qorb");
    EXPECT_STREQ(suffix->name, ".help");
    // The suffix comes back in lower case even when the table does not know it, and the type is
    // then the empty symbol.
    filekind_gettypeandsuffix("readme.MD", folder, &type, &suffix);
    EXPECT_STREQ(type->name, "");
    EXPECT_STREQ(suffix->name, ".md");

    // The first kind to claim a key keeps it.
    fileformat_add(gensym(".txt"), gensym("TEXT"), 0, nullptr, gensym("notes"));
    EXPECT_EQ(kind_of("missing.txt", folder), "textfile");
}

TEST_F(FormatTable, ChildKindsFollowTheFourInnermostFolders) {
    // Makes helpfile a child of patcher, to be chosen for a patcher file that lies in a folder
    // named help.
    define({"helpfile", "@parent", "patcher", "@folder", "help"});
    namespace fs = std::filesystem;
    // From the inside out the folders are c, b, a and help, so help is the fourth and still
    // counts. One level deeper it is the fifth and is no longer looked at.
    const std::string deep = temp.full("help/a/b/c");
    const std::string too_deep = temp.full("help/a/b/c/d");
    fs::create_directories(too_deep);
    fs::create_directories(temp.full("elsewhere"));
    struct Case {
        std::string folder;
        const char *kind;
    } cases[] = {
        {temp.full("help"), "helpfile"},
        {deep, "helpfile"},
        {too_deep, "patcher"},
        {temp.full("elsewhere"), "patcher"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        const int16_t path = folder_of(c.folder);
        fs::path file = fs::path(c.folder) / "thing.qorpat";
        // Name and content are the same in each case, so only the folder can change the kind. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // lookup.
        std::ofstream(file) << "{}";
        EXPECT_EQ(kind_of("thing.qorpat", path), c.kind);
    }
    t_filekind *kind = nullptr;
    ASSERT_EQ(filekind_getobj("thing.qorpat", -1, &kind), 0); // no folder given: no child
    EXPECT_STREQ(kind->name->name, "patcher");
}

TEST_F(FormatTable, DefineKindMovesAChildBetweenParentsAndIgnoresBadInput) {
    define({"drafts", "@parent", "patcher", "@showextension", "1", "@folder", "drafts"});
    t_filekind *drafts = filekind_find(gensym("drafts"));
    t_filekind *patcher = filekind_find(gensym("patcher"));
    t_filekind *textfile = filekind_find(gensym("textfile"));
    ASSERT_TRUE(drafts && patcher && textfile);
    // The link runs both ways: the child points to its parent and the parent lists the child, so a
    // move has to update both sides.
    EXPECT_EQ(drafts->parent, patcher);
    EXPECT_EQ(drafts->showextension, 1);
    EXPECT_STREQ(drafts->definedfoldername->name, "drafts");
    ASSERT_EQ(patcher->children->size(), 1u);

    // Defining an existing name changes that same object, which is why the pointers fetched above
    // remain usable. The child leaves the old parent's list as it enters the new one.
    define({"drafts", "@parent", "textfile", "@showextension", "0"});
    EXPECT_EQ(drafts->parent, textfile);
    EXPECT_TRUE(patcher->children->empty());
    EXPECT_EQ(textfile->children->size(), 1u);
    EXPECT_EQ(drafts->showextension, 0);
    define({"drafts", "@parent", "textfile"});
    EXPECT_EQ(textfile->children->size(), 1u); // not listed twice

    // The field holds a pointer to the parent kind, but the attribute reads as the parent's name.
    symbol *parent = object_attr_getsym(drafts, gensym("parent"));
    EXPECT_STREQ(parent ? parent->name : "", "textfile");

    // No name, a number for a name, an empty name, an unknown parent.
    qlong before = 0;
    symbol **names = nullptr;
    filekind_getnames(&before, &names);
    sysmem_freeptr(names);
    define({});
    define({"3"});
    define({""});
    define({"orphan", "@parent", "nosuchkind"});
    qlong after = 0;
    filekind_getnames(&after, &names);
    // Only the orphan adds a name; the other three messages are dropped. An unknown parent does
    // not stop the kind from being made, it just stays without one.
    EXPECT_EQ(after, before + 1);
    for (qlong i = 1; i < after; ++i)
        EXPECT_LT(std::string(names[i - 1]->name), std::string(names[i]->name));
    sysmem_freeptr(names);
    EXPECT_EQ(filekind_find(gensym("orphan"))->parent, nullptr);
}

TEST_F(FormatTable, DumpKindsPostsTheMapInOrder) {
    PostCapture cap;
    typedmess(qor::application_object_init(), gensym("dumpkinds"), 0, nullptr);
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].text, "current kind mappings:");
    EXPECT_EQ(lines[1].text, " suff_.txt/type_TEXT -> textfile");
    EXPECT_EQ(lines[6].text, " suff_.pat/type_qorb -> patcher");
    EXPECT_EQ(lines[16].text, " suff_.qorsnap/type_wq@s -> qorsnapshot");
    EXPECT_EQ(lines[17].text, " suff_.qormap/type_qMap -> qormappings");
    EXPECT_EQ(lines[18].text, " suff_.qorsnip/type_qSnp -> snippetfile");
    EXPECT_EQ(lines[19].text, " suff_.qorcoll/type_qQur -> collection");
    EXPECT_EQ(lines[20].text, " suff_.js/type_TEXT -> textfile");
}

TEST_F(FormatTable, KindOfABareNameAndTypesOfAKind) {
    // A type of 0 leaves the decision to the suffix, while a given type can find a kind for a name
    // without one. Failures differ: an unknown suffix falls back to "file", but .QORPAT gives an
    // empty kind.
    struct Case {
        const char *name;
        uint32_t type;
        qerr answer;
        const char *kind;
    } cases[] = {
        {"a.qorpat", 0, 0, "patcher"},
        {"a.QORPAT", 0, -1, ""}, // the key keeps the suffix as written
        {"a.md", 0, -1, "file"},
        {"noext", 0, -1, "file"},
        {"noext", FOURCC('w', 'q', '@', 'c'), 0, "collective"},
        {"noext", FOURCC('z', 'z', 'z', 'z'), -1, "file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        symbol *kind = nullptr;
        EXPECT_EQ(filekind_getname_fromfilename(c.name, c.type, &kind), c.answer);
        EXPECT_STREQ(kind->name, c.kind);
    }

    qlong count = 0, allocated = 0;
    uint32_t *types = nullptr;
    ASSERT_EQ(filekind_getfiletypes(gensym("patcher"), &count, &types, &allocated), 0);
    // There is one entry for each suffix and type pair of the kind, so qorb appears twice;
    // duplicates are not merged.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(allocated, 1);
    const uint32_t expected[] = {FOURCC('q', 'o', 'r', 'b'), FOURCC('q', 'o', 'r', 'b'),
                                 FOURCC('T', 'E', 'X', 'T'), FOURCC('J', 'S', 'O', 'N')};
    for (qlong i = 0; i < count; ++i)
        EXPECT_EQ(types[i], expected[i]) << i;
    sysmem_freeptr(types);
    EXPECT_EQ(filekind_getfiletypes(gensym("nosuchkind"), &count, &types, &allocated), -1);
    define({"empty"});
    // Cleared so that the null check below cannot be confused by the pointer freed above.
    types = nullptr;
    // A known kind without pairs is a success with nothing allocated, unlike the unknown kind,
    // which gives -1.
    EXPECT_EQ(filekind_getfiletypes(gensym("empty"), &count, &types, &allocated), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(types, nullptr);
}

// A 2 x 1 PNG image.
std::string png_bytes() {
    juce::Image image(juce::Image::RGB, 2, 1, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    // The size is passed along because PNG data contains zero bytes that would end a plain C
    // string early.
    return std::string(static_cast<const char *>(out.getData()), out.getDataSize());
}

// Lays out an icon folder in the temporary folder but leaves it off the search path, so each test
// decides when icons can be found. An icon file is named after its kind, with "_icon.png" behind
// it.
class KindIcons : public FormatTable {
protected:
    void SetUp() override {
        FormatTable::SetUp();
        std::filesystem::create_directories(temp.full("interfaces/fileicons"));
        const std::string png = png_bytes();
        put("interfaces/fileicons/object_icon.png", png);
        put("interfaces/fileicons/patcher_icon.png", png);
        put("interfaces/fileicons/stray_icon.png", png);
        put("interfaces/fileicons/broken_icon.png", "not an image");
        interfaces = folder_of(temp.full("interfaces"));
    }
    void TearDown() override {
        // The search list is not part of the fixture, so the folder is taken out again here;
        // otherwise it would still be searched in later tests.
        path_removefromlist(path_searchlist(), interfaces);
        FormatTable::TearDown();
    }
    int16_t interfaces = 0;
};

TEST_F(KindIcons, NoIconsFolderNoIconAndTheNextRequestLooksAgain) {
    // The failure must not be remembered: once the folder is on the search path, the same request
    // succeeds.
    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), nullptr);
    path_build(path_searchlist(), interfaces, 1);
    t_jsurface *icon = filekind_nametoicon(gensym("patcher"));
    ASSERT_NE(icon, nullptr);
    // The test image is 2 pixels wide, so the width shows that the file itself was decoded.
    EXPECT_EQ(jgraphics_image_from_surface(icon).getWidth(), 2);
    jgraphics_surface_destroy(icon);
}

TEST_F(KindIcons, AKindKeepsItsIconAndHandsOutReferences) {
    path_build(path_searchlist(), interfaces, 1);
    t_jsurface *first = filekind_nametoicon(gensym("object"));
    t_jsurface *second = filekind_nametoicon(gensym("object"));
    ASSERT_NE(first, nullptr);
    // The same surface both times means the file was loaded once, and each call handed out a
    // reference that the caller has to give back.
    EXPECT_EQ(first, second);
    jgraphics_surface_destroy(first);
    jgraphics_surface_destroy(second);
    // The kind still holds its own reference.
    t_jsurface *third = filekind_nametoicon(gensym("object"));
    EXPECT_EQ(third, first);
    jgraphics_surface_destroy(third);

    // Missing and unreadable icon files, and a kind told it has none.
    EXPECT_EQ(filekind_nametoicon(gensym("textfile")), nullptr);
    // Makes the name a kind, so that its existing but undecodable file is reached by way of a
    // kind.
    define({"broken"});
    EXPECT_EQ(filekind_nametoicon(gensym("broken")), nullptr);
    // This kind has a good image in the folder, so the null result comes from the emptied
    // attribute alone.
    object_attr_setsym(filekind_find(gensym("patcher")), gensym("iconfile"), gensym(""));
    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), nullptr);

    // A name that is no kind loads its file afresh for the caller alone.
    t_jsurface *stray = filekind_nametoicon(gensym("stray"));
    ASSERT_NE(stray, nullptr);
    jgraphics_surface_destroy(stray);
    EXPECT_EQ(filekind_nametoicon(gensym("nothing")), nullptr);
    EXPECT_EQ(filekind_nametoicon(nullptr), nullptr); // "bogus_icon.png"
}

} // namespace
