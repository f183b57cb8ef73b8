#pragma once

#include "model/Locations.h"

#include <string>

class CDataExchange;
class CGeneralDlg;
class IRunContext;
class QWidget;

// Where the address fields look places up: the program's locations table unless a caller
// gives another reader.
class CLocationReader
{
  public:
    virtual ~CLocationReader() = default;
    // The rows of the code and kind (CLocations::ReadLocationByCode); an empty code is found.
    virtual bool ReadByCode(int kind, const std::string& code, TLocationData& target,
                            TRequirementValues* requirements);
    // The rows the condition selects (CLocations::ReadLocation); the planner may be asked to
    // choose among several.
    virtual bool ReadByFilter(const std::string& filter, TLocationData& target,
                              TRequirementValues* requirements);
};

// The ids of a page's address controls; -1: the page has no such control.
struct TLocationFieldIds
{
    int code = -1;
    int name = -1;
    int town = -1;
    int postcode = -1;
    int street = -1;
    int firstNumber = -1; // service minutes where a page has them
    int check = -1;
    int secondNumber = -1; // parking minutes
    int extraText = -1;    // the phone number
};

// The address of an editor page: binds a location to the page's edits by id, fills them, looks
// a place up when its code or name is changed, checks it against the routing nodes, and keeps a
// snapshot of the place as loaded to tell whether the planner changed it. Not a window; the page
// owns it. Every operation does nothing until Bind.
class CLocationFields
{
  public:
    void Bind(TLocationData* location, CGeneralDlg* page, const TLocationFieldIds& ids);
    bool IsBound() const { return m_bound; }
    // Another reader than the locations table (null: the table).
    void SetReader(CLocationReader* reader) { m_reader = reader; }

    // The location into the edits; it becomes the snapshot and the previous code and name.
    void Load();
    // Both directions of the page's exchange. Saving checks the widths first, so a refused text
    // leaves the location as it was.
    void Exchange(CDataExchange& exchange);
    // Saving: a text longer than its definition's width fails with "InvalidCharsNumber".
    void Validate(CDataExchange& exchange);

    // Look-ups when the code or name edit is left: 1 when a place was found and loaded.
    int OnCodeChanged(int kind, TRequirementValues* requirements = nullptr);
    int OnNameChanged(int kind, TRequirementValues* requirements = nullptr);
    // The node check of the edited address: 1 when its node is usable ("NodeOK").
    int Check(int kind, IRunContext& context);

    // A location no longer the snapshot loses its identifier, node and point.
    void ResetIfChanged();
    void Clear();
    void Disable();

    const TLocationData& Snapshot() const { return m_snapshot; }

  private:
    QWidget* Control(int id) const;
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    // The edits' texts into a copy of the location.
    TLocationData WithTypedTexts() const;
    // Whether every text passes its width; a refused one shows its message and takes the focus.
    bool WidthsPass();
    int LookUp(const std::string& typed, int kind, TRequirementValues* requirements, bool byCode);
    CLocationReader& Reader();

    TLocationData* m_location = nullptr;
    CGeneralDlg* m_page = nullptr;
    bool m_bound = false;
    TLocationData m_snapshot;
    std::string m_previousCode;
    std::string m_previousName;
    TLocationFieldIds m_ids;
    CLocationReader* m_reader = nullptr;
};
