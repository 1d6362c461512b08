/*
 * Logs test values as read back from the store; each start overwrites entries 0 to 4.
 */
#include "progress/PREFS.hpp"

#include <string>

#include "platform/core/log.hpp"
#include "progress/keys.hpp"

void PREFS::on_start()
{
    kTestPref.set(0, 0);
    kTestPref.set(1, 0);
    kTestPref.set(2, 1);
    kTestPref.set(3, 0);
    kTestPref.set(4, 1);
    LogAll();
}

void PREFS::Func(int n)
{
    // With n = 7 this writes "TestPref7", which LogAll() does not show.
    kTestPref.set(n, 1);
    LogAll();
}

void PREFS::LogAll()
{
    for (int n = 0; n < 5; ++n) {
        hm::log_line(std::to_string(kTestPref.get(n)));
    }
}
