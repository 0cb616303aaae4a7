#pragma once

// What each system answers about where settings live; its rules behind the answers are its own.

#include "settings/settings.h"

namespace kld2kml {

// How this system answers what settingsFileIn asks.
SettingsPlaces systemSettingsPlaces();

}  // namespace kld2kml
