#pragma once
// The game's side of the browser page (the browser build only): the saves copied to the
// browser's storage, links and sharing through the browser, the safe area from the page's
// CSS insets, the page's back key, and the end of a run reported to the page.

#include <string>

namespace hm {
class Engine;
}

namespace hm::web {

/// The folder the page mounted on IndexedDB before the game started.
inline constexpr const char* kSaveFolder = "/save";

/// Hooks the engine to the page: links open in a new tab, shares go to the page, each
/// committed save is copied to IndexedDB, a hidden page saves at once, the back key reaches
/// the game.
void attach(Engine& engine);
/// Every frame before the engine's: the canvas's drawing buffer takes its size (at most twice
/// the page's, lower while frames run long), a frame too soon after the last drawn one is held
/// (at most 60 drawn a second), and the safe area follows the page's insets.
void before_frame(Engine& engine);
/// After each frame: the drawing buffer's ratio follows how long drawn frames take, and the
/// page counts frames and drawn frames (for its figures).
void frame_done(Engine& engine);
/// Copies the save folder to IndexedDB now.
void sync_saves();
/// The system's share sheet, or the clipboard where the browser has none; a copy that worked
/// comes back as the platform's share_copied().
void share(const std::string& subject, const std::string& text);
/// The run is over; the page learns the exit code, and whether the player left (the quit
/// dialog's YES), which the page answers with its own screen and a way to play again.
void finished(int code, bool left);
/// Loads the page again on the same saves and goes on with the scenario from `resume`.
void restart(const std::string& resume);

} // namespace hm::web
