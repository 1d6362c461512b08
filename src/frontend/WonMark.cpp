/*
 * Reads the best count again at each enable; zero hides the mark.
 */
#include "frontend/WonMark.hpp"

void WonMark::on_enable()
{
    const int count = best ? best(level) : 0;
    if (row) {
        row->show(count);
    }
    if (mark) {
        mark->set_active(count > 0);
    }
}
