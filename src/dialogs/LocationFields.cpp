/*
 * Ties the edits of a page to a TLocationData. After Bind, Load shows the location and records a
 * snapshot and the last code and name; the lookups, Check and ResetIfChanged compare against these
 * to see what the planner altered. A typed code or name is looked up through the reader, Check has
 * the address verified by the routing nodes, and Exchange moves the values when the page is loaded
 * or saved. An id of -1 stands for a field the page does not have.
 */
#include "dialogs/LocationFields.h"

#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/GeneralDlg.h"
#include "model/LocationLookup.h"
#include "model/ModelContext.h"
#include "model/ModelDialogs.h"
#include "optimiser/RunContext.h"
#include "params/TrevantorVariables.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"
#include "routing/NodesCheck.h"
#include "routing/RoutingContext.h"
#include "routing/SchNodesList.h"

#include <QLineEdit>

#include <utility>

namespace {

// The address texts whose widths the definitions give.
struct TWidthField
{
    // A pointer to member names the field, so one table serves every page whatever its control ids
    // are.
    int TLocationFieldIds::*id;
    const char* key;
};
constexpr TWidthField kWidthFields[] = {
    {&TLocationFieldIds::code, "LOCATION_CODE"},     {&TLocationFieldIds::name, "LOCATION_NAME"},
    {&TLocationFieldIds::street, "LOCATION_STREET"}, {&TLocationFieldIds::town, "LOCATION_CITY"},
    {&TLocationFieldIds::postcode, "LOCATION_CP"},
};

// The address texts the edits show, by id.
struct TAddressText
{
    int TLocationFieldIds::*id;
    std::string TLocationData::*text;
};
// Load, Exchange and WithTypedTexts all walk this table, so a text added here is covered by the
// three. Clear and Disable list their ids themselves.
constexpr TAddressText kAddressTexts[] = {
    {&TLocationFieldIds::code, &TLocationData::code},
    {&TLocationFieldIds::name, &TLocationData::name},
    {&TLocationFieldIds::town, &TLocationData::city},
    {&TLocationFieldIds::postcode, &TLocationData::postcode},
    {&TLocationFieldIds::street, &TLocationData::street},
};

constexpr int kAddressFlags = LOCATION_COPY;
// Times carry the ask-first flag that the address texts do not; requirements do too, when the
// caller passes a place for them.
constexpr int kTimeFlags = LOCATION_COPY | LOCATION_ASK_FIRST;

int RequirementFlags(const TRequirementValues* requirements)
{
    return requirements != nullptr ? LOCATION_COPY | LOCATION_ASK_FIRST : 0;
}

// Passes every message on and notes whether one was shown: a node check that told the planner
// of its problem itself needs no second message.
class CMessageWatch : public trv::UserPrompt
{
  public:
    // The watch is the installed prompt for as long as it lives and then puts the previous one
    // back, so watches must end in the reverse order of their making. A copy would restore the
    // prompt a second time, hence no copying.
    CMessageWatch() : m_previous(&trv::GetUserPrompt()) { trv::InstallUserPrompt(this); }
    ~CMessageWatch() override { trv::InstallUserPrompt(m_previous); }
    CMessageWatch(const CMessageWatch&) = delete;
    CMessageWatch& operator=(const CMessageWatch&) = delete;

    bool Reported() const { return m_reported; }

    void ShowMessage(std::string_view key, std::string_view text, trv::MessageKind kind) override
    {
        m_reported = true;
        m_previous->ShowMessage(key, text, kind);
    }
    void ShowMessageList(std::string_view key, std::string_view heading,
                         const std::vector<std::string>& lines) override
    {
        m_reported = true;
        m_previous->ShowMessageList(key, heading, lines);
    }
    bool ConfirmMessageList(std::string_view key, std::string_view heading,
                            const std::vector<std::string>& lines, bool showRejectedOption) override
    {
        m_reported = true;
        return m_previous->ConfirmMessageList(key, heading, lines, showRejectedOption);
    }
    // Questions and file choices are passed on without counting as a report, because they do not
    // tell the planner what went wrong.
    trv::PromptAnswer AskQuestion(std::string_view key, std::string_view text, bool withCancel,
                                  trv::PromptAnswer defaultAnswer) override
    {
        return m_previous->AskQuestion(key, text, withCancel, defaultAnswer);
    }
    bool AskText(std::string_view key, std::string_view question, std::string& answer) override
    {
        return m_previous->AskText(key, question, answer);
    }
    bool ChooseFile(const trv::FileChoiceRequest& request, std::string& path) override
    {
        return m_previous->ChooseFile(request, path);
    }
    bool ChooseFiles(const trv::FileChoiceRequest& request,
                     std::vector<std::string>& paths) override
    {
        return m_previous->ChooseFiles(request, paths);
    }

