// Mappings kept outside the table: a record's dictionary forms, mapping
// files written and read by name, by dialog, and from before they had a
// type of their own, and the "mappings" box that a patch drives them
// with.
#include "../../patcher/patcher_fixture.h"
#include "../record/registration_support.h"
#include "support/object_box.h"
#include "support/temp_folder.h"

#include "files/files_entries.h"
#include "files/paths/path_internal.h"

#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_map_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patcher_services.h"
#include "patcher/undo/undo_record.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/linklist.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <sys/xattr.h>

#include <cmath>
#include <string>

namespace qor::test {
namespace {

// A dictionary's entries in order, as "key=value" joined by blanks.
std::string entries(dictionary *d) {
    std::string out;
    qlong n = 0;
    symbol **keys = nullptr;
    // The call allocates the array of keys and sets the count; both go back to dictionary_freekeys
    // once the text is built.
    dictionary_getkeys_ordered(d, &n, &keys);
    for (qlong i = 0; i < n; i++) {
        atom a;
        dictionary_getatom(d, keys[i], &a);
        std::string v;
        switch (a.a_type) {
        case ATOM_SYM: v = atom_getsym(&a)->name; break;
        case ATOM_LONG: v = std::to_string(atom_getlong(&a)); break;
        case ATOM_FLOAT: {
            char b[32];
            // The trailing f keeps a float apart from an integer in the text: a float 1 prints as
            // "1f" and a long 1 as "1", so the expected strings check the stored type as well as
            // the number.
            std::snprintf(b, sizeof b, "%gf", atom_getfloat(&a));
            v = b;
            break;
        }
        // Anything else, such as a nested dictionary, becomes "?". A file holding one table
        // therefore reads as "parameter_map=?".
        default: v = "?";
        }
        out += std::string(out.empty() ? "" : " ") + keys[i]->name + "=" + v;
    }
    dictionary_freekeys(d, n, keys);
    return out;
}

// The record the writing cases start from. The braces zero every other field, so min, steps,
// flags, relative, trigger and pickup begin at 0, while zod, scale and active need their 1 set by
// hand.
parameter_mapinfo record(const char *type, const char *src, const char *dst) {
    parameter_mapinfo r{};
    r.srctype = gensym(type);
    r.srcname = gensym(src);
    r.dstname = gensym(dst);
    r.zod = 1;
    r.scale = 1;
    r.active = 1;
    return r;
}

// min and zod are written even at their defaults; the other settings appear once they differ. The
// two outer names, srctype and dstname, are written on request, while srcname is in every form.
TEST(MappingForms, ARecordWritesOnlyWhatDiffersFromTheDefaults) {
    struct Case {
        const char *what;
        void (*change)(parameter_mapinfo &);
        qlong with_names;
        const char *written;
    } cases[] = {
        {"defaults", [](parameter_mapinfo &) {}, 0, "srcname=7.ctrl min=0f zod=1f"},
        {"names", [](parameter_mapinfo &) {}, 1,
         "srctype=midi srcname=7.ctrl dstname=cutoff min=0f zod=1f"},
        {"scale within epsilon", [](parameter_mapinfo &r) { r.scale = 1 + 1e-16; }, 0,
         "srcname=7.ctrl min=0f zod=1f"},
        {"scale", [](parameter_mapinfo &r) { r.scale = 2.5; }, 0,
         "srcname=7.ctrl min=0f zod=1f scale=2.5f"},
        {"steps as a number", [](parameter_mapinfo &r) { r.steps = 4; }, 0,
         "srcname=7.ctrl min=0f zod=1f steps=4f"},
        {"every setting", [](parameter_mapinfo &r) {
             // last is set to 9 yet has no place in the expected text: it is not part of the saved
             // form. steps comes out as a float, 2f, whereas flags, active, relative, trigger and
             // pickup come out as integers.
             r.min = 0.25, r.zod = 0.5, r.scale = 3, r.steps = 2, r.flags = 2, r.active = 0;
             r.relative = 1, r.trigger = 2, r.pickup = 1, r.last = 9;
         }, 1,
         "srctype=midi srcname=7.ctrl dstname=cutoff min=0.25f zod=0.5f scale=3f steps=2f "
         "flags=2 active=0 relative=1 trigger=2 pickup=1"},
    };
    for (const Case &c : cases) {
        // A fresh record for each case, so that one case's changes do not carry over into the
        // next.
        parameter_mapinfo r = record("midi", "7.ctrl", "cutoff");
        c.change(r);
        dictionary *d = parameter_mapinfo_todictionary(&r, c.with_names);
        EXPECT_EQ(entries(d), c.written) << c.what;
        object_free(d);
    }
}

// A record needs a srcname in its dictionary, plus a type and a destination that come either as
// arguments or from the dictionary; lacking one of them, the result is null. toggle counts when
// there is no trigger: toggle 3 alone reads as trigger 3, but beside trigger 1 the result is 1. A
// steps of 3.9 reads as 3.
TEST(MappingForms, ReadingNeedsTheNamesAndTakesToggleForAMissingTrigger) {
    struct Case {
        const char *json;
        const char *type, *dst; // arguments, or null
        const char *read;       // the record as type/src/dst and settings, or "null"
    } cases[] = {
        {R"({"min":0.0})", "midi", "cutoff", "null"},
        {R"({"srcname":"7.ctrl"})", nullptr, "cutoff", "null"},
        {R"({"srcname":"7.ctrl","srctype":"midi"})", nullptr, nullptr, "null"},
        {R"({"srcname":"7.ctrl"})", "midi", "cutoff",
         "midi/7.ctrl/cutoff min 0 zod 1 scale 1 steps 0 flags 0 on 1 r 0 t 0 p 0"},
        {R"({"srcname":"7.ctrl","srctype":"key","dstname":"gain"})", nullptr, nullptr,
         "key/7.ctrl/gain min 0 zod 1 scale 1 steps 0 flags 0 on 1 r 0 t 0 p 0"},
        {R"({"srcname":"a","min":0.5,"zod":0.75,"scale":2.0,"steps":3.9,"flags":1,"active":0,"relative":2,"pickup":1,"toggle":3})",
         "key", "x", "key/a/x min 0.5 zod 0.75 scale 2 steps 3 flags 1 on 0 r 2 t 3 p 1"},
        {R"({"srcname":"a","trigger":1,"toggle":3})", "key", "x",
         "key/a/x min 0 zod 1 scale 1 steps 0 flags 0 on 1 r 0 t 1 p 0"},
    };
    for (const Case &c : cases) {
        dictionary *d = dictionary_fromjson(c.json);
        ASSERT_NE(d, nullptr) << c.json;
        parameter_mapinfo *r = parameter_mapinfo_fromdictionary(
            nullptr, c.type ? gensym(c.type) : nullptr, c.dst ? gensym(c.dst) : nullptr, d);
        // Stays "null" when no record comes back, so refusals are compared in the same way as
        // records.
        std::string got = "null";
        if (r) {
            char b[256];
            std::snprintf(b, sizeof b, "%s/%s/%s min %g zod %g scale %g steps %lld flags %u on %d r %d t %d p %d",
                          r->srctype->name, r->srcname->name, r->dstname->name, r->min, r->zod,
                          r->scale, (long long)r->steps, r->flags, r->active, r->relative,
                          r->trigger, r->pickup);
            got = b;
        }
        EXPECT_EQ(got, c.read) << c.json;
        // The record is plain memory that the caller owns, so it is released through sysmem,
        // unlike the dictionary, which is an object.
        sysmem_freeptr(r);
        object_free(d);
    }
}

// The table as "type/param=srcname" entries, in order.
std::string table(object *p) {
    std::string out;
    // The 0 asks for the patcher's table without making one, so looking does not change what a
    // later save finds. A patcher with no list of mappings gives an empty string.
    linklist *all = parameter_map_getmaps(parameter_map_frompatcher(p, 0), gensym("all"));
    for (qlong i = 0, n = all ? linklist_getsize(all) : 0; i < n; i++) {
        auto *m = static_cast<parameter_mapinfo *>(linklist_getindex(all, i));
        out += std::string(out.empty() ? "" : " ") + m->srctype->name + "/" + m->dstname->name +
               "=" + m->srcname->name;
    }
    if (all)
        object_free(all);
    return out;
}

// Adds a mapping straight to the patcher's table. The parameter need not belong to a box, which
// lets a test save a name that the loading patcher lacks.
void map(object *p, const char *type, const char *src, const char *dst) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("srctype"), gensym(type));
    dictionary_appendsym(d, gensym("srcname"), gensym(src));
    dictionary_appendsym(d, gensym("dstname"), gensym(dst));
    dictionary_appendlong(d, gensym("flags"), 2);
    ASSERT_EQ(parameter_map_docreate_direct(p, d), 0);
    // The dictionary still belongs to this helper after the call.
    object_free(d);
}

