#pragma once

#include "KLV/CriticalSection.h"
#include "controls/GeneralDlg.h"

#include <QIcon>
#include <QList>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CFormatEdit;
class CTab;
class CTrevantorDoc;
class IRunContext;
class QLabel;
class QListWidget;
class QPixmap;
class QScrollBar;
class QTabWidget;

// What a record editor asks of the open plan. The default forwards to the document and its
// engine; tests replace it to record the order of the calls.
class CRecordEditorPlan
{
  public:
    explicit CRecordEditorPlan(CTrevantorDoc* document = nullptr) : m_document(document) {}
    virtual ~CRecordEditorPlan();

    virtual bool HasEngine() const;
    // Only a paused search lets records be deleted from under it.
    virtual bool IsEnginePaused() const;
    // The program-wide step lock by name; each enter is left once, in reverse order.
    virtual void EnterStepLock(const char* name);
    virtual void LeaveStepLock(const char* name);
    // The engine drops the item from its genes and renumbers the items above it.
    virtual void RemoveEngineItem(unsigned short item);
    // A new record's item joins the genes (orders before the partition items).
    virtual void InsertEngineItem();
    // A new pair's item joins the genes at its row, as the resources import adds pairs.
    virtual void InsertPairItem(int row);
    // The planning nodes brought up to date with the plan's places.
    virtual void CheckNodes();
    // The rejections grid, when shown, reads the rejections again.
    virtual void UpdateRejectionsGrid();
    virtual void RePlay();
    virtual void UpdateEngineData();
    virtual void RefreshGrids(unsigned mask);
    // Custom order and resource variables defined for the plan (their presence makes OK run
    // under the step lock).
    virtual int CustomVariableCount() const;
    // What a page's address check runs against: the document; none without one.
    virtual IRunContext* RunContext() const;

  private:
    CTrevantorDoc* m_document;
    std::vector<std::unique_ptr<CStepLock>> m_locks;
};

