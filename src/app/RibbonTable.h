#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The ribbon as data: categories of panels of elements, every text a dictionary key. The bar
// (RibbonBar.h) is built from it.

enum class TRibbonElementKind
{
    button,
    separator,
    checkBox,
};

struct TRibbonSubItem
{
    unsigned id = 0;
    std::string_view key;
};

struct TRibbonElement
{
    TRibbonElementKind kind = TRibbonElementKind::button;
    unsigned id = 0;
    std::string_view key;
    std::vector<TRibbonSubItem> subItems = {};
};

struct TRibbonPanel
{
    std::string_view key; // empty: an unnamed panel
    std::vector<TRibbonElement> elements;
};

struct TRibbonCategory
{
    std::string_view key;
    std::vector<TRibbonPanel> panels;
    // The id of the context category set it belongs to; 0 for an ordinary category.
    unsigned contextId = 0;
};

struct TRibbonDefinition
{
    // The application menu: its buttons, its bottom-bar button and its recent-files list.
    std::string_view mainKey;
    std::vector<TRibbonElement> applicationMenu;
    TRibbonElement exitButton;
    std::string_view recentFilesLabel;
    int recentFilesWidth = 0;
    std::vector<unsigned> quickAccess;
    // The element on the tab row.
    TRibbonElement tabRowElement;
    std::vector<TRibbonCategory> categories;
};

inline constexpr unsigned ID_GRID_ORDERS = 32797;
inline constexpr unsigned ID_GRID_TRUCKS = 32796;
inline constexpr unsigned ID_GRID_WAREHOUSES = 33031;
inline constexpr unsigned ID_TOMTOM = 33325;
inline constexpr unsigned ID_USER_MENUS = 33333;
inline constexpr unsigned ID_APP_ABOUT = 57664;
inline constexpr unsigned ID_APP_EXIT = 57665;
inline constexpr unsigned ID_CONTEXT_SCHEDULING = 33249;

// The program's ribbon.
const TRibbonDefinition& RibbonDefinition();

// Every dictionary key the ribbon shows, each once; the quick access buttons show the texts
// stored under their command ids ("57600"), which are keys too.
std::vector<std::string> RibbonKeys(const TRibbonDefinition& definition);

// The images a profile may replace: image index and the profile key naming the icon file.
struct TProfileImage
{
    int image = 0;
    std::string_view profileKey;
    unsigned commandId = 0; // the button that shows the image
};
std::span<const TProfileImage> ProfileImages();
