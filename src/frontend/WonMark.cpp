#include "frontend/WonMark.hpp"

#include "progress/keys.hpp"

bool WonMark::IsWon(int32_t n)
{
    return n >= 0 && n < 24 && kLevelLockState.get(n + 1) == 0;
}

void WonMark::on_enable()
{
    if (mark) {
        mark->set_active(IsWon(level));
    }
}
