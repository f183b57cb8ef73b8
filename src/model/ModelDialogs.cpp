/*
 * Holds the one installed location chooser and the one installed filter dialog factory, with
 * headless defaults for both. Model code asks through the getters, and the install functions swap
 * the implementation and return the previous one. The recording classes install themselves on
 * construction and put the previous one back on destruction, so nested ones must end in reverse
 * order of creation.
 */
#include "model/ModelDialogs.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "platform/Profile.h"

#include <filesystem>
#include <system_error>

namespace {

CHeadlessLocationChooser g_headlessChooser;
// Not null at any time, because installing null selects the headless object; the getter can
// therefore dereference it without a test. The same holds for g_filters.
CLocationChooser* g_chooser = &g_headlessChooser;
CHeadlessFilterDialogFactory g_headlessFilters;
CFilterDialogFactory* g_filters = &g_headlessFilters;

class CNoFieldsFilterDialog : public CFilterDialog
{
  public:
    bool HasFilterableFields() override { return false; }
    bool Ask(std::string&) override { return false; }
};

// Reads the factory's settings when asked, not when created, so a later change to `cancel` or
// `condition` still counts. The factory must outlive its dialogs.
class CRecordedFilterDialog : public CFilterDialog
{
  public:
    explicit CRecordedFilterDialog(CRecordingFilterDialogFactory& factory) : m_factory(factory) {}
    bool HasFilterableFields() override { return m_factory.hasFields; }
    bool Ask(std::string& condition) override
    {
        // Counted before the cancel test, so a cancelled dialog counts as shown too.
        ++m_factory.shownCount;
        if (m_factory.cancel)
            return false;
        condition = m_factory.condition;
        return true;
    }

  private:
    CRecordingFilterDialogFactory& m_factory;
};

} // namespace

bool CHeadlessLocationChooser::Choose(const std::vector<TLocInfo>& rows, int&)
{
    TRV_TRACE(2, "CDlgChooseLocation::DoModal", "no chooser: %d rows for %s left undecided",
              static_cast<int>(rows.size()), rows.empty() ? "" : rows.front().code.c_str());
    return false;
}

CRecordingLocationChooser::CRecordingLocationChooser(int answerIndex)
    : answer(answerIndex), m_previous(InstallLocationChooser(this))
{
}

CRecordingLocationChooser::~CRecordingLocationChooser()
{
    InstallLocationChooser(m_previous);
}

bool CRecordingLocationChooser::Choose(const std::vector<TLocInfo>& rows, int& chosen)
{
    shown.push_back(rows);
    // With three rows, answers 0 to 2 choose a row; -1 or 3 cancels and leaves `chosen` untouched.
    if (answer < 0 || answer >= static_cast<int>(rows.size()))
        return false;
    chosen = answer;
    return true;
}

CLocationChooser& GetLocationChooser()
{
    return *g_chooser;
}

CLocationChooser* InstallLocationChooser(CLocationChooser* chooser)
{
    CLocationChooser* previous = g_chooser;
    g_chooser = chooser ? chooser : &g_headlessChooser;
    return previous;
}

std::unique_ptr<CFilterDialog> CHeadlessFilterDialogFactory::Create(int, bool)
{
    return std::make_unique<CNoFieldsFilterDialog>();
}

CRecordingFilterDialogFactory::CRecordingFilterDialogFactory()
    : m_previous(InstallFilterDialogFactory(this))
{
}

CRecordingFilterDialogFactory::~CRecordingFilterDialogFactory()
{
    InstallFilterDialogFactory(m_previous);
}

std::unique_ptr<CFilterDialog> CRecordingFilterDialogFactory::Create(int filterKind, bool simple)
{
    created.emplace_back(filterKind, simple);
    return std::make_unique<CRecordedFilterDialog>(*this);
}

CFilterDialogFactory& GetFilterDialogFactory()
{
    return *g_filters;
}

CFilterDialogFactory* InstallFilterDialogFactory(CFilterDialogFactory* factory)
{
    CFilterDialogFactory* previous = g_filters;
    g_filters = factory ? factory : &g_headlessFilters;
    return previous;
}

std::string FiltersFilePath()
{
    return GetTempFolder(0) + "Trevantor/" + trv::GetCompanyAlias() + "Filters.ini";
}

void ClearLastGeneralFilter()
{
    const std::string file = FiltersFilePath();
    std::error_code ignored;
    // A failure to make the folder is not reported; the write below is tried regardless.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    trv::WriteProfileString("KEEP_SAVED_GENERAL", "Last", "", file);
}
