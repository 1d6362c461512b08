#pragma once
// The one door every advert request goes through. No advertising service is connected: every
// request returns at once, shows nothing and calls nothing back, so no caller may rely on a
// result, an event or a delay.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"

class AdsScript : public hm::Component {
  public:
    /// The live facade; every AdsScript takes it when created, replacing an earlier one. It
    /// keeps its value across scene loads (it reads empty once its object is gone).
    static inline hm::Handle<AdsScript> instance;
    /// Declared for the game; nothing reads or writes it.
    static inline int32_t adNum = 0;
    /// Every request made since the program started, by operation name, oldest first: what a
    /// connected service would have been asked for, so tests can see the game's requests.
    static const std::vector<std::string>& requests();

    /// Interstitial: garage opened from the main menu, a mission starting to load.
    void ShowInterstitial();
    /// Video advert: leaving the garage for the main menu.
    void ShowVideoAd();
    /// Banner at the top: a mission scene being created.
    void ShowBannerOnTop();
    void ShowBannerOnBottom();
    void ShowBannerMedium();
    void HideBanner();
    /// A mission paused.
    void PausedAds();
    /// A mission's failure dialog opened.
    void FailedAds();
    /// A mission's success dialog opened.
    void CompletedAds();
    void alternativeAds();

  protected:
    void on_create() override;

  private:
    void CompleteMethod(bool complete);
};
