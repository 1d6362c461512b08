// Outside links and the share message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "fixtures.hpp"
#include "frontend/Links.hpp"
#include "frontend/ShareApp.hpp"
#include "platform/core/data_files.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/java_bridge.hpp"
#include "support/temp_dir.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

// Compares the fields one by one, so a field added to LinkSettings has to be added here too, or
// the tests below would not notice a difference in it.
bool SameLinks(const frontend::LinkSettings& a, const frontend::LinkSettings& b)
{
    return a.privacy == b.privacy && a.rating == b.rating && a.share == b.share && a.more == b.more;
}

// Ties the data file to the addresses compiled into the program: a change to one without the other
// fails here. An empty problem text means that no value in the file was replaced.
TEST(Links, BuiltInAddressesEqualTheShippedFile)
{
    TestWorld world;
    auto doc = hm::read_json_data("links.json");
    ASSERT_TRUE(doc.has_value());
    std::string problem;
    const auto links = frontend::LinksFrom(*doc, problem);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(SameLinks(links, frontend::DefaultLinks()));
    for (const std::string& url : {links.privacy, links.rating, links.share}) {
        EXPECT_TRUE(frontend::IsWebAddress(url)) << url;
    }
    // Both must point at an app's store page. Only the path and the presence of an id are checked,
    // not the id itself.
    EXPECT_NE(links.rating.find("/store/apps/details?id="), std::string::npos);
    EXPECT_NE(links.share.find("/store/apps/details?id="), std::string::npos);
}

TEST(Links, BadValuesFallBackToTheBuiltInOnes)
{
    const auto defaults = frontend::DefaultLinks();
    std::string problem;
    // Each field falls back on its own. The script scheme and the number are replaced by the
    // built-in values, while the valid share address from the same document is kept.
    auto links = frontend::LinksFrom(nlohmann::json{{"privacy", "javascript:alert(1)"},
                                                    {"rating", 5},
                                                    {"share", "https://x.test/s"}},
                                     problem);
    EXPECT_EQ(links.privacy, defaults.privacy);
    EXPECT_EQ(links.rating, defaults.rating);
    EXPECT_EQ(links.share, "https://x.test/s");
    EXPECT_NE(problem.find("privacy"), std::string::npos) << problem;

    links = frontend::LinksFrom(nlohmann::json{{"privacy", "file:///etc/passwd"}}, problem);
    EXPECT_EQ(links.privacy, defaults.privacy);
    // A document that is not an object has no fields to take, so the whole built-in set comes back
    // together with a problem text.
    links = frontend::LinksFrom(nlohmann::json::array({1, 2}), problem);
    EXPECT_TRUE(SameLinks(links, defaults));
    EXPECT_FALSE(problem.empty());
}

TEST(Links, MissingOrBrokenFileLogsOneLineAndUsesTheDefaults)
{
    const hm::test::TempDir temp("links");
    // With an empty path the file name below would resolve against the working directory, so the
    // test stops here.
    ASSERT_FALSE(temp.path().empty());
    const auto& dir = temp.path();
    struct Case {
        const char* content; // nullptr: no file
        const char* what;
    };
    for (const Case c : {Case{nullptr, "missing"}, Case{"{ not json", "broken"},
                         Case{R"({"privacy": "mailto:a@b"})", "bad value"}}) {
        // Clears what the case before wrote. In the first case there is nothing to delete, which
        // remove() reports by returning false, not as an error.
        std::filesystem::remove(dir / "links.json");
        if (c.content) {
            std::ofstream(dir / "links.json") << c.content;
        }
        // A new world for each case gives a new log, so the count below sees the lines of this
        // case alone.
        TestWorld world;
        ::setenv("HM_DATA_DIR", dir.c_str(), 1);
        // The directory variable stays set through both the reload and the first Links() call, so
        // the file is looked for in the temporary directory whichever of the two reads it.
        frontend::ReloadLinks();
        const auto& links = frontend::Links();
        ::unsetenv("HM_DATA_DIR");
        EXPECT_TRUE(SameLinks(links, frontend::DefaultLinks())) << c.what;
        int lines = 0;
        for (const auto& line : world.log().lines()) {
            lines += line.find("links.json") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lines, 1) << c.what;
        // Loads again with the variable gone, so the settings read from the temporary directory do
        // not leak into later tests.
        frontend::ReloadLinks();
    }
}

