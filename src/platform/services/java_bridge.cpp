/*
 * Imitates on the desktop the small part of Android's Java API needed to build intents and start
 * them. Calls arrive as a class or method name with a list of values, are matched by string and
 * argument count, and act on simulated instances. Starting an intent first stores a text record of
 * it, then shares a message, opens a URL or just logs. A call that matches nothing logs a line and
 * returns null, so callers must be ready for null results. The records, the last shared message
 * and the activity live in one process-wide state.
 */
#include "platform/services/java_bridge.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/core/engine.hpp"

namespace hm {

namespace detail {
/// A simulated Java object: an intent, a Uri or the activity.
struct JavaInstance {
    // Every simulated class uses this one struct, and class_name decides which methods apply to
    // it.
    std::string class_name;
    // android.content.Intent
    std::string action;
    std::string type;
    std::string data; ///< a Uri's text (also the Uri object's own value)
    int32_t flags = 0;
    // Kept in the order added, and a repeated key is appended rather than replaced. Readers search
    // from the back, so the newest value wins.
    std::vector<std::pair<std::string, JavaValue>> extras;
};
} // namespace detail

namespace {

constexpr std::string_view kUriClass = "android.net.Uri";
constexpr std::string_view kActionSend = "android.intent.action.SEND";
constexpr std::string_view kActionView = "android.intent.action.VIEW";
constexpr std::string_view kActionChooser = "android.intent.action.CHOOSER";
constexpr std::string_view kExtraSubject = "android.intent.extra.SUBJECT";
constexpr std::string_view kExtraText = "android.intent.extra.TEXT";
constexpr std::string_view kExtraIntent = "android.intent.extra.INTENT";
constexpr std::string_view kExtraTitle = "android.intent.extra.TITLE";

struct BridgeState {
    std::vector<SentIntent> sent;
    std::string last_share;
    JavaObject activity;
};

BridgeState& state()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static BridgeState s;
    return s;
}

void note(std::string_view text)
{
    log_line(std::string("Java bridge: ") + std::string(text));
}

std::shared_ptr<detail::JavaInstance> make(std::string_view class_name)
{
    auto i = std::make_shared<detail::JavaInstance>();
    i->class_name = std::string(class_name);
    return i;
}

// Returns a pointer into the intent's own list; adding another extra may move the list and leave
// the pointer dangling.
const JavaValue* find_extra(const detail::JavaInstance& intent, std::string_view key)
{
    for (auto it = intent.extras.rbegin(); it != intent.extras.rend(); ++it) {
        if (it->first == key) {
            return &it->second;
        }
    }
    return nullptr;
}

// Extras are flattened to text here, so later edits to the intent do not alter the record.
// Repeated keys are all copied in order, which SentIntent::extra depends on.
SentIntent record_of(const detail::JavaInstance& intent)
{
    SentIntent r;
    r.action = intent.action;
    r.type = intent.type;
    for (const auto& [key, value] : intent.extras) {
        r.extras.emplace_back(key, value.to_text());
    }
    return r;
}

/// A send intent on the desktop: the message goes to the build's own sharer (the browser's),
/// else to the clipboard when a window is up.
void desktop_share(const SentIntent& intent)
{
    const std::string subject = intent.extra(kExtraSubject);
    const std::string text = intent.extra(kExtraText);
    std::string message = subject;
    // The line break is added only between two non-empty parts: "Hi" and "there" give "Hi\nthere",
    // while a missing subject leaves just the text.
    if (!subject.empty() && !text.empty()) {
        message += "\n";
    }
    message += text;
    // Stored before a route is chosen, so the message can be read back even when neither a sharer
    // nor a clipboard takes it.
    state().last_share = message;
    Engine* engine = Engine::current_or_null();
    if (engine && engine->platform().sharer) {
        log_line("Share: \"" + subject + "\" handed to the system's share: " + text);
        engine->platform().sharer(subject, text);
    } else if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(message.c_str()) == 0) {
        log_line("Share: \"" + subject + "\" copied to the clipboard: " + text);
        if (engine) {
            engine->platform().share_copied();
        }
    } else {
        log_line("Share: no window to copy to; the message was \"" + subject + "\": " + text);
    }
}

