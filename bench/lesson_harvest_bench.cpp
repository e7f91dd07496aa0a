// The lesson catalogue's harvest of 1,000 lesson files in nested folders
// against reading the same files with dictionary_read alone, in one run:
// what walking the folders, making the lessons, marking the new ones and
// keeping the catalogue in order add to the reading itself.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_browser.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kLessons = qor::bench::sized<int>(1000, 40);
constexpr int kPerFolder = 25;

// Folders of 25 lessons two levels deep, each lesson of its own title and
// sequence; the files as (folder, name) for the baseline.
std::string make_lessons(std::vector<std::pair<int16_t, std::string>> &files) {
    char name[] = "/tmp/qor_lesson_harvest_XXXXXX";
    if (!mkdtemp(name))
        return {};
    const std::string dir = name;
    for (int i = 0; i < kLessons; ++i) {
        const std::string folder = dir + "/group" + std::to_string(i / (kPerFolder * 4)) + "/set" +
                                   std::to_string(i / kPerFolder);
        std::filesystem::create_directories(folder);
        const std::string file = "lesson" + std::to_string(i) + ".qorlesson";
        char text[512];
        std::snprintf(text, sizeof text,
                      "{ \"metadata\": { \"title\": \"Lesson %d\", \"level\": \"%s\", \"id\": \"l%d\", "
                      "\"sequence\": %d, \"topics\": [ \"t%d\" ] }, \"files\": { \"start_patcher\": \"s.qorpat\" },"
                      " \"steps\": [ { \"start\": 0 }, { \"start\": 1000 } ] }",
                      i, i % 3 == 0 ? "intro" : i % 3 == 1 ? "intermediate" : "advanced", i,
                      (i * 7919) % kLessons - 1, i % 10);
        std::ofstream(folder + "/" + file) << text;
        int16_t path = 0;
        if (path_frompathname((folder + "/").c_str(), &path, nullptr) != QERR_NONE)
            return {};
        files.emplace_back(path, file);
    }
    return dir;
}

void BM_LessonHarvest(benchmark::State &state) {
    lessonbrowser_initclass();
    std::vector<std::pair<int16_t, std::string>> files;
    const std::string dir = make_lessons(files);
    int16_t top = 0;
    if (dir.empty() || path_frompathname((dir + "/").c_str(), &top, nullptr) != QERR_NONE) {
        state.SkipWithError("no lesson files could be made");
        return;
    }
    lessonbrowser_getknownlessons();
    qor::bench::RatioTimer timer(state, double(kLessons), "lesson", "dictionary_read");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            lessonbrowserglobal_cleanup();
            lesson_checkfolder(top);
        });
        if (qor::lessonbrowser_catalogue().size() != size_t(kLessons)) {
            state.SkipWithError("the harvest missed lessons");
            break;
        }
        lessonbrowserglobal_cleanup();
        const double theirs = qor::bench::seconds([&] {
            for (const auto &[path, name] : files) {
                dictionary *d = nullptr;
                if (dictionary_read(name.c_str(), path, &d) == QERR_NONE && d)
                    object_free(d);
            }
        });
        timer.add(ours, theirs);
    }
    lessonbrowserglobal_cleanup();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_LessonHarvest)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
