// The page's side of the game's browser calls (linked in with --js-library). The C++ side is
// src/platform/web/web_page.cpp; the page that loads the game is web/page.js.

mergeInto(LibraryManager.library, {
  // SDL2's audio calls these runtime helpers; linked from our own build of it, it does not
  // pull them in itself.
  hm_web_runtime_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  hm_web_runtime_helpers: function () {},

  // Copies the save folder to IndexedDB. Called right after each committed save and when the
  // page is hidden: the file is whole at those moments, and a copy that is under way when
  // another is asked for is followed by one more, so the last save always reaches the disk.
  hm_web_sync_saves__deps: ['$FS'],
  hm_web_sync_saves: function () {
    var state = Module.hmSync || (Module.hmSync = { busy: false, again: false, done: 0, failed: 0 });
    if (state.busy) {
      state.again = true;
      return;
    }
    state.busy = true;
    FS.syncfs(false, function (err) {
      state.busy = false;
      if (err) {
        state.failed++;
        console.warn('harrowmere: saving to the browser storage failed: ' + err);
      } else {
        state.done++;
      }
      if (state.again) {
        state.again = false;
        _hm_web_sync_saves();
      } else if (Module.onSavesSynced) {
        Module.onSavesSynced(state);
      }
    });
  },

  // A new tab for an http(s) address; anything else was refused before it came here, and is
  // refused here too so no other scheme ever reaches the browser from the game.
  hm_web_open_url: function (url) {
    url = UTF8ToString(url);
    if (!/^https?:\/\//i.test(url)) {
      console.warn('harrowmere: not opening ' + url);
      return;
    }
    window.open(url, '_blank', 'noopener');
  },

  // The system's share sheet where the browser has one, else the clipboard; the page tells the
  // game when the copy worked (_hm_web_share_copied).
  hm_web_share: function (subject, text) {
    subject = UTF8ToString(subject);
    text = UTF8ToString(text);
    if (Module.hmShare) {
      Module.hmShare(subject, text);
    }
  },

  // The safe area's insets in CSS pixels (top, right, bottom, left), as the page measured
  // them from env(safe-area-inset-*); written into four floats.
  hm_web_safe_insets: function (out) {
    var insets = (Module.hmSafeInsets && Module.hmSafeInsets()) || [0, 0, 0, 0];
    for (var i = 0; i < 4; i++) {
      HEAPF32[(out >> 2) + i] = insets[i] * (window.devicePixelRatio || 1);
    }
  },

  // One frame of the game is done; `drawn` is 1 when it drew (a frame that would show the
  // same picture is not drawn), `ratio` the drawing buffer's pixels per CSS pixel.
  hm_web_frame_done: function (drawn, ratio) {
    if (Module.onGameFrame) {
      Module.onGameFrame(drawn !== 0, ratio);
    }
  },

  // The run ended with this exit code (a scenario's result, or the player quit); `left` is 1
  // when the player chose to leave.
  hm_web_finished: function (code, left) {
    if (Module.onGameFinished) {
      Module.onGameFinished(code, left !== 0);
    }
  },

  // A scenario's restart: once the saves are in IndexedDB the page loads again and the
  // scenario goes on at the line after the restart, as a player who closes and reopens it.
  hm_web_restart: function (resume) {
    resume = UTF8ToString(resume);
    var reload = function () {
      if (Module.onGameRestart) {
        Module.onGameRestart(resume);
      }
    };
    FS.syncfs(false, reload);
  },
});