std::string file_type(const std::string &file) {
    char b[5] = {};
    // The buffer has five zeroed bytes and at most four are read, so the text stays terminated. A
    // file without the attribute, or with one of another length, gives an empty string.
    return ::getxattr(file.c_str(), "user.qor.type", b, 4) == 4 ? b : "";
}

int16_t folder_id(const std::string &dir) {
    int16_t path = 0;
    char name[PATH_FILENAME_MAX] = "";
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(path_frompathname(dir.c_str(), &path, name), 0) << dir;
    return path;
}

void run_main_queue() {
    // Several rounds, because work run in one round may queue more; what it queues is picked up by
    // the next.
    for (int i = 0; i < 4; i++) {
        sched_dequeue();
        sysqelem_dequeue();
    }
}

// What a person answers in the open or save panel.
struct PanelAnswer {
    std::string chosen;
    // Counts each question, including those that are then cancelled.
    int asked = 0;
    std::string offered; // the name the save panel proposed
    DialogResponderSlot previous;
    explicit PanelAnswer(std::string path) : chosen(std::move(path)) {
        // The responder gets this object's address as its context, so the answer must stay where
        // it is until its destructor puts the previous responder back.
        previous = dialog_setresponder(&respond, this);
    }
    ~PanelAnswer() { dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *, juce::Component &content) {
        auto *me = static_cast<PanelAnswer *>(self);
        me->asked++;
        auto *panel = dynamic_cast<FilePanelComponent *>(&content);
        // An empty path stands for a person who cancels: the question has been counted, but
        // nothing is chosen and offered stays empty.
        if (!panel || me->chosen.empty())
            return 0;
        // Read before choosing, while the field still holds the proposal. A panel without a name
        // field leaves offered empty.
        if (juce::TextEditor *field = panel->nameField())
            me->offered = field->getText().toStdString();
        panel->choose({juce::File(me->chosen)});
        return 1;
    }
};