// Returns null on every path, whether or not something was started; only the log and the list of
// sent intents tell the difference.
JavaValue start_activity(const std::vector<JavaValue>& args)
{
    const JavaObject outer = args.empty() ? JavaObject() : args[0].as_object();
    if (!outer || outer.class_name() != JavaBridge::kIntentClass) {
        note("startActivity needs an android.content.Intent; nothing started");
        return {};
    }
    auto intent = outer.impl();
    SentIntent record;
    // A chooser is only a wrapper, so the record describes the intent inside it. One layer is
    // removed: a chooser within a chooser is recorded with the chooser action and merely logged.
    if (intent->action == kActionChooser) {
        const JavaValue* inner = find_extra(*intent, kExtraIntent);
        const JavaObject target = inner ? inner->as_object() : JavaObject();
        if (!target || target.class_name() != JavaBridge::kIntentClass) {
            note("a chooser without an intent to choose for; nothing started");
            return {};
        }
        const JavaValue* title = find_extra(*intent, kExtraTitle);
        record = record_of(*target.impl());
        record.via_chooser = true;
        // A missing title becomes an empty string, whereas a title extra holding null becomes the
        // text "null".
        record.chooser_title = title ? title->to_text() : "";
        // The view branch below reads the URL from intent, so this must now point at the wrapped
        // one.
        intent = target.impl();
    } else {
        record = record_of(*intent);
    }
    // Recorded before acting, so intents the desktop has no use for are listed too.
    state().sent.push_back(record);
    if (record.action == kActionSend) {
        desktop_share(record);
    } else if (record.action == kActionView && !intent->data.empty()) {
        if (Engine* e = Engine::current_or_null()) {
            e->platform().open_url(intent->data);
        }
    } else {
        note("started " + record.action + " (nothing to do on the desktop)");
    }
    return {};
}

// The argument count is part of each match, so a known name with the wrong number of arguments
// falls through to the note at the end. Setters change the instance behind self and return self,
// which lets calls be chained as in Java.
JavaValue intent_method(const JavaObject& self, std::string_view method,
                        const std::vector<JavaValue>& args)
{
    detail::JavaInstance& in = *self.impl();
    auto arg_text = [&](size_t i) { return i < args.size() ? args[i].to_text() : std::string(); };
    if (method == "setAction" && args.size() == 1) {
        in.action = arg_text(0);
        return self;
    }
    if (method == "setType" && args.size() == 1) {
        in.type = arg_text(0);
        return self;
    }
    if (method == "setData" && args.size() == 1) {
        const JavaObject uri = args[0].as_object();
        // Takes a Uri object or plain text; for an object, its stored text is copied, so the
        // intent keeps no link to the Uri.
        in.data = uri ? uri.impl()->data : arg_text(0);
        return self;
    }
    if ((method == "addFlags" || method == "setFlags") && args.size() == 1 &&
        std::holds_alternative<int32_t>(args[0].value)) {
        const int32_t f = std::get<int32_t>(args[0].value);
        // With flags at 4, addFlags(1) gives 5 while setFlags(1) gives 1.
        in.flags = method == "addFlags" ? (in.flags | f) : f;
        return self;
    }
    if (method == "putExtra" && args.size() == 2 && args[0].is_string()) {
        // The value keeps its type instead of becoming text, since a chooser stores a whole intent
        // this way.
        in.extras.emplace_back(args[0].as_string(), args[1]);
        return self;
    }
    if (method == "getAction" && args.empty()) {
        return in.action;
    }
    if (method == "getType" && args.empty()) {
        return in.type;
    }
    if (method == "getStringExtra" && args.size() == 1) {
        const JavaValue* v = find_extra(in, arg_text(0));
        // An extra of another type yields null and is not converted: an int stored under the key
        // is not returned as "5".
        return v && v->is_string() ? *v : JavaValue();
    }
    note("android.content.Intent has no method " + std::string(method) + " taking " +
         std::to_string(args.size()) + " arguments");
    return {};
}

} // namespace

// --- JavaValue ---

bool JavaValue::is_null() const
{
    // Null has two forms: no value at all, and an object handle with no instance behind it.
    if (std::holds_alternative<std::monostate>(value)) {
        return true;
    }
    const auto* o = std::get_if<JavaObject>(&value);
    return o && o->is_null();
}

std::string JavaValue::as_string() const
{
    const auto* s = std::get_if<std::string>(&value);
    // Any other type gives an empty string, so use is_string() to tell that from a real empty one.
    return s ? *s : std::string();
}

JavaObject JavaValue::as_object() const
{
    const auto* o = std::get_if<JavaObject>(&value);
    return o ? *o : JavaObject();
}

