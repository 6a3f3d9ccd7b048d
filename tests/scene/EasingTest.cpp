// Every easing curve against its formula, written out here independently
// of the implementation, at the ends, the quarters and the middle.
#include "scene/Easing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Written out here as literals, so the reference formulas share none of their constants with the
// code under test.
constexpr double pi = 3.141592653589793;
constexpr double halfPi = 1.5707963267948966;
// Angular factor for the elastic formulas; ElasticEaseInOut doubles it on its first half.
constexpr double elasticW = 20.420352248333657;

// Reference bounce curve in four parabolic pieces, reused by the three Bounce formulas and by the
// boundary checks at the end of the file.
double bounceOut(double p) {
    // The pieces meet at 1: at p = 4/11 this gives 121 * (16/121) / 16 = 1, and the next piece
    // gives 1.2 - 3.6 + 3.4 = 1 there as well.
    if (p < 4.0 / 11.0) return 121.0 * p * p / 16.0;
    if (p < 8.0 / 11.0) return 363.0 / 40.0 * p * p - 99.0 / 10.0 * p + 17.0 / 5.0;
    if (p < 9.0 / 10.0) return 12.066481994459833 * p * p - 19.63545706371191 * p + 8.898060941828255;
    // At p = 1 this gives 10.8 - 20.52 + 10.72 = 1, so the curve ends exactly at 1.
    return 54.0 / 5.0 * p * p - 513.0 / 25.0 * p + 268.0 / 25.0;
}

// The name must match the one easingByName looks up and the one in easingCurves, because both
// tests below join on it.
struct Formula {
    std::string name;
    std::function<double(double)> f;
};

// A function-local static is built once, so the vector handed to ValuesIn and the one searched by
// the table test are the same object.
const std::vector<Formula>& formulas() {
    static const std::vector<Formula> all = {
        {"LinearInterpolation", [](double p) { return p; }},
        {"QuadraticEaseIn", [](double p) { return p * p; }},
        {"QuadraticEaseOut", [](double p) { return -(p * (p - 2)); }},
        {"QuadraticEaseInOut", [](double p) { return p < 0.5 ? 2 * p * p : -2 * p * p + 4 * p - 1; }},
        {"CubicEaseIn", [](double p) { return p * p * p; }},
        {"CubicEaseOut", [](double p) { double f = p - 1; return f * f * f + 1; }},
        {"CubicEaseInOut", [](double p) { double f = 2 * p - 2; return p < 0.5 ? 4 * p * p * p : 0.5 * f * f * f + 1; }},
        {"QuarticEaseIn", [](double p) { return p * p * p * p; }},
        {"QuarticEaseOut", [](double p) { double f = p - 1; return f * f * f * (1 - p) + 1; }},
        {"QuarticEaseInOut", [](double p) { double f = p - 1; return p < 0.5 ? 8 * p * p * p * p : -8 * f * f * f * f + 1; }},
        {"QuinticEaseIn", [](double p) { return p * p * p * p * p; }},
        {"QuinticEaseOut", [](double p) { double f = p - 1; return f * f * f * f * f + 1; }},
        {"QuinticEaseInOut",
         [](double p) { double f = 2 * p - 2; return p < 0.5 ? 16 * p * p * p * p * p : 0.5 * f * f * f * f * f + 1; }},
        {"SineEaseIn", [](double p) { return std::sin((p - 1) * halfPi) + 1; }},
        {"SineEaseOut", [](double p) { return std::sin(p * halfPi); }},
        {"SineEaseInOut", [](double p) { return 0.5 * (1 - std::cos(p * pi)); }},
        {"CircularEaseIn", [](double p) { return 1 - std::sqrt(1 - p * p); }},
        {"CircularEaseOut", [](double p) { return std::sqrt((2 - p) * p); }},
        {"CircularEaseInOut",
         [](double p) {
             // Second half at p = 0.75: -(1.5 - 3) * (1.5 - 1) = 0.75, and sqrt gives about 0.866,
             // so the result is about 0.933.
             return p < 0.5 ? 0.5 * (1 - std::sqrt(1 - 4 * p * p)) : 0.5 * (std::sqrt(-(2 * p - 3) * (2 * p - 1)) + 1);
         }},
        {"ExponentialEaseIn", [](double p) { return p == 0 ? p : std::pow(2, 10 * (p - 1)); }},
        {"ExponentialEaseOut", [](double p) { return p == 1 ? p : 1 - std::pow(2, -10 * p); }},
        {"ExponentialEaseInOut",
         [](double p) {
             // Without this, p = 0 would give 0.5 * 2^-10, about 0.00049, rather than exactly 0.
             if (p == 0 || p == 1) return p;
             return p < 0.5 ? 0.5 * std::pow(2, 20 * p - 10) : -0.5 * std::pow(2, -20 * p + 10) + 1;
         }},
        {"ElasticEaseIn", [](double p) { return std::sin(elasticW * p) * std::pow(2, 10 * (p - 1)); }},
        {"ElasticEaseOut", [](double p) { return std::sin(-elasticW * (p + 1)) * std::pow(2, -10 * p) + 1; }},
        {"ElasticEaseInOut",
         [](double p) {
             return p < 0.5 ? 0.5 * std::sin(elasticW * 2 * p) * std::pow(2, 10 * (2 * p - 1))
                            : 0.5 * (std::sin(-elasticW * ((2 * p - 1) + 1)) * std::pow(2, -10 * (2 * p - 1)) + 2);
         }},
        {"BackEaseIn", [](double p) { return p * p * p - p * std::sin(p * pi); }},
        {"BackEaseOut", [](double p) { double f = 1 - p; return 1 - (f * f * f - f * std::sin(f * pi)); }},
        {"BackEaseInOut",
         [](double p) {
             // First half: BackEaseIn on 2p, halved. At p = 0.25, f = 0.5 and 0.125 - 0.5 *
             // sin(pi/2) = -0.375, which halves to -0.1875.
             if (p < 0.5) {
                 double f = 2 * p;
                 return 0.5 * (f * f * f - f * std::sin(f * pi));
             }
             // f runs from 1 down to 0 over the second half, which mirrors the first half about
             // (0.5, 0.5).
             double f = 1 - (2 * p - 1);
             return 0.5 * (1 - (f * f * f - f * std::sin(f * pi))) + 0.5;
         }},
        {"BounceEaseIn", [](double p) { return 1 - bounceOut(1 - p); }},
        {"BounceEaseOut", bounceOut},
        {"BounceEaseInOut", [](double p) { return p < 0.5 ? 0.5 * (1 - bounceOut(1 - 2 * p)) : 0.5 * bounceOut(2 * p - 1) + 0.5; }},
    };
    return all;
}

