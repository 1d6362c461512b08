#include "frontend/ConfirmDialog.hpp"

#include "audio/scene_sound.hpp"
#include "frontend/screen_helpers.hpp"

void ConfirmDialog::Ask(std::string question, std::string detail, std::function<void()> on_yes)
{
    onYes = std::move(on_yes);
    if (title) {
        title->text = std::move(question);
    }
    if (message) {
        message->text = std::move(detail);
    }
    go().set_active(true);
    // The safe answer is the one a stray Enter gives.
    frontend::Focus(noBtn);
}

void ConfirmDialog::Yes()
{
    sounds::play_named("ClickSound");
    go().set_active(false);
    // Taken out first: the action may ask the next question.
    std::function<void()> action = std::move(onYes);
    onYes = nullptr;
    if (action) {
        action();
    }
}

void ConfirmDialog::No()
{
    sounds::play_named("ClickSound");
    onYes = nullptr;
    go().set_active(false);
}

bool ConfirmDialog::asking() const
{
    return go().active_self();
}
