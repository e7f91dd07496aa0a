// The retired image functions answer their fixed values and post one bug
// line a call, whatever they are handed. The garbage run hands them
// pointers into a page that can be neither read nor written (a touch ends
// the test with a fault) and that malloc never gave out (freeing it is an
// AddressSanitizer report), and scalars no caller would pass.
#include "support/post_capture.h"

#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/qd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

using qor::test::PostCapture;

namespace {

template <class R, class... A> constexpr bool answers_64bit(R (*)(A...)) {
    return std::is_same_v<R, qlong> && sizeof(R) == 8;
}

static_assert(answers_64bit(qtimage_open) && answers_64bit(qtimage_getrect) &&
              answers_64bit(qti_extra_matrix_get) && answers_64bit(qti_extra_matrix_set) &&
              answers_64bit(qti_extra_pixelformat_get) &&
              answers_64bit(qti_extra_pixelformat_set) && answers_64bit(qti_extra_rect_get) &&
              answers_64bit(qti_extra_rect_set) && answers_64bit(qti_extra_scalemode_get) &&
              answers_64bit(qti_extra_scalemode_set) && answers_64bit(qti_extra_time_get) &&
              answers_64bit(qti_extra_time_set) && answers_64bit(qti_extra_flags_get) &&
              answers_64bit(qti_extra_flags_set) && answers_64bit(handle2tempfile),
              "the retired image functions answer 64-bit integers");

// What a call is handed: p for every pointer, n for every integer, t for
// the time.
struct Arguments {
    void *p;
    qlong n;
    double t;
};

struct StubCase {
    const char *name;
    qlong answer; // a null pointer and no result both stand as 0
    qlong (*call)(const Arguments &a);
};

template <class T> T *as(const Arguments &a) { return static_cast<T *>(a.p); }

const StubCase kStubs[] = {
    {"qtimage_open", -1,
     [](const Arguments &a) {
         return qtimage_open(as<char>(a), int16_t(a.n), as<void *>(a), as<qti_extra>(a));
     }},
    {"qtimage_getrect", -1,
     [](const Arguments &a) {
         return qtimage_getrect(as<char>(a), int16_t(a.n), as<Rect>(a), as<qti_extra>(a));
     }},
    {"qti_extra_new", 0,
     [](const Arguments &) { return qlong(reinterpret_cast<intptr_t>(qti_extra_new())); }},
    {"qti_extra_free", 0,
     [](const Arguments &a) {
         qti_extra_free(as<qti_extra>(a));
         return qlong(0);
     }},
    {"qti_extra_matrix_get", -1,
     [](const Arguments &a) { return qti_extra_matrix_get(as<qti_extra>(a), as<t_jmatrix>(a)); }},
    {"qti_extra_matrix_set", -1,
     [](const Arguments &a) { return qti_extra_matrix_set(as<qti_extra>(a), as<t_jmatrix>(a)); }},
    {"qti_extra_pixelformat_get", -1,
     [](const Arguments &a) { return qti_extra_pixelformat_get(as<qti_extra>(a), as<qlong>(a)); }},
    {"qti_extra_pixelformat_set", -1,
     [](const Arguments &a) { return qti_extra_pixelformat_set(as<qti_extra>(a), a.n); }},
    {"qti_extra_rect_get", -1,
     [](const Arguments &a) { return qti_extra_rect_get(as<qti_extra>(a), as<Rect>(a)); }},
    {"qti_extra_rect_set", -1,
     [](const Arguments &a) { return qti_extra_rect_set(as<qti_extra>(a), as<Rect>(a)); }},
    {"qti_extra_scalemode_get", -1,
     [](const Arguments &a) { return qti_extra_scalemode_get(as<qti_extra>(a), as<qlong>(a)); }},
    {"qti_extra_scalemode_set", -1,
     [](const Arguments &a) { return qti_extra_scalemode_set(as<qti_extra>(a), a.n); }},
    {"qti_extra_time_get", -1,
     [](const Arguments &a) { return qti_extra_time_get(as<qti_extra>(a), as<double>(a)); }},
    {"qti_extra_time_set", -1,
     [](const Arguments &a) { return qti_extra_time_set(as<qti_extra>(a), a.t); }},
    {"qti_extra_flags_get", 0,
     [](const Arguments &a) { return qti_extra_flags_get(as<qti_extra>(a)); }},
    {"qti_extra_flags_set", 0,
     [](const Arguments &a) { return qti_extra_flags_set(as<qti_extra>(a), a.n); }},
    {"handle2tempfile", -1,
     [](const Arguments &a) {
         return handle2tempfile(as<char *>(a), as<char>(a), as<int16_t>(a));
     }},
};

// A page that faults when read or written, inside a mapping whose pages
// on either side fault too, so that an access just before or after the
// pointer is caught as well.
class GuardedPage {
public:
    GuardedPage() : size(size_t(sysconf(_SC_PAGESIZE))) {
        void *m = mmap(nullptr, 3 * size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = m == MAP_FAILED ? nullptr : m;
    }
    ~GuardedPage() {
        if (base)
            munmap(base, 3 * size);
    }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;
    void *middle() const { return base ? static_cast<char *>(base) + size + size / 2 : nullptr; }

private:
    size_t size;
    void *base = nullptr;
};

std::string line_of(const char *name) { return std::string(name) + ": unsupported in this version"; }

// Each function alone: its answer and exactly one bug line of its own,
// with nothing at all and with garbage everywhere.
TEST(LegacyImageStubs, EachAnswersItsValueWithOneBugLineWhateverItIsHanded) {
    GuardedPage page;
    ASSERT_NE(page.middle(), nullptr);
    const Arguments runs[] = {
        {nullptr, 0, 0.0},
        {page.middle(), std::numeric_limits<qlong>::min(), std::nan("")},
        {page.middle(), -7, -std::numeric_limits<double>::infinity()},
    };
    for (const Arguments &args : runs) {
        for (const StubCase &stub : kStubs) {
            SCOPED_TRACE(std::string(stub.name) + (args.p ? " with garbage" : " with nulls"));
            PostCapture cap;
            EXPECT_EQ(stub.call(args), stub.answer);
            const auto lines = cap.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].kind, POST_KIND_BUG);
            EXPECT_EQ(lines[0].owner, nullptr);
            EXPECT_EQ(lines[0].text, line_of(stub.name));
        }
    }
}

// Nothing is said once only: every call posts again, and a settings
// record's round trip (made, then freed) is two lines and nothing else.
TEST(LegacyImageStubs, EveryCallPostsAgainAndTheRoundTripOfANewRecordPostsTwo) {
    PostCapture cap;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qtimage_open("picture.png", 0, nullptr, nullptr), -1);
    EXPECT_EQ(cap.count(line_of("qtimage_open"), POST_KIND_BUG), 3u);

    cap.clear();
    qti_extra *extra = qti_extra_new();
    EXPECT_EQ(extra, nullptr);
    qti_extra_free(extra);
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, line_of("qti_extra_new"));
    EXPECT_EQ(lines[1].text, line_of("qti_extra_free"));
}

} // namespace
