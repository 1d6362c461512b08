/*
 * Settles a level's result with one state and one ticket counter: report() issues a ticket, due()
 * checks it when the delayed step arrives, and show() or end() advances the counter so that
 * earlier tickets no longer match.
 */
#include "progress/level_run.hpp"

std::optional<LevelRun::Ticket> LevelRun::report(Outcome outcome)
{
    switch (state_) {
    case State::Playing:
        break;
    case State::SuccessPending:
        if (outcome == Outcome::Success) {
            return std::nullopt;
        }
        break; // the failure takes the success's place
    case State::FailurePending:
    case State::Won:
    case State::Lost:
    case State::Ended:
        return std::nullopt;
    }
    state_ = outcome == Outcome::Success ? State::SuccessPending : State::FailurePending;
    // Counting from 0, a first success gets ticket 1; a failure that replaces it gets 2, so due(1)
    // turns false.
    return ++ticket_;
}

bool LevelRun::due(Ticket ticket) const
{
    return ticket == ticket_ &&
           (state_ == State::SuccessPending || state_ == State::FailurePending);
}

bool LevelRun::show(Outcome outcome)
{
    if (over() || (outcome == Outcome::Success && state_ == State::FailurePending)) {
        return false;
    }
    state_ = outcome == Outcome::Success ? State::Won : State::Lost;
    ++ticket_;
    return true;
}

void LevelRun::end()
{
    state_ = State::Ended;
    ++ticket_;
}
