// "definesubstitution": a class name and its replacement passed on to
// whoever keeps object-box substitutions; a message of any other shape
// is refused on the application object and passes nothing on.
#include "application_fixture.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

std::vector<std::string> *g_defined = nullptr;

void capture(symbol *name, qlong argc, atom *argv) {
    std::string line = name->name;
    for (qlong i = 0; i < argc; i++)
        line += " " + atom_text(argv[i]);
    g_defined->push_back(line);
}

class ApplicationSubstitution : public ApplicationTest {};

TEST_F(ApplicationSubstitution, ANameAndItsReplacementArePassedOnOtherShapesAreRefused) {
    std::vector<std::string> defined;
    g_defined = &defined;
    auto saved = qor::application_hooks().substitute_set;
    qor::application_hooks().substitute_set = capture;
    PostCapture posts;
    send("definesubstitution", {S("short"), S("longer"), L(2)});
    EXPECT_EQ(defined, std::vector<std::string>{"short longer 2"});
    send("definesubstitution", {S("alone")});
    send("definesubstitution", {L(3), S("x")});
    EXPECT_EQ(defined.size(), 1u);
    EXPECT_EQ(
        posts.count("definesubstitution: needs a class name and its replacement", POST_KIND_ERROR),
        2u);
    // Without anyone keeping substitutions the message is still taken.
    qor::application_hooks().substitute_set = nullptr;
    send("definesubstitution", {S("short"), S("x")});
    qor::application_hooks().substitute_set = saved;
    EXPECT_EQ(defined.size(), 1u);
    g_defined = nullptr;
}

} // namespace