// The modal editor of a list of records, one record at a time on pages chosen from a list of
// icons, with navigation, new, delete, save and discard. It knows nothing of the records: a
// derived editor supplies them through the virtual operations. Changes run under the step lock
// when an engine runs, and closing after changes updates the plan once.
class CGeneralPageContainerDlg : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 540;
    // The flat form: the same pages as tabs of tab control 1261.
    static constexpr unsigned kFlatTemplateId = 1924;
    enum ControlId
    {
        kFirstId = 1028,
        kLastId = 1030,
        kNextId = 1032,
        kPreviousId = 1034,
        kNumberId = 1035,
        kCountLabelId = 1036,
        kNewId = 1039,
        kDeleteId = 1236,
        kSpinId = 1307,
        kDiscardId = 1321,
        kSaveId = 1400,
        kPageFrameId = 1810,
        kOptionId = 1906,
        kPageTabsId = 1261,
        kPageListId = 2166,
        kPageIconId = 2181,
    };

    explicit CGeneralPageContainerDlg(QWidget* parent = nullptr, unsigned templateId = kTemplateId);
    ~CGeneralPageContainerDlg() override;

    // Replaces how the plan is reached; the default has no document and no engine.
    void SetPlan(std::unique_ptr<CRecordEditorPlan> plan);
    CRecordEditorPlan& Plan() const { return *m_plan; }

    // Adds `page` (created by the editor) with its caption key and icon index; a page whose
    // template is not shown is deleted and gets no entry. Takes ownership.
    void AddPage(const char* captionKey, CTab* page, int imageIndex);
    void ShowPage(int index);
    // The page list's text of a page.
    void SetPageText(int index, const std::string& text);
    void ShowRecord(int argument);
    // Saves the record shown; true when navigation or closing may go on.
    bool Save(bool ask);
    void CloseAndUpdate(bool ok);
    bool AnyPageModified() const;

    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id) override;
    void UpdateControls() override;

    int GetCurrentRecord() const { return m_currentRecord; }
    void SetCurrentRecord(int record) { m_currentRecord = record; }
    bool IsNewRecord() const { return m_newRecord != 0; }
    bool IsModified() const { return m_modified != 0; }
    bool ChangedSinceOpening() const { return m_changedSinceOpening != 0; }
    bool RelevantChangeSinceOpening() const { return m_relevantChangeSinceOpening != 0; }
    void SetAlwaysAskBeforeSaving(bool ask) { m_alwaysAskBeforeSaving = ask ? 1 : 0; }
    void SetLockOnOK(bool lock) { m_lockOnOK = lock ? 1 : 0; }
    void SetGridRefreshMask(unsigned mask) { m_gridRefreshMask = mask; }
    // The dictionary keys of a record kind's caption and questions. `recordName` is formatted
    // into the lose questions, the record title into `savePrompt`; a null `savePrompt` formats
    // the title into the save question's own key.
    struct RecordTexts
    {
        const char* caption;
        const char* deletePrompt;
        const char* recordName;
        const char* saveNewPrompt;
        const char* savePrompt;
    };
    // `texts` must outlive the editor (a static table).
    void SetRecordTexts(const RecordTexts& texts) { m_recordTexts = &texts; }
    void SetBitmapIds(unsigned short large, unsigned short small, unsigned short secondLarge,
                      unsigned short pageIcon);
    int GetPageCount() const { return m_pageCount; }
    CTab* GetPage(int index) const;
    int GetCurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int index, bool keep);

    virtual std::string GetRecordTitle() { return {}; }
    virtual std::string GetCaption();
    virtual std::string GetDeletePrompt();
    virtual std::string GetLoseNewPrompt();
    virtual std::string GetLoseChangesPrompt();
    virtual std::string GetSaveNewPrompt();
    virtual std::string GetSavePrompt();
    // The dictionary key the save question is asked under (the prompt's own key).
    virtual std::string GetSavePromptKey() { return "QuestionSave"; }
    virtual int GetRecordCount() { return 0; }
    virtual void* GetRecordForSave() { return nullptr; }
    virtual void LoadRecord(int argument) { Q_UNUSED(argument); }
    virtual void DeleteRecord(int index) { Q_UNUSED(index); }
    virtual void OnAfterSave(void* record) { Q_UNUSED(record); }
    virtual int GetRecordItemId(int index)
    {
        Q_UNUSED(index);
        return -1;
    }
    virtual void OpenOnKey(int variableKey) { Q_UNUSED(variableKey); }
    virtual void BeforeImageLists() {}
    virtual void AfterImageLists() {}
    virtual void CreatePages() {}
    virtual void InitCaptionAndRange();
    virtual void OnItemChangedPageList(int item);

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;
    // The close update: the plan restarted or refreshed once after saved changes.
    void UpdatePlanOnClose();
    void SetSpinRange(int maximum);
    // A new record opened by a command shows its first page once the event loop turns (timer
    // 419), after the pages have settled.
    void ShowFirstPageSoon();
    void timerEvent(QTimerEvent* event) override;
    // Replaces image `entry` of every image list (64, 32, second 64 and 128 pixels) by `image`
    // scaled to the list's size; lists shorter than that grow with empty images.
    void ReplaceListImages(int entry, const QPixmap& image);
    // The plan's step lock for one scope when an engine runs; released on every path.
    class PlanLock
    {
      public:
        PlanLock(CRecordEditorPlan& plan, bool take, const char* name);
        ~PlanLock();
        PlanLock(const PlanLock&) = delete;
        PlanLock& operator=(const PlanLock&) = delete;

      private:
        CRecordEditorPlan& m_plan;
        const char* m_name;
        bool m_taken;
    };

  private:
    void GoToNumber(bool fromSpin);
    void OnDelItem();
    void OnDiscard();
    void Navigate(int id);
    void DropNewRecord();
    bool YesNo(const std::string& key, const std::string& text);
    void LoadNavigationIcons();
    void LoadPageIcons();

    std::unique_ptr<CRecordEditorPlan> m_plan;
    int m_modified = 0;
    int m_recordShown = 0;
    int m_newRecord = 0;
    int m_alwaysAskBeforeSaving = 0;
    int m_changedSinceOpening = 0;
    int m_relevantChangeSinceOpening = 0;
    int m_lockOnOK = 0;
    int m_recordNumber = 1;
    int m_pageCount = 0;
    std::vector<CTab*> m_pages; // owned through Qt parenting once created, else deleted here
    QStringList m_pageCaptions;
    int m_currentPage = -1;
    int m_keepCurrentPage = 0;
    // The 64, 32, second 64 and 128 pixel images, in that order.
    QList<QIcon> m_imageLists[4];
    unsigned short m_bitmapIds[4] = {0, 0, 0, 0};
    int m_spinUsed = 0;
    unsigned m_gridRefreshMask = 0;
    const RecordTexts* m_recordTexts = nullptr;
    int m_firstPageTimer = 0; // Qt's id of timer 419 while it runs
    int m_currentRecord = 1;
    bool m_closing = false; // pages' OnOK after the end must not close again
    bool m_showing = false; // the number edit is being filled by ShowRecord

    QScrollBar* m_spin = nullptr;
    CFormatEdit* m_numberEdit = nullptr;
    QLabel* m_countLabel = nullptr;
    QWidget* m_pageFrame = nullptr;
    QListWidget* m_pageList = nullptr;
    QTabWidget* m_pageTabs = nullptr; // the flat form's pages, in place of list and frame
    QLabel* m_pageIcon = nullptr;
};

// Builds the standard container form.
void BuildPageContainerForm(QDialog& dialog);
// Builds the flat container form: the pages in a tab control above the same buttons.
void BuildFlatPageContainerForm(QDialog& dialog);
