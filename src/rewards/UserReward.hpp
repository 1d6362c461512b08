#pragma once
// One reward of the reward box: coins or gems, a picture and an amount.

#include <cstdint>
#include <memory>

namespace hm {
class Texture;
}

enum class UserRewardType { Coins = 0, Gems = 1 };

struct UserReward {
    UserRewardType RewardType = UserRewardType::Coins;
    std::shared_ptr<hm::Texture> Icon;
    int32_t Amount = 0;
};
