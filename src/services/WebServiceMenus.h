#pragma once

// What a remote client needs to offer the info panel's two context menus and to draw the planned
// trips on its own map: a menu as a list of labelled commands, and every vehicle's stops.

#include <string>

struct TMenu;
class TPlanSnapshot;

// The commands the web service never offers (route, print, combine with the previous order,
// every rejection); in a menu's text they count as separators.
bool IsWebExcludedCommand(int command);
// "[...]": one object per item with its label and command (-1 for a submenu, which carries its
// own items), "disabled":true when greyed; runs of separators and excluded commands are one
// separator object. An empty menu gives "[]".
std::string GetMenuText(const TMenu& menu);
// One object per vehicle of the published plan with its colour and, per trip, the points of its
// located stops (longitude first, six decimals); "[]" without a plan.
std::string GetTripsLines(const TPlanSnapshot* plan);
