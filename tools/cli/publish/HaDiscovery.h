#pragma once

#include "Topics.h"

#include <vector>

namespace publish {
// Home Assistant's discovery configs of one target (retained, under
// homeassistant/sensor/): Temp, RH and EMC as sensors with their units
// and the probe state (active, error or offline), all read from the state
// topic's records and available while the availability topic says online.
// The ids are made from the client id and the target's name, so that they
// stay the same from one start to the next.
std::vector<Message> haDiscoveryConfigs(const TargetTopics &topics, const QString &clientId);
} // namespace publish