// Runs the test once for each Formula given at instantiation.
class EasingCurve : public ::testing::TestWithParam<Formula> {};

TEST_P(EasingCurve, MatchesItsFormulaAtTheEndsQuartersAndMiddle) {
    const Formula& formula = GetParam();
    const auto curve = vorn::easingByName(formula.name);
    // p is a float, so the curve and the double formula see the same input value.
    for (const float p : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_NEAR(curve(p), formula.f(p), 1e-6) << formula.name << " at " << p;
    }
}

// Each generated test name is the curve name, and gtest needs these names to be unique and made
// only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllCurves, EasingCurve, ::testing::ValuesIn(formulas()),
                         [](const ::testing::TestParamInfo<Formula>& param) { return param.param.name; });

// A curve added to the table without its formula here would go untested
// by the curves above: every row must find one, and every name is there once.
TEST(Easing, EveryCurveOfTheTableHasItsFormulaHereAndItsNameOnce) {
    std::set<std::string> names;
    for (const vorn::EasingCurve& curve : vorn::easingCurves()) {
        const std::string name(curve.name);
        // insert returns false in .second when the name is already in the set, which catches a
        // duplicate row.
        EXPECT_TRUE(names.insert(name).second) << name << " is in the table twice";
        const bool tested =
            std::any_of(formulas().begin(), formulas().end(), [&name](const Formula& f) { return f.name == name; });
        EXPECT_TRUE(tested) << name << " has no formula in this test";
    }
    // The reverse check: a formula naming no curve in the table would otherwise pass silently.
    for (const Formula& formula : formulas()) EXPECT_TRUE(names.contains(formula.name)) << formula.name;
}

TEST(Easing, UnknownNamesEaseLinearly) {
    // Lookup is exact, so a wrong first letter or a trailing space counts as unknown.
    for (const char* name : {"", "quadraticEaseIn", "QuadraticEaseIn ", "Nonsense"}) {
        const auto curve = vorn::easingByName(name);
        // An empty callable fails this name here rather than being called below.
        ASSERT_TRUE(curve) << name;
        // Inputs outside [0, 1] pass through unchanged too, so an exact comparison holds.
        for (const float p : {-0.5f, 0.0f, 0.3f, 1.0f, 1.7f}) EXPECT_EQ(curve(p), p) << name;
    }
}

TEST(Easing, OvershootingCurvesLeaveTheUnitRange) {
    // 0.53^3 = 0.1489 and 0.53 * sin(0.53 * pi) = 0.5276, so the result is about -0.379.
    EXPECT_NEAR(vorn::BackEaseIn(0.53f), -0.38f, 0.01f);
    // BackEaseOut(0.47) equals 1 - BackEaseIn(0.53), which is about 1.38.
    EXPECT_NEAR(vorn::BackEaseOut(0.47f), 1.38f, 0.01f);
    EXPECT_EQ(vorn::ExponentialEaseIn(0.0f), 0.0f);
    EXPECT_EQ(vorn::ExponentialEaseOut(1.0f), 1.0f);
    // Each piece boundary and the end value reach 1; the tolerance allows for the float input.
    for (const double p : {4.0 / 11.0, 8.0 / 11.0, 0.9, 1.0}) {
        EXPECT_NEAR(vorn::BounceEaseOut(static_cast<float>(p)), 1.0f, 1e-5) << p;
    }
}

} // namespace
