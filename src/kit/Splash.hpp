#pragma once
// The kit's splash: shows its picture for 3 s of scaled time, then opens the kit menu.

#include <memory>

#include "platform/core/component.hpp"

namespace hm {
class Image;
class Texture;
} // namespace hm

class Splash : public hm::Component {
  public:
    hm::Image* SplashImage = nullptr;
    std::shared_ptr<hm::Texture> splashSprite;

  protected:
    void on_start() override;

  private:
    hm::Sequence LoadScene();
};
