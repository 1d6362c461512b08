#pragma once
// The share button: hands a short plain-text message (the game's store page) to the system's
// send intent. On the desktop the Java bridge turns it into a clipboard share.

#include <string>

#include "platform/core/component.hpp"

class ShareApp : public hm::Component {
  public:
    /// Subject of the message.
    std::string subject = "Harrowmere";
    /// Text of the message: the game's own store page (the "share" address of links.json).
    std::string body;

    ShareApp();

    /// Click sound, then one send intent with the subject and the text.
    void shareText();
};
