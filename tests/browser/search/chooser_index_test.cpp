// The chooser filled from the content index, as the program fills it: a
// fixture folder read into an index of its own, the chooser's search
// reaching the full search through the objects' hook table, and the rows
// it lets through: the files of a kind, of its types, matching its filter
// text; a collection the index does not know finds nothing.
#include "tests/objects/chooser/chooser_fixture.h"

#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "support/temp_folder.h"

#include "qor/backgroundtask.h"
#include "qor/path.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test::chooser_index {
namespace {

using namespace qor::test::chooser;
using Items = std::vector<std::string>;

class ChooserOnTheIndex : public ChooserFixture {
protected:
    void SetUp() override {
        ChooserFixture::SetUp();
        tree.put("kick.wav", "RIFF....WAVE");
        tree.put("snare.aif", "FORM....AIFF");
        tree.put("kick notes.txt", "not a sound");
        tree.put("cover.png", "\x89PNG");
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
        int16_t id = 0;
        ASSERT_EQ(path_frompathname((tree.dir + "/").c_str(), &id, nullptr), 0);
        ASSERT_EQ(qordb_addfolder(id), 0);
        backgroundtask_join_object(qor::index::scan_owner());
    }
    void TearDown() override {
        qor::index::close();
        ChooserFixture::TearDown();
    }
    Items populated(const std::string &attributes) {
        Chooser *x = chooser(attributes);
        if (!x)
            return {"<no chooser>"};
        object_attr_setlong(x, gensym("autopopulate"), 1);
        Items got = items(x);
        std::sort(got.begin(), got.end());
        return got;
    }

    TempFolder tree{"qor_chooser_index_tree"};
    TempFolder store{"qor_chooser_index_store"};
};

TEST_F(ChooserOnTheIndex, TheRowsOfTheKindAndTypesItAsksFor) {
    const struct {
        const char *attributes;
        Items items;
    } cases[] = {
        {"@filekind audiofile", {"kick.wav", "snare.aif"}},
        {"@filekind audiofile @types WAVE", {"kick.wav"}},
        {"@filekind audiofile @filtertext kick", {"kick.wav"}},
        {"@filekind imagefile", {"cover.png"}},
        {"@filekind textfile @filtertext kick", {"kick notes.txt"}},
        {"@collection drums", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(populated(c.attributes), c.items) << c.attributes;
}

} // namespace
} // namespace qor::test::chooser_index
