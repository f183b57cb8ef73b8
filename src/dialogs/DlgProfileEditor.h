#pragma once

#include "controls/GeneralPageContainerDlg.h"
#include "controls/Tab.h"
#include "params/ProfileFiles.h"

#include <string>
#include <vector>

class CDlgProfileEditor;
class CProfileCaptionsModel;

// A page of the profile editor: it loads its part of one profile file and writes it back on
// Save. A read-only (system) profile shows disabled controls.
class CDlgProfileEditorTab : public CTab
{
    Q_OBJECT

  public:
    explicit CDlgProfileEditorTab(unsigned templateId) : CTab(templateId) {}

    // Stores the file and the flag; the pages load from the file.
    virtual void SetProfile(const std::string& file, bool readOnly);
    // Whether the last Save changed the captions.
    virtual bool CaptionsChanged() const { return false; }

  protected:
    CDlgProfileEditor* Editor() const;

    std::string m_profileFile;
    bool m_readOnly = false;
};

// The kind of planning problem and the description.
class CDlgProfileEditorTabDistributionType : public CDlgProfileEditorTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 361;
    // The radios of each group in the order of their values.
    static constexpr int kLoadingIds[] = {1341, 1449, 1455, 1835, 1836};
    static constexpr int kDeliveryIds[] = {1343, 1598, 1599, 1600};
    static constexpr int kDescriptionId = 1527;
    static constexpr int kExplanationId = 1371;

    CDlgProfileEditorTabDistributionType() : CDlgProfileEditorTab(kTemplateId) {}

    void SetProfile(const std::string& file, bool readOnly) override;
    bool Save(void* record) override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

    // The values the radios hold now; a group without a checked radio keeps the loaded value.
    int LoadingProblem() const;
    int DeliveryProblem() const;

  private:
    void ShowExplanation();
    int CheckedRadio(const int* ids, int count, int loaded) const;

    TProfileDistribution m_loaded;
};

// The problem flags and the two lists.
class CDlgProfileEditorTabParams : public CDlgProfileEditorTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 567;
    static constexpr int kSortingId = 1820;
    static constexpr int kVehicleTypeId = 2053;

    CDlgProfileEditorTabParams() : CDlgProfileEditorTab(kTemplateId) {}

    void SetProfile(const std::string& file, bool readOnly) override;
    bool Save(void* record) override;
    void UpdateControls() override;

    // The flags the controls hold now, in the order of kProfileFlagFields.
    TProfileFlags Values() const;

  private:
    void ShowValues(const TProfileFlags& values);
    bool Enabled(const char* key, const TProfileFlags& values, int loading, int delivery) const;

    TProfileFlags m_loaded{};
};

// The caption overrides of the current language.
class CDlgProfileEditorTabCaptions : public CDlgProfileEditorTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 423;
    static constexpr int kListId = 1430;

    CDlgProfileEditorTabCaptions();
    ~CDlgProfileEditorTabCaptions() override;

    void SetProfile(const std::string& file, bool readOnly) override;
    bool Save(void* record) override;
    bool CaptionsChanged() const override { return m_captionsChanged; }

    const std::vector<TProfileCaption>& Rows() const { return m_rows; }

  protected:
    bool OnInitDialog() override;

  private:
    std::vector<TProfileCaption> m_rows;
    CProfileCaptionsModel* m_model = nullptr;
    bool m_captionsChanged = false;
};

// Edits one profile file on three pages. OK checks every page, then writes them together: a
// file that cannot be written is reported and the editor stays open with the file unchanged.
// A read-only profile keeps its file except for the flags left editable on it.
class CDlgProfileEditor : public CGeneralPageContainerDlg
{
    Q_OBJECT

  public:
    CDlgProfileEditor(std::string file, std::string name, bool readOnly, QWidget* parent = nullptr);

    // Whether an OK changed the captions of the profile.
    bool CaptionsChanged() const;
    bool IsReadOnly() const { return m_readOnly; }
    CDlgProfileEditorTabDistributionType* DistributionPage() const;
    CDlgProfileEditorTabParams* ParamsPage() const;
    CDlgProfileEditorTabCaptions* CaptionsPage() const;
    // The pages' enabling follows the radios of the distribution page.
    void PagesChanged();

    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    void CreatePages() override;
    void InitCaptionAndRange() override;
    std::string GetCaption() override;

  private:
    bool WritePages();

    std::string m_file;
    std::string m_name;
    bool m_readOnly;
    bool m_saved = false;
};

void RegisterProfileEditorForms();
