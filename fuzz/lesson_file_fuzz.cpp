// Any bytes as a lesson file: reading them never crashes and leaks nothing;
// the steps are exactly the dictionaries of "steps", each with its texts;
// and no page a step names is ever read from outside the lesson's own
// folder (its content folder lies there, and may be that folder itself).
#include "docs/lessons/lesson.h"
#include "fuzz/fuzz_folder.h"
#include "fuzz/fuzz_json.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_content; // the lesson's folder, canonical
int16_t g_lessons = 0;

void check(bool ok) {
    if (!ok)
        std::abort();
}

qlong dictionaries_of_steps(dictionary *d) {
    qlong count = 0, n = 0;
    atom *elements = nullptr;
    if (dictionary_getatoms(d, gensym("steps"), &count, &elements) != QERR_NONE || !elements)
        return 0;
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(elements + i) == ATOM_OBJ && atom_getobj(elements + i) &&
            object_classname(atom_getobj(elements + i)) == gensym("dictionary"))
            ++n;
    return n;
}

bool inside_content(const std::string &file) {
    return file.size() > g_content.size() + 1 && file.compare(0, g_content.size(), g_content) == 0 &&
           file[g_content.size()] == '/';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    lesson_initclass();
    const qor::fuzz::FuzzFolder &folder = qor::fuzz::fuzz_folder("lessons");
    std::filesystem::create_directories(folder.dir + "/lessons/content/sub");
    std::ofstream(folder.dir + "/lessons/content/one.html") << "<p>1</p>";
    std::ofstream(folder.dir + "/secret.txt") << "outside";
    g_content = std::filesystem::canonical(folder.dir + "/lessons").string();
    if (path_frompathname((folder.dir + "/lessons/").c_str(), &g_lessons, nullptr) != QERR_NONE)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_content.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    dictionary *d = qor::fuzz::json_input(data, size);
    if (!d)
        return 0;
    _lesson *x = lesson_new();
    check(x != nullptr);
    x->filename = gensym("fuzz.qorlesson");
    x->path = g_lessons;
    x->source = d;
    lesson_fromdictionary(x, d, 0);
    check(x->stepcount == dictionaries_of_steps(d));
    check((x->stepcount == 0) == (x->steps == nullptr));
    check(x->title == nullptr || x->title->name != nullptr);
    // A lesson whose files name no start patcher has none, and showing it
    // refuses; every other name reads as text, empty when missing.
    check(x->movie && x->html && x->htmlintro && x->description);
    for (qlong i = 0; i < x->stepcount; ++i) {
        const _lessonstep &step = x->steps[i];
        check(step.description && step.comment && step.name);
        std::string where;
        const int kind = qor::lesson_pagepath(x, step.name, &where);
        if (kind == 2)
            check(inside_content(where));
        if (kind == 1)
            check(where.rfind("http://", 0) == 0 || where.rfind("https://", 0) == 0);
    }
    std::string where;
    if (qor::lesson_pagepath(x, x->htmlintro, &where) == 2)
        check(inside_content(where));
    lesson_free(x);
    return 0;
}
