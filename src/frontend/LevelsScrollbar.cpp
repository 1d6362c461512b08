/*
 * Writes 0 to the bar every frame until the first timer sets flag; later showings reset it just
 * once.
 */
#include "frontend/LevelsScrollbar.hpp"

void LevelsScrollbar::on_enable()
{
    if (sb) {
        sb->set_value(0.0f);
    }
    invoke(&LevelsScrollbar::abc, 0.1f);
}

void LevelsScrollbar::on_update()
{
    if (!flag && sb) {
        sb->set_value(0.0f);
    }
}

void LevelsScrollbar::abc()
{
    flag = true;
}
