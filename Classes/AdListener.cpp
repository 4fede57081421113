/*
 * Turns ad events into log lines; the one event with a further effect is a screen about to close,
 * which goes back to the game services as a new cache request.
 */
#include "AdListener.h"

#include "engine/core/Log.h"

AdListener::AdListener(std::string interstitialUnit) : _interstitialUnit(std::move(interstitialUnit)) {}

void AdListener::onAdReceived(const std::string& unit) {
    eng::logf("Received ad data(%s). ", unit.c_str());
}

void AdListener::onAdFailed(const std::string& unit, const std::string& error) {
    eng::warnf("Receive ad data(%s) has error : %s", unit.c_str(), error.c_str());
}

void AdListener::onAdDisplayed(const std::string& unit) {
    eng::logf("Display ad screen(%s).", unit.c_str());
}

void AdListener::onAdWillClose(const std::string& unit) {
    // Without this test, any other unit whose screen closes would be cached again too.
    if (unit != _interstitialUnit) return;
    eng::logf("Will close ad screen(%s) and try cache for next screen.", unit.c_str());
    eng::gameServices().cacheAd(unit);
}

void AdListener::onAdClosed(const std::string& unit) {
    eng::logf("Closed ad screen(%s).", unit.c_str());
}

void AdListener::onAdDisabled(const std::string& unit) {
    eng::logf("Disable ad data(%s).", unit.c_str());
}
