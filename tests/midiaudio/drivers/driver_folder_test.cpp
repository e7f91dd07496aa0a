// Drivers from an installation's "mididrivers" folder: a driver written
// in C against the public headers alone is made by its file name, files
// that make no driver are passed over, its ports carry bytes through its
// own thread back into the ring, and its preference lines come back at
// the next start.
#include "tests/midiaudio/midi_test_driver.h"

#include "files/files_entries.h"
#include "files/formats/fileformat_internal.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

#include "qor/path.h"
#include "qor/sysmem.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace qor::test::midi;
using qor::test::PostCapture;
using qor::test::TempFolder;
namespace fs = std::filesystem;

// The installation: a "mididrivers" folder holding the C driver, an
// external that does not load, and a file that is no external.
struct Installation {
    TempFolder folder{"qor_install"};
    int16_t path = 0;
    Installation() {
        const std::string drivers = folder.full("mididrivers");
        fs::create_directories(drivers);
        const fs::path from =
            qor::test::build_path("tests/midiaudio/mididrivers/qortest_loopdriver.wqo");
        fs::copy_file(from, drivers + "/" + from.filename().string());
        fs::permissions(drivers + "/" + from.filename().string(), fs::perms(0755));
        folder.put("mididrivers/broken.wqo", "not a shared object");
        fs::permissions(drivers + "/broken.wqo", fs::perms(0755));
        folder.put("mididrivers/readme.txt", "not a driver");
        EXPECT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
};

class DriverFolder : public MidiLayerTest {
protected:
    void SetUp() override {
        MidiLayerTest::SetUp();
        // The folder's files are known as externals by the format table,
        // which the program makes at start-up.
        if (!qor::fileformat_table())
            fileformat_init();
        qor::midi::drivers_parent_folder() = install.path;
    }
    void TearDown() override {
        qor::midi::layer_free();
        qor::midi::drivers_parent_folder() = 0;
        MidiLayerTest::TearDown();
    }
    // The driver's thread queues what was sent; waits at most five seconds.
    static bool wait_for_packet() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!sysmidi_haspacket() && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        return sysmidi_haspacket() != 0;
    }
    Installation install;
};

TEST_F(DriverFolder, TheFoldersDriverIsMadeInsteadOfTheDefaultAndLoopsBytesBack) {
    PostCapture posts;
    start();
    EXPECT_FALSE(posts.contains("loopback: made without the layer"));
    EXPECT_EQ(qor::midi::driver_folder() != 0, true);
    EXPECT_TRUE(DriverWorld::heard.empty()) << "the default driver is not made";
    ASSERT_EQ(qor::midi::layer_state()->drivers.size(), 1u);
    t_midiportinfo *in = sysmidi_nametoport(gensym("Loop In"), 1);
    t_midiportinfo *out = sysmidi_nametoport(gensym("Loop Out"), 0);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    sysmidi_sendbytes(out, 3, 0x93, 64, 90);
    ASSERT_TRUE(wait_for_packet());
    t_midipacketheader h;
    t_midipacketdata d;
    ASSERT_EQ(sysmidi_rcvpacket(&h, &d), 0);
    EXPECT_EQ(h.port, in);
    EXPECT_EQ(std::vector<unsigned char>(d.bytes, d.bytes + h.length),
              (std::vector<unsigned char>{0x93, 64, 90}));
    EXPECT_EQ(d.block, nullptr);
    tell("portenable", {S("Loop In"), L(0)});
    EXPECT_TRUE(posts.contains("loopback: portenable Loop In 1 -> 0"));
}

TEST_F(DriverFolder, PortsMadeByMessageAndTheDriversOwnLinesReturnAfterARestart) {
    start();
    tell("createinport", {S("Extra"), S("loopback")});
    ASSERT_NE(sysmidi_nametoport(gensym("Extra"), 1), nullptr);
    tell("portabbrev", {S("innum"), S("Extra"), L(5)});
    sysmidi_stop();
    qor::midi::layer_free();
    PostCapture posts;
    start();
    EXPECT_TRUE(posts.contains("loopback: remember 7")) << "the driver's line read back";
    t_midiportinfo *extra = sysmidi_nametoport(gensym("Extra"), 1);
    ASSERT_NE(extra, nullptr) << "made again through its driver";
    EXPECT_EQ(extra->letter, 5);
    tell("deleteinport", {S("Loop In")});
    EXPECT_EQ(sysmidi_nametoport(gensym("Loop In"), 1), nullptr);
    sysmidi_sendbytes(sysmidi_nametoport(gensym("Loop Out"), 0), 3, 0x90, 1, 1);
    sysmidi_stop(); // joins the driver's thread: nothing more can come
    t_midipacketheader h;
    t_midipacketdata d;
    EXPECT_EQ(sysmidi_rcvpacket(&h, &d), -1) << "the deleted input takes nothing";
}

} // namespace
