// Takes the ad unit's call-backs: logs each step and caches the interstitial again before it closes,
// so the next result screen has one ready.
#pragma once

#include "engine/platform/GameServices.h"

#include <string>

class AdListener : public eng::AdEventListener {
public:
    // `interstitialUnit` is the unit cached again when its screen closes.
    explicit AdListener(std::string interstitialUnit);

    void onAdReceived(const std::string& unit) override;
    void onAdFailed(const std::string& unit, const std::string& error) override;
    void onAdDisplayed(const std::string& unit) override;
    void onAdWillClose(const std::string& unit) override;
    void onAdClosed(const std::string& unit) override;
    void onAdDisabled(const std::string& unit) override;

private:
    std::string _interstitialUnit;
};
