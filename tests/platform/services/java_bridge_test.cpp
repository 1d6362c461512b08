/*
 * Drives the Java bridge the way game code would: intents are built by class and method name,
 * handed to startActivity on the current activity, and then checked from the outside. A started
 * intent leaves its trace in the bridge's static record, and depending on its action also in the
 * engine's Platform, as a share or an opened address. The tests therefore look at both, and at the
 * world's log for what could not be done. Names the bridge doesn't know must come back as null
 * values and leave the record empty.
 */
#include "platform/services/java_bridge.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.hpp"

#include "support/test_world.hpp"

namespace hm {
namespace {

// The bridge is reached through static calls and is never handed the world, yet its effects show
// up in this world's log and platform. Each test gets a fresh fixture, so share_copies and
// opened_urls start anew with it.
class JavaBridgeTest : public ::testing::Test {
  protected:
    // The record of sent intents is static and outlives the world, so it is cleared on both sides
    // of a test; otherwise the exact counts below would depend on which test ran before.
    void SetUp() override { JavaBridge::clear_sent_intents(); }
    void TearDown() override { JavaBridge::clear_sent_intents(); }
    test::TestWorld world;
};

// What the share button does: a send intent with a subject and a text, started directly.
TEST_F(JavaBridgeTest, RecordsASendIntentWithItsActionTypeAndTwoExtras)
{
    JavaClass intent_class("android.content.Intent");
    JavaObject intent("android.content.Intent");
    intent.call("setAction", intent_class.get_static_string("ACTION_SEND"));
    intent.call("setType", "text/plain");
    intent.call("putExtra", intent_class.get_static_string("EXTRA_SUBJECT"), "Harrowmere");
    intent.call("putExtra", intent_class.get_static_string("EXTRA_TEXT"),
                "https://play.google.com/store/apps/details?id=com.harrowmere.farm");
    JavaObject activity =
        JavaClass("org.harrowmere.GameActivity").get_static_object("currentActivity");
    ASSERT_FALSE(activity.is_null());
    activity.call("startActivity", intent);

    ASSERT_EQ(JavaBridge::sent_intents().size(), 1u);
    const SentIntent& sent = JavaBridge::sent_intents()[0];
    EXPECT_EQ(sent.action, "android.intent.action.SEND");
    EXPECT_EQ(sent.type, "text/plain");
    // Extras keep the order of the putExtra calls, and the type is held apart from them, so two
    // calls give exactly two entries.
    ASSERT_EQ(sent.extras.size(), 2u);
    EXPECT_EQ(sent.extras[0].first, "android.intent.extra.SUBJECT");
    EXPECT_EQ(sent.extras[0].second, "Harrowmere");
    EXPECT_EQ(sent.extras[1].first, "android.intent.extra.TEXT");
    EXPECT_EQ(sent.extra("android.intent.extra.TEXT"),
              "https://play.google.com/store/apps/details?id=com.harrowmere.farm");
    EXPECT_FALSE(sent.via_chooser);
    // No window in tests: the share says so in the log instead of using the clipboard.
    EXPECT_EQ(JavaBridge::last_share_text(),
              "Harrowmere\nhttps://play.google.com/store/apps/details?id=com.harrowmere.farm");
    EXPECT_TRUE(
        world.log().contains("Share: no window to copy to; the message was \"Harrowmere\": "
                             "https://play.google.com/store/apps/details?id=com.harrowmere.farm"));
    // The setters hand back the intent itself, as Java's do.
    EXPECT_TRUE(intent.call("setType", "text/plain").as_object().same(intent));
    // Setting the type a second time leaves the action as it was.
    EXPECT_EQ(intent.call("getAction").as_string(), "android.intent.action.SEND");
}

// Where the message goes: the build's sharer when it set one, else the window's clipboard;
// only a copy that happened is counted.
TEST_F(JavaBridgeTest, AShareGoesToTheSharerElseTheClipboardAndCountsRealCopies)
{
    // Here the action goes in through the constructor instead of setAction, and the extras use the
    // literal names that EXTRA_SUBJECT and EXTRA_TEXT resolve to.
    auto send = [] {
        JavaObject intent(
            "android.content.Intent",
            {JavaValue(JavaClass("android.content.Intent").get_static_string("ACTION_SEND"))});
        intent.call("putExtra", "android.intent.extra.SUBJECT", "Harrowmere");
        intent.call("putExtra", "android.intent.extra.TEXT", "https://example.org/g");
        JavaBridge::current_activity().call("startActivity", intent);
    };
    Platform& platform = world.engine().platform();
    // The hint has to be set before the video subsystem starts, since SDL picks its driver then.
    // The dummy driver gives a clipboard without a real display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // A known starting text, so that an untouched clipboard can be told from an overwritten one.
    SDL_SetClipboardText("before");

    std::vector<std::string> handed;
    platform.sharer = [&](const std::string& subject, const std::string& text) {
        handed.push_back(subject + "|" + text);
    };
    send();
    EXPECT_EQ(handed, std::vector<std::string>{"Harrowmere|https://example.org/g"});
    EXPECT_EQ(platform.share_copies(), 0u) << "the sharer tells of its copies itself";
    // SDL returns an allocated copy, which the caller frees with SDL_free; the clipboard is read
    // anew after the next send.
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "before") << "the clipboard is the sharer's business";
    SDL_free(clip);