  private:
    trv::UserPrompt* m_previous;
    bool m_reported = false;
};

// Notes whether the planner was asked to choose among several rows and cancelled.
class CChoiceWatch : public CLocationChooser
{
  public:
    CChoiceWatch() : m_previous(InstallLocationChooser(this)) {}
    ~CChoiceWatch() override { InstallLocationChooser(m_previous); }
    CChoiceWatch(const CChoiceWatch&) = delete;
    CChoiceWatch& operator=(const CChoiceWatch&) = delete;

    // Stays false when no choice was asked for, which lets LookUp tell a text that was not found
    // from a cancelled choice.
    bool Cancelled() const { return m_cancelled; }

    bool Choose(const std::vector<TLocInfo>& rows, int& chosen) override
    {
        m_cancelled = !m_previous->Choose(rows, chosen);
        return !m_cancelled;
    }

  private:
    CLocationChooser* m_previous;
    bool m_cancelled = false;
};

void ShowOkMessage(const char* key)
{
    trv::GetUserPrompt().ShowMessage(key, Translate(key), trv::MessageKind::Plain);
}

} // namespace

bool CLocationReader::ReadByCode(int kind, const std::string& code, TLocationData& target,
                                 TRequirementValues* requirements)
{
    CLocations& locations = ModelContext().locations;
    if (locations.ReadLocationByCode(kind, code, &target, kAddressFlags, kTimeFlags,
                                     RequirementFlags(requirements), requirements))
        return true;
    // A code not found leaves the page as typed; a table that is not there must be said.
    if (locations.IsUnavailable())
        ShowOkMessage("LocationsTableCannotOpen");
    return false;
}

// Unlike ReadByCode, this shows no message of its own when the read fails.
bool CLocationReader::ReadByFilter(const std::string& filter, TLocationData& target,
                                   TRequirementValues* requirements)
{
    return ModelContext().locations.ReadLocation(&target, filter, kAddressFlags, kTimeFlags,
                                                 RequirementFlags(requirements), requirements);
}

// Only the pointers are kept, so the location and the page must outlive their use here. If either
// is null, loading, exchange, lookups and checks do nothing.
void CLocationFields::Bind(TLocationData* location, CGeneralDlg* page, const TLocationFieldIds& ids)
{
    m_location = location;
    m_page = page;
    m_ids = ids;
    m_bound = location != nullptr && page != nullptr;
}

// A reader set on the object takes precedence; otherwise all objects share one table reader.
CLocationReader& CLocationFields::Reader()
{
    static CLocationReader table;
    return m_reader != nullptr ? *m_reader : table;
}

QWidget* CLocationFields::Control(int id) const
{
    return id == -1 ? nullptr : m_page->GetDlgItem(id);
}

// A missing field reads as empty, just like an empty edit.
std::string CLocationFields::Text(int id) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(Control(id));
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void CLocationFields::SetText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
        edit->setText(QString::fromStdString(text));
}

void CLocationFields::Load()
{
    if (!m_bound)
        return;
    for (const TAddressText& field : kAddressTexts)
        SetText(m_ids.*field.id, m_location->*field.text);
    // From here on the shown address counts as unchanged, and the shown code and name are not
    // looked up again until they are edited.
    m_snapshot = *m_location;
    m_previousCode = m_location->code;
    m_previousName = m_location->name;
    if (QWidget* check = Control(m_ids.check))
        check->setEnabled(true);
}

// Widths are tested only when saving. A text that is too long leaves by an exception, which
// WidthsPass catches.
void CLocationFields::Validate(CDataExchange& exchange)
{
    if (!m_bound || !exchange.saveAndValidate)
        return;
    CTrevantorVariables& catalogue = TrevantorVariables();
    for (const TWidthField& field : kWidthFields)
        if (const int id = m_ids.*field.id; id != -1)
            DDV_MaxChars(exchange, id, catalogue.GetMaxChars(field.key));
}

void CLocationFields::Exchange(CDataExchange& exchange)
{
    if (!m_bound)
        return;
    // Validation comes before the first transfer, so a text that is too wide stops the save with
    // the location still untouched.
    Validate(exchange);
    for (const TAddressText& field : kAddressTexts)
        if (const int id = m_ids.*field.id; id != -1)
            DDX_Text(exchange, id, m_location->*field.text);
    const std::pair<int, int*> numbers[] = {{m_ids.firstNumber, &m_location->serviceMinutes},
                                            {m_ids.secondNumber, &m_location->parkingMinutes}};
    for (const auto& [id, minutes] : numbers)
        if (id != -1)
            DDX_Text(exchange, id, *minutes);
    if (m_ids.extraText != -1)
        DDX_Text(exchange, m_ids.extraText, m_location->phoneNumber);
}

// Runs the width test outside a page save, with an exchange of its own, and puts the focus on the
// refused edit.
bool CLocationFields::WidthsPass()
{
    CDataExchange exchange(m_page, true);
    try {
        Validate(exchange);
    } catch (const CDataExchange::Failure&) {
        if (QWidget* refused = exchange.GetPreparedControl())
            refused->setFocus();
        return false;
    }
    return true;
}

