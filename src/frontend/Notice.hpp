#pragma once
// A short line at the bottom of the screen ("Copied to the clipboard") that goes by itself.
//
// Scene: the component sits on the notice's object, which starts inactive; label is its text.

#include <string>

#include "platform/core/component.hpp"
#include "platform/ui/text.hpp"

class Notice : public hm::Component {
  public:
    hm::Text* label = nullptr;
    /// Seconds the notice stays up.
    float showTime = 2.0f;

    /// Shows `text`; a second call while it is up shows the new text for the full time.
    void Show(std::string text);

  protected:
    void on_update() override;

  private:
    float left = 0.0f;
};
