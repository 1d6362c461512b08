/*
 * Maps each ledger to its stored value and tells subscribers when one is written. Paying, spending
 * and setting all write through store() first and then call raise(), which reads the balance back
 * and hands it to the handlers in subscription order. The subscriber list is shared by the whole
 * process and has no lock.
 */
#include "progress/wallet.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "progress/GameData.hpp"
#include "progress/keys.hpp"
#include "progress/totals.hpp"

namespace {

struct Entry {
    uint64_t id;
    Wallet::Handler handler;
};

// The subscribers of the change event. Shared by the run's scenes, which come and go; each
// subscription withdraws itself with its owner.
struct Subscribers {
    std::vector<Entry> entries;
    // Starts at 1 because a Subscription holding 0 counts as empty.
    uint64_t next_id = 1;
};

Subscribers& subscribers()
{
    // Never destroyed: components that hold a subscription may outlive static destruction.
    static Subscribers* s = new Subscribers;
    return *s;
}

void store(Ledger ledger, int32_t value)
{
    switch (ledger) {
    case Ledger::Campaign:
        kTotalScore.set(value);
        break;
    case Ledger::Kit:
        kTotalCoinsEarned.set(value);
        break;
    case Ledger::Wallet:
        GameData::Coins(value);
        break;
    case Ledger::TimedRewards:
        kMyRewardKey.set(value);
        break;
    }
}

void raise(Ledger ledger)
{
    // Read once, so all handlers of this event get the same balance; one added during the event is
    // not in the snapshot and hears only later events.
    const int32_t balance = Wallet::balance(ledger);
    // A handler may withdraw during the event: call a snapshot of the ids, skipping any that
    // are gone by their turn.
    std::vector<uint64_t> ids;
    for (const Entry& e : subscribers().entries) {
        ids.push_back(e.id);
    }
    for (uint64_t id : ids) {
        auto& entries = subscribers().entries;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it != entries.end()) {
            Wallet::Handler handler = it->handler; // the vector may change inside the call
            handler(ledger, balance);
        }
    }
}

} // namespace

int32_t Wallet::balance(Ledger ledger)
{
    switch (ledger) {
    case Ledger::Campaign:
        return kTotalScore.get();
    case Ledger::Kit:
        return kTotalCoinsEarned.get();
    case Ledger::Wallet:
        return GameData::Coins();
    case Ledger::TimedRewards:
        return kMyRewardKey.get();
    }
    return 0;
}

int32_t Wallet::pay(Ledger ledger, int32_t amount)
{
    // With 2147483000 held and 1000 paid, 2147483647 is stored and returned.
    const int32_t value = SaturatingAdd(balance(ledger), amount);
    store(ledger, value);
    raise(ledger);
    return value;
}

bool Wallet::spend(Ledger ledger, int32_t price)
{
    // Clamped before the comparison: a price of -50 becomes 0, so the subtraction below cannot
    // raise the balance.
    price = PriceOrZero(price);
    const int32_t coins = balance(ledger);
    if (coins < price) {
        return false;
    }
    store(ledger, coins - price);
    raise(ledger);
    return true;
}

void Wallet::set(Ledger ledger, int32_t value)
{
    store(ledger, value);
    raise(ledger);
}

Wallet::Subscription Wallet::on_change(Handler handler)
{
    Subscribers& s = subscribers();
    s.entries.push_back({s.next_id, std::move(handler)});
    // The increment follows the push, so the returned id matches the stored entry and the next
    // subscriber gets a fresh one.
    return Subscription(s.next_id++);
}

void Wallet::announce_all()
{
    for (Ledger ledger : {Ledger::Campaign, Ledger::Kit, Ledger::Wallet, Ledger::TimedRewards}) {
        raise(ledger);
    }
}

size_t Wallet::subscriber_count()
{
    return subscribers().entries.size();
}

Wallet::Subscription::Subscription(Subscription&& other) noexcept : id_(std::exchange(other.id_, 0))
{
}

Wallet::Subscription& Wallet::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Withdraws the handler held so far; otherwise its entry would stay listed with no owner
        // to remove it.
        reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Wallet::Subscription::reset()
{
    if (id_ == 0) {
        return;
    }
    // Cleared before the erase, so a repeated reset() or the destructor finds 0 and returns.
    const uint64_t id = std::exchange(id_, 0);
    std::erase_if(subscribers().entries, [id](const Entry& e) { return e.id == id; });
}
