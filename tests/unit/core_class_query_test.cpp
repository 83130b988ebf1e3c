// A ClassQuery remembers the filter's answers by class; it must give the filter's answer for
// every class, however many a walk meets, and ask the filter once a class while it has room.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/gameobject.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

TEST(ClassQuery, AnswersAsTheFilterAndAsksOnceAClassWhileItHasRoom) {
    struct Case {
        size_t classes;
        bool askedOnce;  // false: more classes than the table keeps
    };
    for (const Case& k : {Case{1, true}, Case{100, true}, Case{128, true}, Case{400, false}}) {
        SCOPED_TRACE(k.classes);
        std::vector<ClassInfo> classes(k.classes);
        std::map<const ClassInfo*, int> asked;
        // Wanted: every third class, by position, so neighbours differ.
        auto wanted = [&](const ClassInfo& c) { return (&c - classes.data()) % 3 == 0; };
        const ClassQuery query([&](const ClassInfo& c) {
            ++asked[&c];
            return wanted(c);
        });
        for (int pass = 0; pass < 3; ++pass)
            for (const ClassInfo& c : classes) ASSERT_EQ(query.wants(c), wanted(c));
        if (k.askedOnce) {
            for (const ClassInfo& c : classes) EXPECT_EQ(asked[&c], 1);
        }
    }
}

}  // namespace
}  // namespace hp
