/*
 * Appends the name of each advert request to one list shared by the whole process, which
 * requests() hands out for reading.
 */
#include "rewards/AdsScript.hpp"

#include "platform/core/game_object.hpp"

void AdsScript::on_create()
{
    hm::take_instance(instance, *this, hm::InstanceRule::Latest);
}

namespace {

std::vector<std::string>& request_log()
{
    // Built on first use, so a request made during another file's static initialisation still
    // finds a constructed list. Nothing removes entries, so it grows by one per request.
    static std::vector<std::string> log;
    return log;
}

void record(const char* request)
{
    request_log().emplace_back(request);
}

} // namespace

const std::vector<std::string>& AdsScript::requests()
{
    // The reference is to the live list: later requests show up in it, so a caller comparing
    // before and after needs a copy or the old size.
    return request_log();
}

// No advertising service behind these: each request is recorded and answered at once, with no
// other effect.
void AdsScript::ShowInterstitial()
{
    record("ShowInterstitial");
}
void AdsScript::ShowVideoAd()
{
    record("ShowVideoAd");
}
void AdsScript::ShowBannerOnTop()
{
    record("ShowBannerOnTop");
}
void AdsScript::ShowBannerOnBottom()
{
    record("ShowBannerOnBottom");
}
void AdsScript::ShowBannerMedium()
{
    record("ShowBannerMedium");
}
void AdsScript::HideBanner()
{
    record("HideBanner");
}
void AdsScript::PausedAds()
{
    record("PausedAds");
}
void AdsScript::FailedAds()
{
    record("FailedAds");
}
void AdsScript::CompletedAds()
{
    record("CompletedAds");
}
void AdsScript::alternativeAds()
{
    record("alternativeAds");
}
void AdsScript::CompleteMethod(bool /*complete*/) {}