class MappingFiles : public PatcherTest {
protected:
    // The file formats and the default folder are set up before the patcher is made, and temp,
    // being a member, already exists when its path is looked up.
    void SetUp() override {
        PatcherTest::SetUp();
        parameter_map_init();
        fileformat_init();
        folder = folder_id(temp.dir + "/");
        path_setdefault(folder, 0); // names are found there first
        p = patcher();
    }
    // The base class cleans up first, while the default folder and the file formats are still in
    // place; the temporary folder goes last, with the fixture itself.
    void TearDown() override {
        PatcherTest::TearDown();
        path_cleardefault();
        fileformat_shutdown();
    }
    // A box with a registered parameter of that name in the patcher.
    void parameter_box(object *patcher, const char *name) {
        // Loading keeps a mapping when the patcher has its parameter, and this is how a test gives
        // it one.
        register_parameter(&box(patcher)->b.b_ob, name);
    }
    TempFolder temp{"qor_mapfiles"};
    int16_t folder = 0;
    object *p = nullptr;
};

TEST_F(MappingFiles, AFileSavedByNameLoadsAgainByNameKeepingOnlyParametersWithBoxes) {
    map(p, "midi", "7.ctrl.0.chan.midi", "cutoff");
    map(p, "key", "0.modifiers.-2.code.key", "gain");
    // The second patcher gets no box for reso, so this is the mapping that loading must drop.
    map(p, "midi", "8.ctrl.0.chan.midi", "reso");
    const std::string file = temp.full("set.qormap");
    ASSERT_EQ(parameter_map_savemappings(p, gensym(file.c_str())), 0);
    EXPECT_EQ(file_type(file), "qMap") << "typed as a mapping file";
    dictionary *read = nullptr;
    ASSERT_EQ(dictionary_read("set.qormap", folder, &read), 0);
    EXPECT_EQ(entries(read), "parameter_map=?") << "the table form is its only key";
    object_free(read);

    object *q = patcher();
    parameter_box(q, "cutoff");
    parameter_box(q, "gain");
    // An older mapping of the same parameter, there to be replaced by the load and brought back by
    // the undo.
    map(q, "midi", "1.ctrl.0.chan.midi", "cutoff");
    object *c = jpatcher_get_controller(q);
    // Counted after the mapping above, so that the difference measures the load alone: replacing
    // the whole table is a single undo step.
    const size_t before = jpatchercontroller_undomanager(c)->u_undostack->size();
    ASSERT_EQ(parameter_map_loadmappings(q, gensym(file.c_str())), 0);
    EXPECT_EQ(table(q), "midi/cutoff=7.ctrl.0.chan.midi key/gain=0.modifiers.-2.code.key")
        << "the file's table replaces the old one, without the parameter the patcher lacks";
    EXPECT_EQ(jpatchercontroller_undomanager(c)->u_undostack->size(), before + 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(table(q), "midi/cutoff=1.ctrl.0.chan.midi") << "undo brings the old table back";
}

TEST_F(MappingFiles, FilesOfTypeJsonLoadOnlyWithTheMappingSuffix) {
    parameter_box(p, "cutoff");
    // The inner record has neither srctype nor dstname: the keys around it, midi and cutoff,
    // supply them.
    dictionary *file = dictionary_fromjson(
        R"({"parameter_map":{"midi":{"cutoff":{"srcname":"7.ctrl.0.chan.midi"}}}})");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(dictionary_write(file, "old.qormap", folder), 0);
    ASSERT_EQ(dictionary_write(file, "other.json", folder), 0);
    object_free(file);
    // Both files were written the same way and so have the general JSON type, which leaves the
    // suffix to decide which of them loads.
    ASSERT_EQ(file_type(temp.full("old.qormap")), "JSON");

    EXPECT_NE(parameter_map_loadmappings(p, gensym("other.json")), 0);
    EXPECT_EQ(table(p), "") << "a JSON file of another name is no mapping file";
    ASSERT_EQ(parameter_map_loadmappings(p, gensym("old.qormap")), 0)
        << "found by name along the search path";
    EXPECT_EQ(table(p), "midi/cutoff=7.ctrl.0.chan.midi");
}

TEST_F(MappingFiles, SavingWithoutMappingsAndReadingWhatIsNoTable) {
    const std::string none = temp.full("none.qormap");
    EXPECT_EQ(parameter_map_savemappings(p, gensym(none.c_str())), 0);
    EXPECT_FALSE(std::filesystem::exists(none)) << "no table, no file";
    // The 1 makes the table if the patcher has none. From here the patcher has an empty table,
    // which is not the same as having no table: saving now writes a file.
    parameter_map_frompatcher(p, 1);
    ASSERT_EQ(parameter_map_savemappings(p, gensym(none.c_str())), 0);
    dictionary *read = nullptr;
    ASSERT_EQ(dictionary_read("none.qormap", folder, &read), 0);
    EXPECT_EQ(dictionary_getentrycount(read), 0) << "an empty table writes an empty dictionary";
    object_free(read);

    map(p, "midi", "7.ctrl.0.chan.midi", "cutoff");
    parameter_box(p, "cutoff");
    // In turn: no table key, a key whose value is no dictionary, text that doesn't parse, and JSON
    // whose top level is an array.
    for (const char *text : {"{}", R"({"parameter_map":5})", "not json at all", "[1,2]"}) {
        temp.put("bad.qormap", text);
        // The result isn't checked, since the point is that the existing table survives.
        parameter_map_loadmappings(p, gensym("bad.qormap"));
        EXPECT_EQ(table(p), "midi/cutoff=7.ctrl.0.chan.midi") << text << ": the table stays";
    }
}

TEST_F(MappingFiles, WithoutANameTheDialogsChooseTheFile) {
    juce::ScopedJuceInitialiser_GUI toolkit; // the panels are the toolkit's
    map(p, "midi", "7.ctrl.0.chan.midi", "cutoff");
    const std::string file = temp.full("chosen.qormap");
    {
        // The block limits how long this answer is in force; the next one starts its own count
        // from 0.
        PanelAnswer answer(file);
        ASSERT_EQ(parameter_map_savemappings(p, nullptr), 0);
        EXPECT_EQ(answer.asked, 1);
        EXPECT_EQ(answer.offered, "Untitled.qormap");
    }
    EXPECT_EQ(file_type(file), "qMap");
    {
        PanelAnswer cancel("");
        const std::string nowhere = "/no/such/folder/x.qormap";
        parameter_map_savemappings(p, gensym(nowhere.c_str()));
        EXPECT_EQ(cancel.asked, 1) << "a name whose folder is missing asks";
    }
    object *q = patcher();
    parameter_box(q, "cutoff");
    {
        PanelAnswer answer(file);
        // The answer points at the file saved above, so the load succeeds with the chosen file in
        // place of the name that wasn't found.
        ASSERT_EQ(parameter_map_loadmappings(q, gensym("missing.qormap")), 0);
        EXPECT_EQ(answer.asked, 1) << "a name not found asks";
    }
    EXPECT_EQ(table(q), "midi/cutoff=7.ctrl.0.chan.midi");
}

TEST_F(MappingFiles, TheMappingsBoxSwitchesModesAndReadsAndWritesFiles) {
    object *b = make_object_box(p, "mappings");
    ASSERT_NE(b, nullptr);
    object *o = jbox_get_object(b);
    ASSERT_EQ(object_classname(o), gensym("mappings"));
    // The steps run in order on one box, each from the mode the last one left. No argument, or a
    // word, changes nothing: "midi foo" leaves mapping off and a bare "key" leaves key on. A 1
    // switches straight from midi to key, and a 0 switches off.
    struct Step {
        const char *selector, *args;
        const char *mode; // the mode after it
    } steps[] = {
        {"midi", "", ""}, {"midi", "foo", ""}, {"midi", "1", "midi"}, {"key", "1", "key"},
        {"key", "", "key"}, {"key", "0", ""},
    };
    for (const Step &s : steps) {
        object_method_parse(o, gensym(s.selector), s.args, nullptr);
        symbol *mode = nullptr;
        // With mapping off the mode comes back as a symbol with an empty name, not as null, so its
        // name can be compared directly.
        parameter_map_ismapping(p, &mode, nullptr);
        EXPECT_STREQ(mode->name, s.mode) << s.selector << " " << s.args;
    }

    map(p, "midi", "7.ctrl.0.chan.midi", "cutoff");
    parameter_box(p, "cutoff");
    const std::string file = temp.full("box.qormap");
    object_method_parse(o, gensym("write"), file.c_str(), nullptr);
    EXPECT_EQ(file_type(file), "qMap");

    object *q = patcher();
    parameter_box(q, "cutoff");
    object *other = jbox_get_object(make_object_box(q, "mappings"));
    // The table is checked straight afterwards, with no queue run: read acts at once, as write
    // does.
    object_method_parse(other, gensym("read"), file.c_str(), nullptr);
    EXPECT_EQ(table(q), "midi/cutoff=7.ctrl.0.chan.midi");

    object *third = patcher();
    parameter_box(third, "cutoff");
    object *viafile = jbox_get_object(make_object_box(third, "mappings"));
    object_attr_setsym(viafile, gensym("file"), gensym(file.c_str()));
    EXPECT_EQ(object_attr_getsym(viafile, gensym("file")), gensym("")) << "read back empty";
    // Setting the attribute may leave the load to the main queue, so the queues are run before the
    // table is looked at.
    run_main_queue();
    EXPECT_EQ(table(third), "midi/cutoff=7.ctrl.0.chan.midi") << "setting the file loads it";
}

} // namespace
} // namespace qor::test
