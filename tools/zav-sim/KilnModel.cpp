#include "KilnModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zavsim {

double hailwoodHorrobinEmc(double celsius, double rhPercent)
{
    const double t = celsius;
    const double h = std::clamp(rhPercent, 0.0, 99.9) / 100.0;
    const double w = 349.0 + 1.29 * t + 0.0135 * t * t;
    const double k = 0.805 + 0.000736 * t - 0.00000273 * t * t;
    const double k1 = 6.27 - 0.00938 * t - 0.000303 * t * t;
    const double k2 = 1.91 + 0.0407 * t - 0.000293 * t * t;
    const double kh = k * h;
    const double k1kh = k1 * kh;
    const double k1k2kh2 = k1 * k2 * kh * kh;
    return 1800.0 / w * (kh / (1.0 - kh) + (k1kh + 2.0 * k1k2kh2) / (1.0 + k1kh + k1k2kh2));
}

namespace {
// The schedule's set points after the warm-up: a week of drying that dries
// the air out step by step, conditions the load with moist air at the end
// and lets the kiln cool down.
struct SetPoint {
    double hours;
    double temperature;
    double humidity;
};
constexpr SetPoint kSchedule[] = {
    {0, 65, 42},   {12, 65, 42},  {36, 68, 38},  {72, 72, 30},  {108, 76, 24},
    {132, 76, 24}, {138, 74, 55}, {150, 74, 55}, {156, 40, 50}, {168, 30, 50},
};

SetPoint setPointAt(double hours)
{
    const SetPoint *p = kSchedule;
    const SetPoint *end = std::end(kSchedule);
    while (p + 1 < end && hours >= p[1].hours)
        ++p;
    if (p + 1 == end)
        return *p;
    const double f = (hours - p->hours) / (p[1].hours - p->hours);
    return {hours, p->temperature + f * (p[1].temperature - p->temperature),
            p->humidity + f * (p[1].humidity - p->humidity)};
}
} // namespace

KilnModel::Reading KilnModel::at(int64_t msSinceStart) const
{
    double temperature = m_temperature;
    double humidity = m_humidity;
    if (!m_fixed) {
        // The kiln has been running for 40 minutes when the device starts.
        const double s = double(msSinceStart) / 1000.0 + 2400.0;
        const double hours = s / 3600.0;
        const SetPoint target = setPointAt(hours);
        // The air follows the set points with a lag of a few hours.
        temperature = 42.0 + (target.temperature - 42.0) * (1.0 - std::exp(-hours / 1.5))
                      + 0.6 * std::sin(s / 37.0) + 0.25 * std::sin(s / 11.3 + 0.7)
                      + 0.1 * std::sin(s / 2.9);
        humidity = 84.0 - (84.0 - target.humidity) * (1.0 - std::exp(-hours / 2.0))
                   + 1.3 * std::sin(s / 53.0 + 1.1) + 0.5 * std::sin(s / 7.7)
                   + 0.2 * std::sin(s / 3.3 + 2.0);
        // The burner and the vents cycle over the day.
        constexpr double kTwoPi = 6.283185307179586;
        temperature += 0.8 * std::sin(s / (24.0 * 3600.0) * kTwoPi);
    }
    return {temperature, humidity, hailwoodHorrobinEmc(temperature, humidity)};
}

void KilnModel::fix(double celsius, double rhPercent)
{
    m_fixed = true;
    m_temperature = celsius;
    m_humidity = rhPercent;
}

} // namespace zavsim
