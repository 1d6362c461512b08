#pragma once
// A yes/no question before a step that cannot be taken back (unlocking everything, spending
// coins, throwing away a field's progress). NO is the default: it takes the keyboard focus,
// so Enter (or the controller's A) answers no, and the back key answers no too.
//
// Scene: the component sits on the dialog's root object, which starts inactive; title and
// message are texts in its card; yesBtn and noBtn are buttons calling Yes() and No().

#include <functional>
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/text.hpp"

class ConfirmDialog : public hm::Component {
  public:
    hm::Text* title = nullptr;
    hm::Text* message = nullptr;
    hm::GameObject* yesBtn = nullptr;
    hm::GameObject* noBtn = nullptr;

    /// Opens the dialog with this question; `on_yes` runs when the player answers yes.
    void Ask(std::string question, std::string detail, std::function<void()> on_yes);
    /// Click sound, closes the dialog, then runs the yes action.
    void Yes();
    /// Click sound, closes the dialog; nothing else happens.
    void No();
    /// Whether a question is open.
    bool asking() const;

  private:
    std::function<void()> onYes;
};
