#pragma once
// A small Java bridge in the shape of the phone build's: objects of named Java classes,
// static fields, method calls with argument lists, and the game's current activity.
//
// On the desktop the few Android classes the game touches are simulated:
//   "android.content.Intent"           new, setAction, setType, putExtra, getAction, getType,
//                                      getStringExtra; statics ACTION_SEND, ACTION_VIEW,
//                                      ACTION_CHOOSER, EXTRA_SUBJECT, EXTRA_TEXT, EXTRA_INTENT,
//                                      EXTRA_TITLE; static createChooser(intent, title)
//   "org.harrowmere.GameActivity"      static currentActivity: the running activity, itself
//                                      of this class; startActivity(intent)
// An intent started through the activity (directly or wrapped in a chooser) is recorded; a
// send intent becomes a desktop share: subject and text go to the platform's sharer when the
// build set one (the browser's share sheet or clipboard), else to the clipboard when a window
// (SDL video) is up, and one log line says what happened. A copy that really happened is
// counted by Platform::share_copied(). Unknown classes, fields and
// methods log one line and give a null value; nothing throws.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace hm {

namespace detail {
struct JavaInstance;
}

struct JavaValue;

/// A reference to a Java object (null when default-constructed). Copies share the object.
class JavaObject {
  public:
    JavaObject() = default;
    /// Creates an object of the named class with constructor arguments.
    explicit JavaObject(std::string_view class_name, std::vector<JavaValue> args = {});

    bool is_null() const { return impl_ == nullptr; }
    explicit operator bool() const { return impl_ != nullptr; }
    /// The class name ("" for null).
    const std::string& class_name() const;

    /// Calls a method by name with an argument list; the result (null for void methods).
    JavaValue call_with(std::string_view method, std::vector<JavaValue> args);
    /// Calls a method by name: obj.call("putExtra", key, value).
    template <class... A> JavaValue call(std::string_view method, A&&... args);

    bool same(const JavaObject& other) const { return impl_ == other.impl_; }
    std::shared_ptr<detail::JavaInstance> impl() const { return impl_; }
    explicit JavaObject(std::shared_ptr<detail::JavaInstance> impl) : impl_(std::move(impl)) {}

  private:
    std::shared_ptr<detail::JavaInstance> impl_;
};

/// One value passed to or returned from Java: null, a boolean, a number, a string or an object.
struct JavaValue {
    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string,
                                 JavaObject>;
    Storage value;

    JavaValue() = default;
    JavaValue(bool b) : value(b) {}
    JavaValue(int32_t i) : value(i) {}
    JavaValue(int64_t i) : value(i) {}
    JavaValue(float f) : value(f) {}
    JavaValue(double d) : value(d) {}
    JavaValue(const char* s) : value(std::string(s ? s : "")) {}
    JavaValue(std::string_view s) : value(std::string(s)) {}
    JavaValue(std::string s) : value(std::move(s)) {}
    JavaValue(JavaObject o) : value(std::move(o)) {}

    bool is_null() const;
    bool is_string() const { return std::holds_alternative<std::string>(value); }
    bool is_object() const { return std::holds_alternative<JavaObject>(value); }
    /// The string ("" when not a string).
    std::string as_string() const;
    /// The object (null when not an object).
    JavaObject as_object() const;
    /// A readable form: strings as they are, numbers in decimal, objects by class name.
    std::string to_text() const;
};

/// A Java class by name: static fields and static methods.
class JavaClass {
  public:
    explicit JavaClass(std::string_view name) : name_(name) {}
    const std::string& name() const { return name_; }

    /// A static field (null and a log line when the class has no such field).
    JavaValue get_static(std::string_view field) const;
    std::string get_static_string(std::string_view field) const
    {
        return get_static(field).as_string();
    }
    JavaObject get_static_object(std::string_view field) const
    {
        return get_static(field).as_object();
    }
    /// Calls a static method with an argument list.
    JavaValue call_static_with(std::string_view method, std::vector<JavaValue> args) const;
    template <class... A> JavaValue call_static(std::string_view method, A&&... args) const;

  private:
    std::string name_;
};

/// An intent as it was started through the activity.
struct SentIntent {
    std::string action;
    std::string type;
    /// Extras in the order they were put, values as text (objects by class name).
    std::vector<std::pair<std::string, std::string>> extras;
    bool via_chooser = false;
    std::string chooser_title;

    /// The extra's value ("" when absent).
    std::string extra(std::string_view key) const;
};

struct JavaBridge {
    /// The game's activity class: its static "currentActivity" is the running activity.
    static constexpr const char* kActivityClass = "org.harrowmere.GameActivity";
    static constexpr const char* kIntentClass = "android.content.Intent";

    /// Every intent started so far, oldest first.
    static const std::vector<SentIntent>& sent_intents();
    static void clear_sent_intents();
    /// The running activity (the same object every time).
    static JavaObject current_activity();
    /// The text the last desktop share put on (or would have put on) the clipboard.
    static const std::string& last_share_text();
};

template <class... A> JavaValue JavaObject::call(std::string_view method, A&&... args)
{
    return call_with(method, std::vector<JavaValue>{JavaValue(std::forward<A>(args))...});
}

template <class... A> JavaValue JavaClass::call_static(std::string_view method, A&&... args) const
{
    return call_static_with(method, std::vector<JavaValue>{JavaValue(std::forward<A>(args))...});
}

} // namespace hm
