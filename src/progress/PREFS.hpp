#pragma once
// A diagnostic component: writes and logs the five test keys, for a button or a test hook
// placed in a scene. No other component calls it.

#include <cstdint>

#include "platform/core/component.hpp"

class PREFS : public hm::Component {
  public:
    /// Writes 1 under "TestPref"+n, then logs "TestPref"+0 to +4 as bare integers.
    void Func(int n);

  protected:
    /// Writes "TestPref"+0..4 = 0, 0, 1, 0, 1 in that order, then logs them.
    void on_start() override;

  private:
    void LogAll();
};
