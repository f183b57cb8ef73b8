/*
 * These tests check the conversions between Earth-centred Cartesian coordinates, in kilometres,
 * and geodetic longitude, latitude and height, along with the ellipsoid radii, the text form of a
 * coordinate and point validity. Expected values come from the WGS 84 axes, either written out or
 * computed here by the forward formula. One record carries both the input and the result: a
 * conversion reads X, Y and Z and fills in the angles and height of the same object.
 */
#include "KLV/Geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets form to 0 because a new record starts with form 1, under which text handling deals with two
// numbers instead of three.
TGeoCoordinate Ecef(double x, double y, double z)
{
    TGeoCoordinate record;
    record.form = 0;
    record.X = x;
    record.Y = y;
    record.Z = z;
    return record;
}

} // namespace

TEST(Geodesy, EcefEdgeCases)
{
    struct Case
    {
        double x, y, z;
        double longitude, latitude, height;
    };
    // At the poles the longitude is undefined, and 0 is expected. The third point lies 6400 km
    // down the axis, so its height is about 43.25 km, positive although Z is negative. On the
    // negative X axis the longitude must be 180, not -180.
    const Case cases[] = {
        {6378.137, 0, 0, 0, 0, 0},
        {0, 0, 6356.752314245179, 0, 90, 0},
        {0, 0, -6400, 0, -90, 6400 - 6356.752314245179},
        {0, 6378.137, 0, 90, 0, 0},
        {-6378.137 - 1, 0, 0, 180, 0, 1},
    };
    for (const Case& item : cases) {
        TGeoCoordinate record = Ecef(item.x, item.y, item.z);
        EcefToGeodetic(record);
        EXPECT_NEAR(record.longitude, item.longitude, 1e-9) << item.x << "," << item.z;
        EXPECT_NEAR(record.latitude, item.latitude, 1e-9) << item.x << "," << item.z;
        EXPECT_NEAR(record.height, item.height, 1e-6) << item.x << "," << item.z;
    }
}

TEST(Geodesy, RecoversAPointBuiltFromItsGeodeticCoordinates)
{
    const double a = 6378.137;
    const double e2 = 0.00669437999014133;
    const double degrees = std::acos(-1.0) / 180.0;
    for (const double latitude : {40.4168, -33.9, 71.0, 1e-3}) {
        const double longitude = -3.7038;
        const double height = 0.65;
        const double sine = std::sin(latitude * degrees);
        // Radius of curvature in the prime vertical. The Z formula scales it by 1 - e2 because the
        // ellipsoid is flattened along the axis.
        const double n = a / std::sqrt(1 - e2 * sine * sine);
        TGeoCoordinate record =
            Ecef((n + height) * std::cos(latitude * degrees) * std::cos(longitude * degrees),
                 (n + height) * std::cos(latitude * degrees) * std::sin(longitude * degrees),
                 (n * (1 - e2) + height) * sine);
        EcefToGeodetic(record);
        EXPECT_NEAR(record.latitude, latitude, 1e-9);
        EXPECT_NEAR(record.longitude, longitude, 1e-9);
        EXPECT_NEAR(record.height, height, 1e-6);
    }
}

TEST(Geodesy, LatitudesAndRadii)
{
    const TGeoCoordinate record;
    EXPECT_NEAR(GeocentricToGeodeticLatitude(record, 0, 0), 0, 1e-12);
    // The tangent of 45 degrees is 1, so the geodetic latitude is atan(1 / (1 - e2)), about 45.192
    // degrees.
    EXPECT_NEAR(GeocentricToGeodeticLatitude(record, 45, 0),
                std::atan(1 / (1 - 0.00669437999014133)) * 180 / std::acos(-1.0), 1e-9);
    double radius = 0, primeVertical = 0, meridian = 0;
    EllipsoidRadii(record, 0, radius, primeVertical, meridian);
    EXPECT_NEAR(radius, 6378.137, 1e-9);
    EXPECT_NEAR(primeVertical, 6378.137, 1e-9);
    EXPECT_NEAR(meridian, 6378.137 * (1 - 0.00669437999014133), 1e-9);
    EXPECT_NEAR(EllipsoidRadiusAtLatitude(record, 90), 6356.752314245179, 1e-6);
}

TEST(Geodesy, CoordinateTexts)
{
    TGeoCoordinate record;
    ParseCoordinateText(record, "-3.7038;40.4168", ";");
    EXPECT_DOUBLE_EQ(record.longitude, -3.7038);
    EXPECT_DOUBLE_EQ(record.latitude, 40.4168);
    EXPECT_DOUBLE_EQ(record.X, -3.7038);
    EXPECT_DOUBLE_EQ(record.Y, 40.4168);
    // Two numbers leave Z at the marker for an unset coordinate, while X and Y mirror longitude
    // and latitude.
    EXPECT_DOUBLE_EQ(record.Z, kNotLocatedCoordinate);
    std::string text;
    FormatCoordinateText(record, text, ";");
    EXPECT_EQ(text, "-3.703800;40.416800");

    record.form = 0;
    ParseCoordinateText(record, "1.5, 2.5, -3.5", ",");
    EXPECT_DOUBLE_EQ(record.X, 1.5);
    EXPECT_DOUBLE_EQ(record.Y, 2.5);
    EXPECT_DOUBLE_EQ(record.Z, -3.5);
    FormatCoordinateText(record, text, "|");
    EXPECT_EQ(text, "1.500000|2.500000|-3.500000");
}

TEST(Geodesy, PointValidity)
{
    EXPECT_FALSE(CDoublePoint().IsValid());
    EXPECT_FALSE(CDoublePoint(kNotLocatedCoordinate, 40.4).IsValid());
    EXPECT_FALSE(CDoublePoint(-3.7, kNotLocatedCoordinate).IsValid());
    EXPECT_TRUE(CDoublePoint(0, 0).IsValid());
    // Validity is no range check: this value is far beyond 180 degrees and passes, whereas the
    // marker in either coordinate fails.
    EXPECT_TRUE(CDoublePoint(12345678.5, 40.4).IsValid());
    const TGeoCoordinate fresh;
    EXPECT_FALSE(CDoublePoint(fresh.longitude, fresh.latitude).IsValid());
    EXPECT_EQ(fresh.kind, 2);
    EXPECT_EQ(fresh.form, 1);
}