    // An empty function selects the clipboard path, where subject and text are joined by a
    // newline.
    platform.sharer = nullptr;
    send();
    EXPECT_EQ(platform.share_copies(), 1u);
    clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "Harrowmere\nhttps://example.org/g");
    SDL_free(clip);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    send(); // no window: nothing copied, nothing counted
    EXPECT_EQ(platform.share_copies(), 1u);
}

TEST_F(JavaBridgeTest, AChooserRecordsTheIntentItWraps)
{
    JavaClass intent_class("android.content.Intent");
    JavaObject intent("android.content.Intent", {JavaValue("android.intent.action.SEND")});
    intent.call("setType", "text/plain");
    intent.call("putExtra", intent_class.get_static_string("EXTRA_TEXT"), "hello");
    JavaObject chooser = intent_class.call_static("createChooser", intent, "Share via").as_object();
    ASSERT_FALSE(chooser.is_null());
    JavaBridge::current_activity().call("startActivity", chooser);

    ASSERT_EQ(JavaBridge::sent_intents().size(), 1u);
    const SentIntent& sent = JavaBridge::sent_intents()[0];
    EXPECT_TRUE(sent.via_chooser);
    EXPECT_EQ(sent.chooser_title, "Share via");
    EXPECT_EQ(sent.action, "android.intent.action.SEND");
    // The chooser's title is kept in its own field and does not count as an extra.
    ASSERT_EQ(sent.extras.size(), 1u);
    EXPECT_EQ(sent.extra("android.intent.extra.TEXT"), "hello");
    // With no subject the share text is the text alone, without a leading newline.
    EXPECT_EQ(JavaBridge::last_share_text(), "hello");
}

TEST_F(JavaBridgeTest, AViewIntentOpensItsAddress)
{
    JavaObject uri =
        JavaClass("android.net.Uri").call_static("parse", "https://example.org/p").as_object();
    JavaObject intent(
        "android.content.Intent",
        {JavaValue(JavaClass("android.content.Intent").get_static_string("ACTION_VIEW")),
         JavaValue(uri)});
    JavaBridge::current_activity().call("startActivity", intent);
    ASSERT_EQ(world.engine().platform().opened_urls().size(), 1u);
    EXPECT_EQ(world.engine().platform().opened_urls()[0], "https://example.org/p");
    // A view intent is recorded like a send, besides having its address opened.
    EXPECT_EQ(JavaBridge::sent_intents().size(), 1u);
}

TEST_F(JavaBridgeTest, UnknownNamesGiveNullAndALogLineAndSendNothing)
{
    JavaClass intent_class("android.content.Intent");
    EXPECT_TRUE(intent_class.get_static("ACTION_DANCE").is_null());
    EXPECT_TRUE(world.log().contains(
        "Java bridge: no static field ACTION_DANCE on android.content.Intent"));
    EXPECT_TRUE(JavaClass("com.example.Nope").get_static_object("currentActivity").is_null());
    JavaObject nothing("com.example.Nope");
    EXPECT_TRUE(nothing.is_null());
    // Calling a method on a null object yields null again, so a chain of calls can run on after an
    // unknown class.
    EXPECT_TRUE(nothing.call("run").is_null());
    JavaObject intent("android.content.Intent");
    EXPECT_TRUE(intent.call("fly", 1, 2).is_null());
    // Neither a plain string nor a null object counts as an intent: startActivity accepts the call
    // but records nothing.
    JavaBridge::current_activity().call("startActivity", "not an intent");
    JavaBridge::current_activity().call("startActivity", nothing);
    EXPECT_TRUE(JavaBridge::sent_intents().empty());
    // Repeated lookups give the same activity object, not a new one per call.
    EXPECT_TRUE(JavaBridge::current_activity().same(JavaBridge::current_activity()));
}

} // namespace
} // namespace hm
