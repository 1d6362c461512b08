#include "rewards/AdsScript.hpp"

void AdsScript::on_create()
{
    instance = this;
}

// No advertising service behind these: each request is answered at once, with no effect.
void AdsScript::ShowInterstitial() {}
void AdsScript::ShowVideoAd() {}
void AdsScript::ShowBannerOnTop() {}
void AdsScript::ShowBannerOnBottom() {}
void AdsScript::ShowBannerMedium() {}
void AdsScript::HideBanner() {}
void AdsScript::PausedAds() {}
void AdsScript::FailedAds() {}
void AdsScript::CompletedAds() {}
void AdsScript::alternativeAds() {}
void AdsScript::CompleteMethod(bool /*complete*/) {}
