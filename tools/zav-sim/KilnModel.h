#pragma once

#include <cstdint>

namespace zavsim {

// Equilibrium moisture content of wood in percent, from the dry-bulb
// temperature (Celsius) and the relative humidity (percent), by the
// Hailwood-Horrobin sorption equation with the wood handbooks' constants.
double hailwoodHorrobinEmc(double celsius, double rhPercent);

// The air of a drying kiln as its probes see it: a drying schedule that
// warms up and dries out over a few hours, then follows a week's schedule of
// set points, with the small wandering of real probe readings on top. Deterministic in time, so the three readings taken
// at one instant agree with each other.
class KilnModel {
public:
    struct Reading {
        double temperature;  // Celsius
        double humidity;     // percent
        double emc;          // percent
    };

    Reading at(int64_t msSinceStart) const;
    // Holds temperature and humidity still (EMC still follows from them).
    void fix(double celsius, double rhPercent);

private:
    bool m_fixed = false;
    double m_temperature = 0;
    double m_humidity = 0;
};

} // namespace zavsim
