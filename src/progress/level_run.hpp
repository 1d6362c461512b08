#pragma once
// One play of a level, from the start of its scene until the player leaves it (restart, next,
// menu). The run decides the outcome once and owns the steps that are still pending: a result
// step carries the ticket the run gave it and does nothing once that ticket is stale, so a step
// that comes due after the run ended (during the next scene's load) or after a failure replaced
// its success cannot pay, unlock or report. One payment, one unlock and one finish or fail
// event per run, whatever order the reports come in.
//
// The rules:
// - a report while the run plays makes its outcome pending and hands out a ticket;
// - a failure replaces a pending success (water fails the level even with the field done);
// - a second report of the pending outcome, or a success while a failure is pending, changes
//   nothing: the first step stands;
// - once a result is shown, and once the run has ended, every report changes nothing.

#include <cstdint>
#include <optional>

class LevelRun {
  public:
    enum class Outcome : uint8_t { Success, Failure };
    enum class State : uint8_t { Playing, SuccessPending, FailurePending, Won, Lost, Ended };
    using Ticket = uint32_t;

    /// A report from the level: the ticket of the result step to schedule, or nothing when the
    /// report changes nothing.
    std::optional<Ticket> report(Outcome outcome);
    /// A result step comes due: true when its ticket is still the run's pending one.
    bool due(Ticket ticket) const;
    /// The result is shown: true (once) unless a result is shown already, the run has ended,
    /// or a success is asked for while a failure is pending. Every ticket goes stale.
    bool show(Outcome outcome);
    /// The player leaves the level: every pending step goes stale and later reports do nothing.
    void end();

    State state() const { return state_; }
    /// The run is still being played or read (not left).
    bool alive() const { return state_ != State::Ended; }
    /// A result has been shown or the run has ended: no outcome can follow any more.
    bool over() const
    {
        return state_ == State::Won || state_ == State::Lost || state_ == State::Ended;
    }

  private:
    State state_ = State::Playing;
    Ticket ticket_ = 0; ///< the pending step's; moved on whenever a pending step is cancelled
};
