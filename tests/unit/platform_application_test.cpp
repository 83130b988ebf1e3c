// Opening links: which schemes are handed to the opener, and the opener never holds the frame.
#include "engine/platform/application.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

TEST(Application, OnlyWebAndMailLinksReachTheOpenerWhateverTheirCase) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"HTTPS://example.org/privacy", true},
        {"Http://example.org/", true},
        {"mailto:games@example.org", true},
        {"MAILTO:games@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:example.org", false},
        {"--help", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        hp::Application app;
        std::vector<std::string> given;
        app.setUrlOpener([&](const std::vector<std::string>& argv) {
            given = argv;
            return true;
        });
        EXPECT_EQ(app.openURL(c.url), c.opened);
        if (c.opened)
            EXPECT_EQ(given, (std::vector<std::string>{"xdg-open", c.url}));
        else
            EXPECT_TRUE(given.empty());
    }
}

// A slow opener (a browser starting) is left to run; the call returns once it has started.
TEST(Application, TheDesktopOpenerReturnsWithoutWaitingForTheChild) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(hp::Application::desktopOpener({"sleep", "3"}));
    // Catches the old wait for the child's exit; not a speed figure.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(hp::Application::desktopOpener({"/no/such/opener", "https://example.org"}));
}

}  // namespace
