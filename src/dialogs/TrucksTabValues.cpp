/*
 * Fills and stores three pages of a truck pair's values: requirements, additional information and
 * catalogue variables. TValuesListTab drives them: its OnInitDialog calls InitList, its Load calls
 * Show and its Save calls Store, the last two with an untyped record that is cast to a
 * CLorryDriver. The requirements page also holds the plan's step lock while it stores, and the
 * variables page passes on the rows its base has marked as changed.
 */
#include "dialogs/TrucksTabValues.h"

#include "KLV/Translate.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/GeneralPageContainerDlg.h"
#include "model/EditorDefinitions.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/TrevantorVariables.h"

namespace {

// The cast is unchecked, so the record must be a CLorryDriver and not null. TValuesListTab keeps
// the second rule by calling Show and Store for a non-null record only.
CLorryDriver& PairOfRecord(void* record)
{
    return *static_cast<CLorryDriver*>(record);
}

// The step lock around the requirements' save, only while a search exists.
class RequirementsStepScope
{
  public:
    // A plan without an engine counts as no plan. The choice is made once, here, so entering and
    // leaving stay paired whatever happens to the engine in between. The name is kept as a pointer
    // and must outlive the scope, as a string literal does.
    RequirementsStepScope(CRecordEditorPlan* plan, const char* name)
        : m_plan(plan != nullptr && plan->HasEngine() ? plan : nullptr), m_name(name)
    {
        if (m_plan != nullptr)
            m_plan->EnterStepLock(m_name);
    }
    ~RequirementsStepScope()
    {
        if (m_plan != nullptr)
            m_plan->LeaveStepLock(m_name);
    }
    // A copy would leave the lock a second time.
    RequirementsStepScope(const RequirementsStepScope&) = delete;
    RequirementsStepScope& operator=(const RequirementsStepScope&) = delete;

    CRecordEditorPlan* Plan() const { return m_plan; }

  private:
    CRecordEditorPlan* m_plan;
    const char* m_name;
};

// Dialog 10 lists every variable of the pair's truck, trailer, driver and the pair.
const TTrevantorVariablesShowed* ResourceColumns()
{
    // The columns are reset on each call, so Show and Store work from the same list. Both test the
    // result for null.
    CTrevantorVariables& catalogue = TrevantorVariables();
    catalogue.ResetDialogColumns(DIALOG_SERVICE_RESOURCES);
    return catalogue.GetDialogColumns(DIALOG_SERVICE_RESOURCES);
}

} // namespace

// ---- Requirements --------------------------------------------------------------------------

CTrucksTabRequirements::CTrucksTabRequirements() : TValuesListTab(kTemplateId, kListId, false) {}

void CTrucksTabRequirements::InitList(CCondicionantesListCtrl& list)
{
    list.InitColumns(&ModelContext().requirementDefinitions, Translate("Requirement"));
}

void CTrucksTabRequirements::Show(CCondicionantesListCtrl& list, void* record)
{
    list.ShowRequirementValues(PairOfRecord(record).requirements);
}

void CTrucksTabRequirements::Store(const CCondicionantesListCtrl& list, void* record)
{
    const RequirementsStepScope lock(CTrucksTab::Plan(), "CTrucksTabRequirements::Save");
    list.SaveRequirementValues(PairOfRecord(record).requirements);
    // Runs once the record holds the new values and before the destructor leaves the lock.
    if (lock.Plan() != nullptr)
        lock.Plan()->UpdateEngineData();
}

// ---- Additional information ----------------------------------------------------------------

// The form's search edit and buttons are not served here.
CTrucksTabAditionalInfo::CTrucksTabAditionalInfo() : TValuesListTab(kTemplateId, kListId, false) {}

void CTrucksTabAditionalInfo::InitList(CCondicionantesListCtrl& list)
{
    list.InitColumns(&EditorDefinitions().resourceInfoDefinitions, Translate("variable"));
}

void CTrucksTabAditionalInfo::Show(CCondicionantesListCtrl& list, void* record)
{
    list.ShowInformativeValues(EditorDefinitions().resourceInfoDefinitions,
                               PairOfRecord(record).informativeValues, TRequirementValues());
}

void CTrucksTabAditionalInfo::Store(const CCondicionantesListCtrl& list, void* record)
{
    // The call needs a set of requirement values; this one is local, so whatever lands in it is
    // dropped.
    TRequirementValues noSlots;
    list.SaveInformativeValues(EditorDefinitions().resourceInfoDefinitions,
                               PairOfRecord(record).informativeValues, noSlots);
}

// ---- All variables -------------------------------------------------------------------------

CTrucksTabAllVariables::CTrucksTabAllVariables() : TValuesListTab(kTemplateId, kListId, true) {}

void CTrucksTabAllVariables::InitList(CCondicionantesListCtrl& list)
{
    list.InitColumns(&EditorDefinitions().resourceAllVariables, Translate("variable"));
}

void CTrucksTabAllVariables::Show(CCondicionantesListCtrl& list, void* record)
{
    if (const TTrevantorVariablesShowed* keys = ResourceColumns())
        list.ShowAllVariables(*keys, PairOfRecord(record), ENTITY_RESOURCE);
}

void CTrucksTabAllVariables::Store(const CCondicionantesListCtrl& list, void* record)
{
    // Without a column list nothing is stored, yet the page's Save still returns true.
    if (const TTrevantorVariablesShowed* keys = ResourceColumns())
        list.SaveAllVariables(*keys, PairOfRecord(record), ENTITY_RESOURCE, &ChangedRows());
}
