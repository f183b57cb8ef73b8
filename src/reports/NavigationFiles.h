#pragma once

// The names and coordinate texts of the navigation devices' itinerary files.

#include <string>

// Degrees as the devices read them: the "%f" text (C locale) up to its point, then its first five
// decimals, without a separator: 12.3456 gives "1234560", -10.5 "-1050000". A text without a point
// is used whole.
std::string ItineraryCoordinate(double degrees);

// The itinerary path of a definition file name inside a folder, split at the last point of its
// name: "<base>-<plate>.<ext>", or with a trip number from 1 "<base>-<plate>-<nn>.<ext>". A name
// without extension gives names without a point.
class CItineraryNames
{
  public:
    CItineraryNames(const std::string& folder, const std::string& definitionFile);

    std::string VehicleFile(const std::string& plate) const;
    std::string TripFile(const std::string& plate, int tripNumber) const;

  private:
    std::string Named(const std::string& suffix) const;

    std::string m_base;
    std::string m_extension;
};