TEST(Links, AddressesAreParsedNotPrefixTested)
{
    struct Case {
        const char* url;
        bool web;
    };
    // The rows come in groups. Accepted are either scheme in any letter case, a host name, an IPv4
    // or a bracketed IPv6 host, and a port from 1 to 65535, hence the refusals of 0, 65536 and an
    // empty port. An escaped blank (%20) passes where a raw one does not. "httpx" shows that a
    // scheme merely starting with "http" is not enough.
    const Case cases[] = {
        {"https://harrowmere.example.com/privacy-policy", true},
        {"http://a.test", true},
        {"HTTPS://Store.Test/details?id=com.harrowmere.farming#top", true},
        {"https://a.test:8443/x?y=1&z=%20", true},
        {"https://[2001:db8::1]:443/", true},
        {"https://192.0.2.7/p", true},
        {"https://", false},              // no host
        {"https:///path", false},         // no host
        {"https://\nexample.com", false}, // a control character where the host goes
        {"https://a.test/\nsecond line", false},
        {"https://a.test/a b", false}, // a blank in the path
        {"https://a.test\t/", false},
        {"https:// a.test", false},
        {"https://a.test/\x7f", false},
        {"https://a.test/caf\xc3\xa9", false}, // raw bytes past ASCII
        {"https://user@evil.test/", false},    // a user name before the host
        {"https://-a.test/", false},
        {"https://a..test/", false},
        {"https://a.test:0/", false},
        {"https://a.test:65536/", false},
        {"https://a.test:/", false},
        {"https://[zz::1]/", false},
        {"javascript:alert(1)", false},
        {"#", false},
        {"httpx://a.test", false},
        {"ftp://a.test", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frontend::IsWebAddress(c.url), c.web) << c.url;
    }
    // The address is well formed and 15 + 2100 = 2115 characters long, so only its length can be
    // the reason for the refusal.
    EXPECT_FALSE(frontend::IsWebAddress("https://a.test/" + std::string(2100, 'x')));

    // The platform's opener holds to the same rule, and its refusal stays one log line.
    TestWorld world;
    world.engine().platform().open_url("https://a.test/\nInjected line");
    EXPECT_TRUE(world.engine().platform().opened_urls().empty());
    ASSERT_FALSE(world.log().lines().empty());
    // The doubled backslash makes this a search for the four visible characters \x0a, the form in
    // which the log writes the line break.
    EXPECT_NE(world.log().lines().back().find("\\x0a"), std::string::npos)
        << world.log().lines().back();
}

TEST(Links, OnlyWebAddressesAreOpened)
{
    TestWorld world;
    frontend::OpenLink("ftp://files.test/x");
    frontend::OpenLink("https://ok.test/");
    ASSERT_EQ(world.engine().platform().opened_urls().size(), 1u);
    EXPECT_EQ(world.engine().platform().opened_urls()[0], "https://ok.test/");
}

TEST(ShareApp, SendsOneIntentWithTheSubjectAndTheText)
{
    TestWorld world;
    fixtures::AddShared(world.scene());
    // The subject and the body are already filled in when spawn() returns. The body is the share
    // address alone.
    auto& share = world.spawn<ShareApp>("Share");
    EXPECT_EQ(share.subject, "Harrowmere");
    EXPECT_EQ(share.body, frontend::Links().share);
    // The list of sent intents belongs to the bridge class and not to this world, so entries from
    // earlier tests have to be removed first.
    hm::JavaBridge::clear_sent_intents();
    share.shareText();
    EXPECT_EQ(fixtures::Clicks(), 1u);

    // The expected names are read from the Java class's own constants and not repeated as
    // literals.
    const hm::JavaClass intent(hm::JavaBridge::kIntentClass);
    const auto& sent = hm::JavaBridge::sent_intents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, intent.get_static_string("ACTION_SEND"));
    // Guards the comparison above: if the constant could not be read, both sides might be empty
    // and still be equal.
    EXPECT_FALSE(sent[0].action.empty());
    EXPECT_EQ(sent[0].type, "text/plain");
    // The order counts as well: the subject comes first, then the text.
    ASSERT_EQ(sent[0].extras.size(), 2u);
    EXPECT_EQ(sent[0].extras[0].first, intent.get_static_string("EXTRA_SUBJECT"));
    EXPECT_EQ(sent[0].extras[0].second, "Harrowmere");
    EXPECT_EQ(sent[0].extras[1].first, intent.get_static_string("EXTRA_TEXT"));
    EXPECT_EQ(sent[0].extras[1].second, share.body);
    EXPECT_FALSE(sent[0].via_chooser) << "started directly";

    // Each call builds a new intent.
    share.subject = "Try this";
    // The subject is read at the time of the call, so the changed text shows up in the second
    // intent only.
    share.shareText();
    ASSERT_EQ(hm::JavaBridge::sent_intents().size(), 2u);
    EXPECT_EQ(hm::JavaBridge::sent_intents()[1].extras[0].second, "Try this");
}

} // namespace
