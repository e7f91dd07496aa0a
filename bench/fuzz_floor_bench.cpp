// The floor under the slowest fuzz targets: the work one input costs
// whatever its bytes say, timed here in Release against making and freeing
// a dictionary of ten entries in the same binary ("ratio"). Each floor is
// what its target does with its smallest input, so the fuzz build's time
// per input on that input over "ns_per_input" is the factor the
// sanitizers and the coverage add, and 30 s over the product is the most
// inputs a 30 s run can take.
#include "tests/patcher/document/light_box.h"

#include "core/posting/post_sink.h"
#include "files/files_entries.h"
#include "files/watch/yaml_document.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/recovery/patcher_recovery.h"
#include "patcher/scripting/patcher_scripting.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/workspace/workspace.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcherview.h"
#include "qor/scripting.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The baseline: a dictionary of ten entries made and freed, timed over a
// batch so that the clock's own cost stays out of it.
constexpr int kBaselineBatch = 100;

void ten_entries() {
    dictionary *d = dictionary_new();
    static symbol *const keys[] = {gensym("k0"), gensym("k1"), gensym("k2"), gensym("k3"),
                                   gensym("k4"), gensym("k5"), gensym("k6"), gensym("k7"),
                                   gensym("k8"), gensym("k9")};
    for (qlong i = 0; i < 10; i++)
        dictionary_appendlong(d, keys[i], i);
    object_free(d);
}

double baseline_seconds() {
    return qor::bench::seconds([] {
               for (int i = 0; i < kBaselineBatch; i++)
                   ten_entries();
           }) /
           kBaselineBatch;
}

// "ns_per_input", "dictionary10_ns_per_input" and their "ratio".
template <class F> void floor_against_baseline(benchmark::State &state, F &&input) {
    qor::bench::RatioTimer pair(state, 1, "input", "dictionary10");
    for (auto _ : state) {
        const double ours = qor::bench::seconds(input);
        pair.add(ours, baseline_seconds());
    }
}

void discard_line(void *, int, object *, const char *) {}

// The floors of bad input post errors; the console of a benchmark run
// stays quiet.
class QuietConsole {
public:
    QuietConsole() : saved_(qor::post_setsink(discard_line, nullptr)) {}
    ~QuietConsole() { qor::post_setsink(saved_.sink, saved_.context); }
    QuietConsole(const QuietConsole &) = delete;
    QuietConsole &operator=(const QuietConsole &) = delete;

private:
    qor::PostSinkSlot saved_;
};

// A settings folder of the benchmark's own while it runs, so that the
// logs the floors write and delete never touch the user's.
class ScopedHome {
public:
    ScopedHome() {
        char name[] = "/tmp/qor_fuzz_floor_XXXXXX";
        if (mkdtemp(name))
            folder_ = name;
        save("HOME", home_);
        save("XDG_CONFIG_HOME", config_);
        setenv("HOME", folder_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_ + "/.config").c_str(), 1);
    }
    ~ScopedHome() {
        restore("HOME", home_);
        restore("XDG_CONFIG_HOME", config_);
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;
    bool ok() const { return !folder_.empty(); }

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void save(const char *key, Saved &s) {
        const char *v = std::getenv(key);
        s.set = v != nullptr;
        s.value = v ? v : "";
    }
    static void restore(const char *key, const Saved &s) {
        if (s.set)
            setenv(key, s.value.c_str(), 1);
        else
            unsetenv(key);
    }
    std::string folder_;
    Saved home_, config_;
};

std::string logs_folder() {
    int16_t path = jpatchercontroller_geteditorlogspath();
    char full[PATH_CHARS_MAX] = {}, native[PATH_CHARS_MAX] = {};
    if (!path || path_topathname(path, "", full) != 0 ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != 0)
        return {};
    return native;
}

// A light box made as a loading document makes it.
object *light(object *p, const char *name, object *sub = nullptr) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym("qortest_lightbox"));
    dictionary_appendsym(d, gensym("text"), gensym(name));
    dictionary_appendsym(d, gensym("varname"), gensym(name));
    atom a[2];
    atom_setobj(a, p);
    atom_setobj(a + 1, d);
    auto *box = static_cast<object *>(
        object_new_typed(gensym("box"), gensym("qortest_lightbox"), 2, a));
    object_free(d);
    if (box && sub) {
        reinterpret_cast<qor::test::LightBox *>(box)->sub = sub;
        reinterpret_cast<jpatcher *>(sub)->box = box;
    }
    return box;
}

