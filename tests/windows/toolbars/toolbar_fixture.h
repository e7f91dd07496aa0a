#pragma once
// What the toolbar tests share: a frame around a headless view, the
// command model started, and every toolbar definition forgotten after
// each test.
#include "tests/windows/frame/frame_fixture.h"
#include "tests/windows/menus/menu_receiver.h"

#include "windows/menus/jmenu.h"
#include "windows/toolbars/jtoolbar.h"

namespace qor::test::frame {

class ToolbarTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        jmenu_init();
    }
    void TearDown() override {
        frame_.reset();
        jtoolbar_clearall();
        FrameTest::TearDown();
    }
    // A frame whose view's toolbar id is the name.
    PatcherFrameComponent &frame_for(symbol *toolbarid) {
        PatcherFrameComponent &f = make_frame(true);
        object_attr_setsym(view_, gensym("toolbarid"), toolbarid);
        f.toolbarChanged();
        return f;
    }
};

} // namespace qor::test::frame
