/*
 * Builds one plain-text send intent through the Java bridge and starts it from the current
 * activity.
 */
#include "frontend/ShareApp.hpp"

#include "audio/scene_sound.hpp"
#include "frontend/Links.hpp"
#include "frontend/screen_helpers.hpp"
#include "platform/services/java_bridge.hpp"

// The address is copied here, so a later ReloadLinks() does not change `body`. Building this
// component may also be the first Links() call, the one that reads the file.
ShareApp::ShareApp() : body(frontend::Links().share) {}

void ShareApp::shareText()
{
    sounds::play_named("ClickSound");
    hm::JavaClass intentClass(hm::JavaBridge::kIntentClass);
    hm::JavaObject intentObject(hm::JavaBridge::kIntentClass);
    intentObject.call("setAction", intentClass.get_static_string("ACTION_SEND"));
    intentObject.call("setType", "text/plain");
    intentObject.call("putExtra", intentClass.get_static_string("EXTRA_SUBJECT"), subject);
    intentObject.call("putExtra", intentClass.get_static_string("EXTRA_TEXT"), body);
    hm::JavaClass activityClass(hm::JavaBridge::kActivityClass);
    hm::JavaObject currentActivity = activityClass.get_static_object("currentActivity");
    // Started as it is: no chooser around it.
    currentActivity.call("startActivity", intentObject);
}
