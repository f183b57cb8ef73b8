/*
 * Converts earth-centred, earth-fixed points to longitude, latitude and height on the ellipsoid,
 * and reads and writes coordinates as text. Lengths are in kilometres; the helpers work in
 * radians, and the public functions convert from and to degrees at their edges. A geodetic
 * latitude depends on a radius that itself depends on that latitude, so the conversions start from
 * the geocentric latitude and refine it step by step. Parsing does not run the conversion: a
 * record read as X, Y and Z needs EcefToGeodetic before its longitude and latitude are used.
 */
#include "KLV/Geodesy.h"

#include "KLV/Utils.h"
#include "platform/Text.h"

#include <cmath>

namespace {

constexpr double kSemiMajorAxisKm = 6378.137;
constexpr double kEccentricitySquared = 0.00669437999014133;
constexpr double kAxisRatioFourth = 0.9866560547431698; // (b/a)⁴
constexpr double kSemiMajorAxisSquared = 40680631.59076899;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Takes the sine, not the angle, so callers can reuse one they already have. The root's argument
// stays positive for any real sine; the result runs from 6378.137 km at the equator to about
// 6399.594 km at the poles.
double PrimeVerticalRadius(double sinLatitude)
{
    return kSemiMajorAxisKm / std::sqrt(1 - kEccentricitySquared * sinLatitude * sinLatitude);
}

double RadiusAt(double latitudeRadians)
{
    const double sine = std::sin(latitudeRadians);
    const double cosine = std::cos(latitudeRadians);
    const double primeVertical = PrimeVerticalRadius(sine);
    // The polar component of the surface point is N(1 - e²)·sine, and (1 - e²)² equals (b/a)⁴,
    // hence the factor on the sine term alone. The result is 6378.137 km at 0° and about 6356.752
    // km at 90°.
    return std::sqrt(kAxisRatioFourth * primeVertical * primeVertical * sine * sine +
                     primeVertical * primeVertical * cosine * cosine);
}

// One step of the geocentric-to-geodetic iteration.
double GeodeticFromGeocentric(double tanGeocentric, double primeVertical, double heightKm)
{
    // At height 0 the divisor is 1 - e², so a geocentric 45° gives atan(1 / 0.993306), about
    // 45.19°. The correction shrinks as the height grows.
    return std::atan(tanGeocentric /
                     (1 - primeVertical * kEccentricitySquared / (primeVertical + heightKm)));
}

} // namespace

void EcefToGeodetic(TGeoCoordinate& record)
{
    const double x = record.X;
    const double y = record.Y;
    const double z = record.Z;
    const double radius = std::sqrt(x * x + y * y + z * z);
    const double planar = std::sqrt(x * x + y * y);
    record.longitude =
        std::fabs(x) + std::fabs(y) < 1e-10 ? 0.0 : std::atan2(y, x) * kRadiansToDegrees;

    // On the polar axis the divisions by planar below would fail, and at the earth's centre z /
    // radius would be 0/0. The sign of z picks the pole, with z = 0 counting as north.
    if (planar < 1e-10) {
        record.latitude = z < 0 ? -90.0 : 90.0;
        record.height = radius - RadiusAt(record.latitude * kDegreesToRadians);
        return;
    }

    const double geocentric = std::asin(z / radius);
    const double sinGeocentric = std::sin(geocentric);
    const double cosGeocentric = std::cos(geocentric);
    const double tanGeocentric = std::tan(geocentric);
    const double denominator = 1 - kEccentricitySquared * sinGeocentric * sinGeocentric;
    const double initialPrimeVertical = PrimeVerticalRadius(sinGeocentric);
    // This height is only a seed: it measures from the surface at the geocentric latitude, using
    // the same formula as RadiusAt. The loop below computes the final height from planar.
    const double initialHeight =
        radius - std::sqrt(kSemiMajorAxisSquared * cosGeocentric * cosGeocentric / denominator +
                           kAxisRatioFourth * initialPrimeVertical * initialPrimeVertical *
                               sinGeocentric * sinGeocentric);
    const double first = GeodeticFromGeocentric(tanGeocentric, initialPrimeVertical, initialHeight);
    const double second =
        GeodeticFromGeocentric(tanGeocentric, PrimeVerticalRadius(std::sin(first)), initialHeight);
    double latitude = second;
    double primeVertical = PrimeVerticalRadius(std::sin(latitude));
    record.latitude = latitude * kRadiansToDegrees;

    // Each pass solves tan(latitude) = (z + e²·N·sin(latitude)) / planar with N from the previous
    // latitude. It ends once the latitude moves by less than 1e-12 degrees, or after five passes.
    // The first pass always runs, so the height is always set.
    for (int step = 0; step < 5; ++step) {
        const double refined =
            std::atan((z + kEccentricitySquared * primeVertical * std::sin(latitude)) / planar);
        const double previousDegrees = record.latitude;
        record.latitude = refined * kRadiansToDegrees;
        primeVertical = PrimeVerticalRadius(std::sin(refined));
        record.height = planar / std::cos(refined) - primeVertical;
        latitude = refined;
        if (std::fabs(record.latitude - previousDegrees) < 1e-12)
            break;
    }
}