std::string JavaValue::to_text() const
{
    // One overload per type the variant can hold; a type added to the variant needs its own here.
    // Floating-point values use std::to_string and show six decimals, so 0.5 becomes "0.500000".
    struct Visit {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(double d) const { return std::to_string(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const JavaObject& o) const
        {
            if (o.is_null()) {
                return "null";
            }
            if (o.class_name() == kUriClass) {
                return o.impl()->data;
            }
            return o.class_name();
        }
    };
    return std::visit(Visit{}, value);
}

// --- JavaObject ---

JavaObject::JavaObject(std::string_view class_name, std::vector<JavaValue> args)
{
    // Only intents can be constructed by name. Uris come from Uri.parse and the activity from
    // current_activity, both of which wrap a ready instance.
    if (class_name == JavaBridge::kIntentClass) {
        // The instance is created before the arguments are examined, so unrecognised arguments
        // still give a usable, empty intent. The copying form assigns all fields of the other
        // intent into this new instance.
        impl_ = make(class_name);
        // Intent(), Intent(String action), Intent(String action, Uri uri), Intent(Intent o).
        if (!args.empty() && args[0].is_string()) {
            impl_->action = args[0].as_string();
            if (args.size() > 1) {
                const JavaObject uri = args[1].as_object();
                impl_->data = uri ? uri.impl()->data : args[1].as_string();
            }
        } else if (!args.empty() && args[0].is_object() &&
                   args[0].as_object().class_name() == JavaBridge::kIntentClass) {
            *impl_ = *args[0].as_object().impl();
        }
        return;
    }
    // impl_ stays null, so later method calls on this object are logged and return null.
    note("no class " + std::string(class_name) + " on the desktop; the object is null");
}

const std::string& JavaObject::class_name() const
{
    // The function returns a reference, so a null object needs an empty string that outlives the
    // call.
    static const std::string empty;
    return impl_ ? impl_->class_name : empty;
}

JavaValue JavaObject::call_with(std::string_view method, std::vector<JavaValue> args)
{
    if (!impl_) {
        note("call of " + std::string(method) + " on a null object");
        return {};
    }
    if (impl_->class_name == JavaBridge::kIntentClass) {
        return intent_method(*this, method, args);
    }
    if (impl_->class_name == JavaBridge::kActivityClass) {
        // Any other method or argument count skips past the Uri check to the note below.
        if (method == "startActivity" && args.size() == 1) {
            return start_activity(args);
        }
    }
    if (impl_->class_name == kUriClass && method == "toString" && args.empty()) {
        return impl_->data;
    }
    note(impl_->class_name + " has no method " + std::string(method) + " taking " +
         std::to_string(args.size()) + " arguments");
    return {};
}

// --- JavaClass ---

JavaValue JavaClass::get_static(std::string_view field) const
{
    if (name_ == JavaBridge::kIntentClass) {
        static const std::pair<std::string_view, std::string_view> kFields[] = {
            {"ACTION_SEND", kActionSend},       {"ACTION_VIEW", kActionView},
            {"ACTION_CHOOSER", kActionChooser}, {"EXTRA_SUBJECT", kExtraSubject},
            {"EXTRA_TEXT", kExtraText},         {"EXTRA_INTENT", kExtraIntent},
            {"EXTRA_TITLE", kExtraTitle},
        };
        for (const auto& [name, value] : kFields) {
            if (name == field) {
                return std::string(value);
            }
        }
        if (field == "FLAG_ACTIVITY_NEW_TASK") {
            // It must be an int32_t, because addFlags and setFlags accept no other type.
            return int32_t{0x10000000};
        }
    }
    if (name_ == JavaBridge::kActivityClass && field == "currentActivity") {
        return JavaBridge::current_activity();
    }
    note("no static field " + std::string(field) + " on " + name_);
    return {};
}

JavaValue JavaClass::call_static_with(std::string_view method, std::vector<JavaValue> args) const
{
    if (name_ == JavaBridge::kIntentClass && method == "createChooser" && args.size() == 2) {
        // Built through the same calls a game could make itself. The first argument is not checked
        // here; start_activity rejects the chooser later if it holds no intent.
        JavaObject chooser(JavaBridge::kIntentClass);
        chooser.call("setAction", std::string(kActionChooser));
        chooser.call("putExtra", std::string(kExtraIntent), args[0]);
        chooser.call("putExtra", std::string(kExtraTitle), args[1]);
        return chooser;
    }
    if (name_ == kUriClass && method == "parse" && args.size() == 1 && args[0].is_string()) {
        // Made directly from an instance, because the constructor that takes a class name would
        // give a null object for this class.
        auto uri = make(kUriClass);
        uri->data = args[0].as_string();
        return JavaObject(uri);
    }
    note("no static method " + std::string(method) + " on " + name_ + " taking " +
         std::to_string(args.size()) + " arguments");
    return {};
}

// --- SentIntent, JavaBridge ---

std::string SentIntent::extra(std::string_view key) const
{
    // Searches from the back, as find_extra does, so a key put twice reads as its last value. A
    // missing key and an empty value both give "".
    for (auto it = extras.rbegin(); it != extras.rend(); ++it) {
        if (it->first == key) {
            return it->second;
        }
    }
    return {};
}

// Refers to the live list: each started intent adds to it, which may move the elements, so do not
// keep pointers to them.
const std::vector<SentIntent>& JavaBridge::sent_intents()
{
    return state().sent;
}

// Resets the records and the shared text but keeps the activity, so handles to it stay valid.
void JavaBridge::clear_sent_intents()
{
    state().sent.clear();
    state().last_share.clear();
}

JavaObject JavaBridge::current_activity()
{
    // Created on the first request and then reused, so repeated lookups lead to the same instance.
    if (!state().activity) {
        state().activity = JavaObject(make(kActivityClass));
    }
    return state().activity;
}

const std::string& JavaBridge::last_share_text()
{
    return state().last_share;
}

} // namespace hm
