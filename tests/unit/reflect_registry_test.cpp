// The class registry: a name or type registered twice is refused, never replaced.
#include <gtest/gtest.h>

#include "engine/core/component.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

struct Twice : Component {
    int a = 0;
    int b = 0;
};
struct Other : Component {
    int b = 0;
};

TEST(Registry, SecondRegistrationOfANameOrTypeIsRefusedAndTheFirstStays) {
    Registry r;
    r.define<Twice>("Twice").field("a", &Twice::a);
    r.define<Other>("Twice").field("b", &Other::b);       // same name, other type
    r.define<Twice>("TwiceAgain").field("b", &Twice::b);  // same type, other name

    ASSERT_EQ(r.problems().size(), 2u);
    EXPECT_EQ(r.problems()[0], "class 'Twice' is registered twice");
    EXPECT_EQ(r.problems()[1], "class 'Twice' is registered again as 'TwiceAgain'");
    const ClassInfo* c = r.find("Twice");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(r.find(typeid(Twice)), c);
    EXPECT_EQ(r.find("TwiceAgain"), nullptr);
    EXPECT_EQ(r.find(typeid(Other)), nullptr);
    // The refused builders wrote nowhere near the registered class.
    EXPECT_NE(c->field("a"), nullptr);
    EXPECT_EQ(c->field("b"), nullptr);
}

TEST(Registry, TheLinkedEngineAndGameRegisterEveryNameOnce) {
    EXPECT_EQ(Registry::global().problems(), std::vector<std::string>{});
    EXPECT_EQ(ClassDirectory::current(), &Registry::global());
}

}  // namespace
}  // namespace hp