// script_message: a top patcher of three light boxes, one holding a
// subpatcher of one, made, asked for the box the empty text names, and
// freed.
void BM_ScriptMessageFuzzInput(benchmark::State &state) {
    jpatcher_initclass();
    qor::test::light_box_class();
    symbol *empty = gensym("");
    floor_against_baseline(state, [&] {
        object *top = qor::bench::new_patcher();
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = top;
        object *sub = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        pound_p->thing = loading;
        light(top, "a");
        light(top, "b");
        light(top, "sub", sub);
        light(sub, "a");
        object *found = nullptr;
        benchmark::DoNotOptimize(jpatcher_resolvebox_ex(top, empty, nullptr, &found));
        benchmark::DoNotOptimize(jpatcher_resolvebox_boxpath(top, empty));
        object_free(top);
        qor::test::light_log().clear();
    });
}
BENCHMARK(BM_ScriptMessageFuzzInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

dictionary *read_json(const std::string &text) {
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    jsonreader_parse_len(reader, text.c_str(), qlong(text.size()), &value);
    object_free(reader);
    return value.a_type == ATOM_OBJ ? reinterpret_cast<dictionary *>(value.a_w.w_obj) : nullptr;
}

std::string write_json(dictionary *d) {
    object *writer = jsonwriter_new();
    jsonwriter_writedictionary(writer, d);
    handle out = nullptr;
    std::string text;
    if (jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out)
        text = *out;
    object_free(writer);
    return text;
}

// One pass of a document through a patcher; the first is also opened in a
// view without a window and painted unlocked and locked.
std::string document_pass(const std::string &text, bool paint) {
    dictionary *document = read_json(text);
    object *p = qor::bench::new_patcher(reinterpret_cast<object *>(document));
    if (document)
        object_free(document);
    if (!p)
        return {};
    if (paint)
        if (object *view = qor::patcherview_make(p, nullptr, 1)) {
            if (PatcherComponent *canvas = reinterpret_cast<patcherview *>(view)->v_component) {
                canvas->setBounds(0, 0, 320, 240);
                juce::Image image(juce::Image::ARGB, 320, 240, true);
                for (char locked : {0, 1}) {
                    patcherview_set_locked(view, locked);
                    juce::Graphics g(image);
                    canvas->paintEntireComponent(g, true);
                }
            }
            object_free(view);
        }
    dictionary *out = dictionary_new();
    jpatcher_appendtodictionary(p, out);
    std::string written = write_json(out);
    object_free(out);
    object_free(p);
    return written;
}

// patcher_document: the empty document "{}" made into a patcher, painted
// in a view, written, and read and written twice more.
void BM_PatcherDocumentFuzzInput(benchmark::State &state) {
    patcherview_initclass();
    jpatcher_initclass();
    qor::test::light_box_class();
    floor_against_baseline(state, [] {
        std::string settled = document_pass("{}", true);
        std::string first = document_pass(settled, false);
        benchmark::DoNotOptimize(document_pass(first, false).size());
    });
}
BENCHMARK(BM_PatcherDocumentFuzzInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct FloorBox {
    jbox b;
};

void floorbox_free(FloorBox *x) { jbox_free(&x->b); }

qorclass *floorbox_class() {
    static qorclass *c =
        class_new("fuzz_floor_box", nullptr,
                  reinterpret_cast<method>(reinterpret_cast<void (*)()>(floorbox_free)),
                  sizeof(FloorBox), nullptr, 0);
    return c;
}

// undo_log: an empty log written to the editor-logs folder and adopted by
// a patcher of three boxes, which replays, undoes and redoes nothing,
// writes its history and goes with the log.
void BM_UndoLogFuzzInput(benchmark::State &state) {
    ScopedHome home;
    QuietConsole quiet;
    jpatcher_initclass();
    const std::string folder = logs_folder();
    if (!home.ok() || folder.empty()) {
        state.SkipWithError("no editor-logs folder");
        return;
    }
    const char kLogName[] = "stack-2020-01-01_00-00-00.log";
    floor_against_baseline(state, [&] {
        const std::string log = folder + "/" + kLogName;
        std::remove(log.c_str());
        std::ofstream(log, std::ios::binary).flush();
        object *p = qor::bench::new_patcher();
        for (int i = 0; i < 3; i++) {
            auto *x = static_cast<FloorBox *>(object_alloc(floorbox_class()));
            object_obex_store(x, gensym("#P"), p);
            jbox_new(&x->b, 0, 0, nullptr);
        }
        object *c = reinterpret_cast<jpatcher *>(p)->controller;
        undomanager *u = jpatchercontroller_undomanager(c);
        jpatchercontroller_setlogfilename(c, kLogName);
        jpatchercontroller_restorependingchanges(c);
        while (jpatchercontroller_undo(c) == 0)
            ;
        while (jpatchercontroller_redo(c) == 0)
            ;
        dictionary *whole = dictionary_new();
        undomanager_appendtodictionary(u, whole, 1);
        object_free(whole);
        object_free(p);
    });
}
BENCHMARK(BM_UndoLogFuzzInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

// workspace_record: the smallest record, one of no entries, read from its
// text and taken by a fresh untitled patcher; the files the target keeps
// to see that none goes are looked for after it.
void BM_WorkspaceRecordFuzzInput(benchmark::State &state) {
    ScopedHome home;
    QuietConsole quiet;
    jpatcher_initclass();
    const std::string logs = logs_folder();
    if (!home.ok() || logs.empty()) {
        state.SkipWithError("no editor-logs folder");
        return;
    }
    const std::string settings = std::filesystem::path(logs).parent_path().string();
    qor::qorworkspace_adopt(qorworkspace_getglobal(), nullptr, true);
    const char *const kept[] = {"victim.log", "stack-2020-01-01_00-00-00.log"};
    for (const char *name : kept)
        std::ofstream(settings + "/" + name) << "keep";
    floor_against_baseline(state, [&] {
        dictionary *record = dictionary_fromjson("{}");
        if (!record)
            return;
        object *p = qor::bench::new_patcher();
        jpatcher_restorefromqorworkspace_initpatcher(p, record);
        jpatcher_restorefromqorworkspace(p, record, 0);
        object_free(p);
        object_free(record);
        for (const char *name : kept)
            benchmark::DoNotOptimize(std::filesystem::exists(settings + "/" + name));
    });
    qor::qorworkspace_adopt(qorworkspace_getglobal(), nullptr, false);
}
BENCHMARK(BM_WorkspaceRecordFuzzInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

// obfile_reader: a file of no bytes written, opened by an "obfile" object
// that is asked for seven reads and freed, then read by the buffered
// stream.
void BM_ObfileReaderFuzzInput(benchmark::State &state) {
    QuietConsole quiet;
    char name[] = "/tmp/qor_fuzz_floor_obfile_XXXXXX";
    int16_t folder = 0;
    if (!mkdtemp(name) || path_frompathname(name, &folder, nullptr) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    obfile_init();
    const std::string file = std::string(name) + "/input";
    symbol *file_sym = gensym(file.c_str());
    floor_against_baseline(state, [&] {
        std::remove(file.c_str());
        std::ofstream(file, std::ios::binary).flush();
        atom args[2];
        atom_setsym(args, file_sym);
        atom_setsym(args + 1, gensym("read"));
        if (void *x = object_new_typed(gensym("nobox"), gensym("obfile"), 2, args)) {
            object_attr_setsym(x, gensym("byteorder"), gensym("little"));
            for (int i = 1; i < 8; ++i) {
                atom count, rv{};
                atom_setlong(&count, 600);
                object_method_typed(x, gensym("readbytes"), 1, &count, &rv);
                if (atom_gettype(&rv) == ATOM_OBJ)
                    object_free(atom_getobj(&rv));
            }
            object_free(x);
        }
        if (toolfile *f = toolfile_new("input", folder, 0)) {
            toolfile_seek(f, 0);
            while (toolfile_getc(f) >= 0) {
            }
            toolfile_freedata(f);
            freeobject(f);
        }
    });
    std::error_code ignored;
    std::filesystem::remove_all(name, ignored);
}
BENCHMARK(BM_ObfileReaderFuzzInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reader's test document: `levels` levels, each a sequence of nine
// aliases of the level below, the first of nine scalars.
std::string aliased_levels(int levels) {
    std::string text = "a: &a [x, x, x, x, x, x, x, x, x]\n";
    for (char level = 'b'; level < 'a' + levels; level++) {
        const std::string below(1, char(level - 1));
        text += std::string(1, level) + ": &" + level + " [";
        for (int i = 0; i < 9; i++)
            text += (i ? ", *" : "*") + below;
        text += "]\n";
    }
    return text;
}

// yaml_document, refused: seven levels expand to 5.3 million nodes, past
// the reader's cap of a million, and are refused on their count.
void BM_YamlDocumentFuzzInput(benchmark::State &state) {
    const std::string text = aliased_levels(7);
    floor_against_baseline(state, [&] {
        std::string why;
        dictionary *d = qor::yaml_readdictionary(text.c_str(), text.size(), why);
        if (d)
            object_free(d);
        benchmark::DoNotOptimize(why.size());
    });
}
BENCHMARK(BM_YamlDocumentFuzzInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

// yaml_document, read: six levels expand to 672,604 nodes, under the cap,
// so the target reads them, writes them and reads the text again; the
// counters split the time between the three.
void BM_YamlDocumentUnderCapFuzzInput(benchmark::State &state) {
    const std::string text = aliased_levels(qor::bench::sized(6, 3));
    double read = 0, write = 0, reread = 0;
    size_t written_bytes = 0;
    floor_against_baseline(state, [&] {
        std::string why, written;
        dictionary *d = nullptr;
        read += qor::bench::seconds(
            [&] { d = qor::yaml_readdictionary(text.c_str(), text.size(), why); });
        if (!d)
            return;
        bool ok = false;
        write += qor::bench::seconds([&] { ok = qor::yaml_writedictionary(d, written, why); });
        if (ok)
            reread += qor::bench::seconds([&] {
                if (dictionary *again =
                        qor::yaml_readdictionary(written.c_str(), written.size(), why))
                    object_free(again);
            });
        object_free(d);
        written_bytes = written.size();
    });
    const double n = double(state.iterations());
    state.counters["read_ms"] = read * 1e3 / n;
    state.counters["write_ms"] = write * 1e3 / n;
    state.counters["reread_ms"] = reread * 1e3 / n;
    state.counters["written_bytes"] = double(written_bytes);
}
BENCHMARK(BM_YamlDocumentUnderCapFuzzInput)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