double GeocentricToGeodeticLatitude(const TGeoCoordinate&, double geocentricLatitude,
                                    double heightKm)
{
    const double geocentric = geocentricLatitude * kDegreesToRadians;
    const double tanGeocentric = std::tan(geocentric);
    const double first =
        GeodeticFromGeocentric(tanGeocentric, PrimeVerticalRadius(std::sin(geocentric)), heightKm);
    // The second step repeats the first with N taken at the improved latitude; the height stays as
    // given. There is no convergence test here.
    const double second =
        GeodeticFromGeocentric(tanGeocentric, PrimeVerticalRadius(std::sin(first)), heightKm);
    return second * kRadiansToDegrees;
}

double EllipsoidRadiusAtLatitude(const TGeoCoordinate&, double latitude)
{
    return RadiusAt(latitude * kDegreesToRadians);
}

void EllipsoidRadii(const TGeoCoordinate&, double latitude, double& radiusKm,
                    double& primeVerticalKm, double& meridianKm)
{
    const double radians = latitude * kDegreesToRadians;
    const double sine = std::sin(radians);
    radiusKm = RadiusAt(radians);
    primeVerticalKm = PrimeVerticalRadius(sine);
    // This is N(1 - e²) / (1 - e²·sine²): about 6335.439 km at the equator, while at the poles it
    // equals N, about 6399.594 km.
    meridianKm =
        primeVerticalKm * (1 - kEccentricitySquared) / (1 - kEccentricitySquared * sine * sine);
}

void ParseCoordinateText(TGeoCoordinate& record, std::string_view text, std::string_view separator)
{
    std::string rest(text);
    // The form must be set before the call, since it decides how many tokens are taken. Each
    // extraction shortens `rest`, so the order of these statements is the order of the text.
    if (record.form == 1) {
        record.longitude = trv::ParseDouble(ExtractToken(rest, separator));
        record.latitude = trv::ParseDouble(rest);
        record.X = record.longitude;
        record.Y = record.latitude;
        record.Z = kNotLocatedCoordinate;
        return;
    }
    // Longitude, latitude and height keep their earlier values in this branch.
    record.X = trv::ParseDouble(ExtractToken(rest, separator));
    record.Y = trv::ParseDouble(ExtractToken(rest, separator));
    record.Z = trv::ParseDouble(ExtractToken(rest, separator));
}

void FormatCoordinateText(const TGeoCoordinate& record, std::string& text,
                          std::string_view separator)
{
    // "%s" needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string sep(separator);
    if (record.form == 1)
        text = trv::FormatC("%f%s%f", record.longitude, sep.c_str(), record.latitude);
    else
        text = trv::FormatC("%f%s%f%s%f", record.X, sep.c_str(), record.Y, sep.c_str(), record.Z);
}