// Returns 1 when the location was replaced and the page reloaded, otherwise 0. After a refused
// width or a cancelled choice the remembered text stays as it was, so the same typed text is tried
// again next time.
int CLocationFields::LookUp(const std::string& typed, int kind, TRequirementValues* requirements,
                            bool byCode)
{
    std::string& previous = byCode ? m_previousCode : m_previousName;
    if (SameLookupText(typed, previous))
        return 0;
    // A text wider than its field stays in the edit, refused when the page is saved.
    if (!WidthsPass())
        return 0;
    std::string TLocationData::*field = byCode ? &TLocationData::code : &TLocationData::name;
    // The read fills a copy, so a failed or cancelled one cannot leave the location half changed.
    TLocationData found = *m_location;
    found.*field = trv::ToUpper(typed);
    CChoiceWatch choice;
    // An emptied name counts as taken without any read: the name is cleared and the other fields
    // stay.
    const bool taken =
        byCode ? Reader().ReadByCode(kind, found.code, found, requirements)
               : typed.empty() ||
                     Reader().ReadByFilter(LocationNameFilter(kind, typed), found, requirements);
    if (taken) {
        *m_location = found;
        m_location->SetLookupState(found.LookupState());
        Load();
        return 1;
    }
    // The planner who cancelled the choice among several rows keeps the page as it was.
    if (choice.Cancelled())
        return 0;
    // Nothing was found: the location keeps the typed text in capitals, so "ab12" is stored as
    // "AB12", and loses its id, since it no longer stands for the row read before. Remembering the
    // typed text avoids repeating the same search.
    m_location->*field = found.*field;
    m_location->id.clear();
    previous = typed;
    return 0;
}

int CLocationFields::OnCodeChanged(int kind, TRequirementValues* requirements)
{
    return m_bound ? LookUp(Text(m_ids.code), kind, requirements, true) : 0;
}

int CLocationFields::OnNameChanged(int kind, TRequirementValues* requirements)
{
    return m_bound ? LookUp(Text(m_ids.name), kind, requirements, false) : 0;
}

// Takes the texts straight from the edits, as they may not have been exchanged yet; a field
// without a control keeps the location's value.
TLocationData CLocationFields::WithTypedTexts() const
{
    TLocationData typed = *m_location;
    for (const TAddressText& field : kAddressTexts)
        if (m_ids.*field.id != -1)
            typed.*field.text = Text(m_ids.*field.id);
    return typed;
}

int CLocationFields::Check(int kind, IRunContext& context)
{
    if (!m_bound)
        return 0;
    // The check works on a copy: a refused address leaves the page's location as it was.
    TLocationData checked = WithTypedTexts();
    if (checked.code.empty()) {
        ShowOkMessage(MissingCodeMessageKey(kind));
        return 0;
    }
    if (!WidthsPass())
        return 0;
    // An address that differs from the last loaded one loses its geographic identity before the
    // check, so that the old position is not taken for the new address.
    if (LocationChanged(checked, m_snapshot))
        ClearGeographicIdentity(checked);
    TNodeCheckHost host;
    host.locator = context.Locator();
    host.locatorMode = context.LocatorMode();
    host.routingMethod = context.RoutingMethod();
    host.routing = context.RoutingProvider();
    host.ui = context.NodeCheckUi();
    bool chosen = false;
    int usable = 0;
    bool reported = false;
    {
        // The watch lives only for the check. Its result is read before it goes, and the messages
        // below reach the previous prompt directly.
        CMessageWatch watch;
        usable = RoutingContext().nodes.CheckOneNode(host, NodeCheckKind(kind), checked, chosen);
        reported = watch.Reported();
    }
    if (usable == 0) {
        if (!reported)
            ShowOkMessage("ErrorCheckingLocation");
        return 0;
    }
    *m_location = checked;
    ShowOkMessage("NodeOK");
    // Loading renews the snapshot, so the address just checked counts as unchanged and
    // ResetIfChanged keeps its identity.
    Load();
    return 1;
}

// Compares the bound location and not the edits, so typed texts count only once Exchange has
// stored them.
void CLocationFields::ResetIfChanged()
{
    if (m_bound && LocationChanged(*m_location, m_snapshot))
        ClearGeographicIdentity(*m_location);
}

// Empties the edits only; the bound location keeps its values until the next exchange.
void CLocationFields::Clear()
{
    if (!m_bound)
        return;
    for (int id : {m_ids.code, m_ids.name, m_ids.town, m_ids.postcode, m_ids.street,
                   m_ids.firstNumber, m_ids.secondNumber, m_ids.extraText})
        if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
            edit->clear();
}

// Covers the check button as well as the edits. Load enables only that button again, not the
// edits.
void CLocationFields::Disable()
{
    if (!m_bound)
        return;
    for (int id : {m_ids.code, m_ids.name, m_ids.town, m_ids.postcode, m_ids.street,
                   m_ids.firstNumber, m_ids.check, m_ids.secondNumber, m_ids.extraText})
        if (QWidget* control = Control(id))
            control->setEnabled(false);
}
