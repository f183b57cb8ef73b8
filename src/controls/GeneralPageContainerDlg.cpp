/*
 * Runs a dialog that edits a list of records one at a time, spread over several pages, and keeps a
 * plan and its engine in step with the edits. OnInitDialog loads the icons, builds the pages and
 * shows the first record; from then on navigation goes through Save, which checks and writes the
 * pages, and then ShowRecord, which loads the next record. Record numbers start at 1, and a number
 * outside the list stands for a new record. Saving and deleting only raise change flags, and the
 * plan is brought up to date once, on closing. The page container is either a tab control or a
 * frame with a list beside it, so each control pointer may be null.
 */
#include "controls/GeneralPageContainerDlg.h"

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/FormatEdit.h"
#include "controls/RepeatButton.h"
#include "controls/Tab.h"
#include "controls/TranslateWidgets.h"
#include "document/DlgGridRejections.h"
#include "document/DocumentLocks.h"
#include "document/DocumentViews.h"
#include "document/TrevantorDoc.h"
#include "model/EditorDefinitions.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimerEvent>

// ---- The plan -----------------------------------------------------------------------------

CRecordEditorPlan::~CRecordEditorPlan() = default;

// Decides whether Save, OnDelItem and OnOK take a lock at all; without a document or an engine
// they run unlocked.
bool CRecordEditorPlan::HasEngine() const
{
    return m_document != nullptr && m_document->Engine() != nullptr;
}

bool CRecordEditorPlan::IsEnginePaused() const
{
    return HasEngine() && m_document->IsPaused();
}

// Does nothing while there is no document, like the other calls here that forward to it, so the
// dialog can edit records without a plan behind it.
void CRecordEditorPlan::InsertEngineItem()
{
    if (m_document)
        m_document->InsertSearchOrderItem();
}

void CRecordEditorPlan::InsertPairItem(int row)
{
    if (m_document)
        m_document->InsertSearchPairItem(row);
}

void CRecordEditorPlan::CheckNodes()
{
    if (m_document)
        m_document->CheckPlanNodes();
}

void CRecordEditorPlan::UpdateRejectionsGrid()
{
    // The grid is refreshed only while it exists and is visible; a hidden one is left as it is.
    if (m_document == nullptr || m_document->Views() == nullptr)
        return;
    CDlgGridRejections* grid = m_document->Views()->RejectionsGrid();
    if (grid != nullptr && grid->Exists() && grid->IsVisible())
        grid->UpdateGrid();
}

void CRecordEditorPlan::EnterStepLock(const char* name)
{
    // Locks are kept as a stack, so nested calls are allowed: OnOK can hold one while Save adds a
    // second.
    m_locks.push_back(std::make_unique<CStepLock>(name));
}

void CRecordEditorPlan::LeaveStepLock(const char* name)
{
    // The name is not matched: the newest lock is released, whoever asks. Enter and Leave must
    // therefore be strictly nested, which PlanLock ensures by scope. A Leave with no lock held is
    // ignored.
    Q_UNUSED(name);
    if (!m_locks.empty())
        m_locks.pop_back();
}

void CRecordEditorPlan::RemoveEngineItem(unsigned short item)
{
    if (m_document)
        m_document->RemoveSearchItem(item);
}

void CRecordEditorPlan::RePlay()
{
    if (m_document)
        m_document->RePlay(false, false);
}

void CRecordEditorPlan::UpdateEngineData()
{
    if (m_document)
        m_document->UpdateEngineData(true, 0, 1);
}

void CRecordEditorPlan::RefreshGrids(unsigned mask)
{
    if (m_document)
        m_document->RefreshGrids(mask, true);
}

IRunContext* CRecordEditorPlan::RunContext() const
{
    // Null when there is no document, so callers have to test it.
    return m_document;
}

int CRecordEditorPlan::CustomVariableCount() const
{
    // A count above zero makes OnOK hold the lock over the whole save and plan update.
    const CEditorDefinitions& editorLists = EditorDefinitions();
    return editorLists.orderAllVariables.GetSize() + editorLists.resourceAllVariables.GetSize();
}

// Holds a step lock for a scope, or does nothing when take is false, so callers can write one
// block for both cases. It keeps a reference to the plan and the bare name pointer: the plan must
// not be replaced by SetPlan while a lock lives, and the name must outlive it, as a string literal
// does.
CGeneralPageContainerDlg::PlanLock::PlanLock(CRecordEditorPlan& plan, bool take, const char* name)
    : m_plan(plan), m_name(name), m_taken(take)
{
    if (m_taken)
        m_plan.EnterStepLock(m_name);
}

CGeneralPageContainerDlg::PlanLock::~PlanLock()
{
    if (m_taken)
        m_plan.LeaveStepLock(m_name);
}

namespace {

constexpr int kPageIconSize = 128;

} // namespace

// ---- Construction --------------------------------------------------------------------------

CGeneralPageContainerDlg::CGeneralPageContainerDlg(QWidget* parent, unsigned templateId)
    : CGeneralDlg(templateId, parent), m_plan(std::make_unique<CRecordEditorPlan>())
{
}

CGeneralPageContainerDlg::~CGeneralPageContainerDlg()
{
    // Pages not yet parented to the frame are not deleted by Qt.
    for (CTab* page : m_pages)
        if (page != nullptr && page->parent() == nullptr)
            delete page;
}

void CGeneralPageContainerDlg::SetPlan(std::unique_ptr<CRecordEditorPlan> plan)
{
    // A null argument installs a default plan, because the rest of the dialog dereferences m_plan
    // without testing it.
    m_plan = plan ? std::move(plan) : std::make_unique<CRecordEditorPlan>();
}

// The order matches the size table in LoadPageIcons: 64, 32, 64 and 128 pixels. Call it before
// OnInitDialog, which reads the strips; an id of 0 leaves that list empty.
void CGeneralPageContainerDlg::SetBitmapIds(unsigned short large, unsigned short small,
                                            unsigned short secondLarge, unsigned short pageIcon)
{
    m_bitmapIds[0] = large;
    m_bitmapIds[1] = small;
    m_bitmapIds[2] = secondLarge;
    m_bitmapIds[3] = pageIcon;
}

CTab* CGeneralPageContainerDlg::GetPage(int index) const
{
    // The bound is m_pageCount, the number of pages added since OnInitDialog reset it. Outside it
    // the result is null.
    return index >= 0 && index < m_pageCount ? m_pages[static_cast<size_t>(index)] : nullptr;
}

void CGeneralPageContainerDlg::SetCurrentPage(int index, bool keep)
{
    // With keep set, the next selection in the page list or tabs shows this page instead of the
    // one selected. ShowPage clears the flag, so it holds only until a page is next shown.
    m_currentPage = index;
    m_keepCurrentPage = keep ? 1 : 0;
}

// ---- Questions -----------------------------------------------------------------------------

std::string CGeneralPageContainerDlg::GetCaption()
{
    return m_recordTexts != nullptr ? Translate(m_recordTexts->caption) : std::string();
}

std::string CGeneralPageContainerDlg::GetDeletePrompt()
{
    // Without record texts a general prompt is used, here and in the prompts below, so a dialog
    // works before it supplies its own.
    return Translate(m_recordTexts != nullptr ? m_recordTexts->deletePrompt : "QuestionDelete");
}

std::string CGeneralPageContainerDlg::GetLoseNewPrompt()
{
    if (m_recordTexts == nullptr)
        return Translate("QuestionLoseNew");
    return TranslateFormat("QuestionLoseNew", Translate(m_recordTexts->recordName));
}

std::string CGeneralPageContainerDlg::GetLoseChangesPrompt()
{
    if (m_recordTexts == nullptr)
        return Translate("LoseChanges");
    return TranslateFormat("QuestionLoseChanges", Translate(m_recordTexts->recordName));
}

std::string CGeneralPageContainerDlg::GetSaveNewPrompt()
{
    return Translate(m_recordTexts != nullptr ? m_recordTexts->saveNewPrompt : "SaveNew");
}

std::string CGeneralPageContainerDlg::GetSavePrompt()
{
    if (m_recordTexts == nullptr)
        return Translate("QuestionSave");
    // A null savePrompt falls back to GetSavePromptKey, the key that Save also passes to YesNo to
    // identify the question.
    const char* key = m_recordTexts->savePrompt;
    return TranslateFormat(key != nullptr ? std::string(key) : GetSavePromptKey(),
                           GetRecordTitle());
}

bool CGeneralPageContainerDlg::YesNo(const std::string& key, const std::string& text)
{
    // Any answer other than Yes counts as no.
    return trv::GetUserPrompt().AskQuestion(key, text, false, trv::PromptAnswer::Yes) ==
           trv::PromptAnswer::Yes;
}

// ---- Initialisation ------------------------------------------------------------------------

void CGeneralPageContainerDlg::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    // The lookups give null for a control the form lacks or that has another type, and this is how
    // the two forms are told apart: a non-null m_pageTabs means tabs, otherwise the frame and list
    // are used.
    m_pageFrame = GetDlgItem(kPageFrameId);
    m_pageList = qobject_cast<QListWidget*>(GetDlgItem(kPageListId));
    m_spin = qobject_cast<QScrollBar*>(GetDlgItem(kSpinId));
    m_countLabel = qobject_cast<QLabel*>(GetDlgItem(kCountLabelId));
    m_numberEdit = qobject_cast<CFormatEdit*>(GetDlgItem(kNumberId));
    m_pageIcon = qobject_cast<QLabel*>(GetDlgItem(kPageIconId));
    m_pageTabs = qobject_cast<QTabWidget*>(GetDlgItem(kPageTabsId));
    // The number is only shown: going to a number reads the edit's text itself, and OK must not
    // stop at it.
    if (exchange.saveAndValidate)
        return;
    if (m_numberEdit != nullptr)
        DDX_Text(exchange, kNumberId, m_recordNumber);
    if (m_spin != nullptr) {
        // Unblocked, setting the value would reach the valueChanged handler and start a navigation
        // from a plain refresh. The scroll bar clamps to its range, so the range must already
        // include the number being set.
        const QSignalBlocker blocker(m_spin);
        m_spin->setValue(m_recordNumber);
    }
}

bool CGeneralPageContainerDlg::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    m_pageCount = 0;
    LoadNavigationIcons();
    if (m_numberEdit != nullptr) {
        m_numberEdit->SetFormat('.', ',', 0, false, false);
        m_numberEdit->SetPlain(true);
        // Navigation follows each change of the text, without Enter: with 20 records, typing 12
        // shows record 1 and then record 12. m_showing keeps out the changes ShowRecord itself
        // makes.
        connect(m_numberEdit, &QLineEdit::textChanged, this, [this] {
            if (!m_showing)
                GoToNumber(m_spinUsed != 0);
        });
    }
    if (m_spin != nullptr) {
        connect(m_spin, &QScrollBar::valueChanged, this, [this](int value) {
            if (m_showing || m_numberEdit == nullptr)
                return;
            // The spin only rewrites the number, and the edit's textChanged does the navigation,
            // so both ways share GoToNumber. The flag tells it that the change did not come from
            // typing.
            m_spinUsed = 1;
            m_numberEdit->setText(QString::number(value));
        });
    }
    // Must come before CreatePages: it clears the page list and fills the icon lists from which
    // AddPage picks.
    LoadPageIcons();
    if (m_pageList != nullptr)
        connect(m_pageList, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0)
                OnItemChangedPageList(row);
        });
    if (m_pageTabs != nullptr)
        connect(m_pageTabs, &QTabWidget::currentChanged, this, [this](int tab) {
            if (tab >= 0)
                OnItemChangedPageList(tab);
        });
    CreatePages();
    // The range and caption are set before ShowRecord, which widens the range again if the list is
    // empty and a new record has to be shown.
    InitCaptionAndRange();
    ShowRecord(1);
    TranslateDialog(this);
    return true;
}

void CGeneralPageContainerDlg::LoadNavigationIcons()
{
    // The icons are standard ones of the current style, so no image file is needed for them; a
    // button the form lacks is skipped.
    const std::pair<int, QStyle::StandardPixmap> icons[] = {
        {kFirstId, QStyle::SP_MediaSkipBackward},
        {kPreviousId, QStyle::SP_MediaSeekBackward},
        {kNextId, QStyle::SP_MediaSeekForward},
        {kLastId, QStyle::SP_MediaSkipForward},
    };
    for (const auto& [id, pixmap] : icons)
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
            button->setIcon(style()->standardIcon(pixmap));
}

void CGeneralPageContainerDlg::LoadPageIcons()
{
    BeforeImageLists();
    // A bitmap is a strip of square images, found beside the program as icons/<id>.png.
    const int sizes[4] = {64, 32, 64, kPageIconSize};
    for (int list = 0; list < 4; ++list) {
        // Cleared first, so loading again does not add the images twice, and a list whose id is 0
        // or whose file cannot be read stays empty.
        m_imageLists[list].clear();
        if (m_bitmapIds[list] == 0)
            continue;
        const QString path = QString::fromStdString(trv::GetProgramFolder()) +
                             QString("icons/%1.png").arg(m_bitmapIds[list]);
        const QPixmap strip(path);
        if (strip.isNull()) {
            // A program without its strips shows the pages by their captions.
            TRV_TRACE(3, "CGeneralPageContainerDlg::LoadPageIcons", "No hay imagen %s",
                      path.toStdString().c_str());
            continue;
        }
        const int size = sizes[list];
        // Only whole squares are taken: a strip 200 wide cut at 64 gives images at 0, 64 and 128,
        // and the last 8 pixels are dropped. A strip lower than the square size gives images of
        // its own height.
        for (int x = 0; x + size <= strip.width(); x += size)
            m_imageLists[list].append(
                QIcon(strip.copy(x, 0, size, std::min(size, strip.height()))));
    }
    // Called once the lists are filled, so images put in here with ReplaceListImages are kept; any
    // set before the loop are cleared by it.
    AfterImageLists();
    if (m_pageList != nullptr) {
        m_pageList->clear();
        m_pageList->setViewMode(QListView::IconMode);
        m_pageList->setIconSize(QSize(64, 64));
        m_pageList->setMovement(QListView::Static);
        m_pageList->setFlow(QListView::TopToBottom);
        m_pageList->setWrapping(false);
    }
}

// Puts one image into all four lists at the size of each. A negative entry or a null image changes
// nothing.
void CGeneralPageContainerDlg::ReplaceListImages(int entry, const QPixmap& image)
{
    if (entry < 0 || image.isNull())
        return;
    const int sizes[4] = {64, 32, 64, kPageIconSize};
    for (int list = 0; list < 4; ++list) {
        // Pads with empty icons until the entry exists: for entry 5 in a list of three, icons 3, 4
        // and 5 are appended and the last is then replaced.
        while (m_imageLists[list].size() <= entry)
            m_imageLists[list].append(QIcon());
        m_imageLists[list][entry] = QIcon(
            image.scaled(sizes[list], sizes[list], Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void CGeneralPageContainerDlg::InitCaptionAndRange()
{
    SetTitleText(GetCaption());
    SetSpinRange(GetRecordCount());
    m_recordNumber = 1;
}

void CGeneralPageContainerDlg::SetSpinRange(int maximum)
{
    if (m_spin == nullptr)
        return;
    // Narrowing the range can clamp the current value and emit valueChanged, which would save and
    // navigate in the middle of another operation.
    const QSignalBlocker blocker(m_spin);
    // An empty list still gets the range 1 to 1, since the new record shown for it has number 1.
    m_spin->setRange(1, std::max(1, maximum));
}

// ---- Pages ---------------------------------------------------------------------------------

void CGeneralPageContainerDlg::AddPage(const char* captionKey, CTab* page, int imageIndex)
{
    // Takes ownership of the page. One whose template is hidden is deleted at once, so the caller
    // must not use the pointer afterwards, and the pages added later move up one index.
    if (page == nullptr)
        return;
    if (IsTemplateHidden(page->GetTemplateId())) {
        delete page;
        return;
    }
    m_pages.push_back(page);
    const QString caption = QString::fromStdString(Translate(captionKey));
    if (m_pageTabs != nullptr) {
        page->CreateAsPage(m_pageTabs);
        // The first tab inserted becomes the current one and would emit currentChanged before all
        // pages exist.
        const QSignalBlocker blocker(m_pageTabs);
        m_pageTabs->insertTab(m_pageCount, page, caption);
        page->show();
    } else if (m_pageFrame != nullptr) {
        page->CreateAsPage(m_pageFrame);
        // Pages in the frame all lie on top of each other at its full size and are not shown here;
        // ShowPage makes one visible.
        page->setGeometry(QRect(QPoint(0, 0), m_pageFrame->size()));
    }
    page->SetWrapFocusControl(this);
    m_pageCaptions.append(caption);
    if (m_pageList != nullptr) {
        const QList<QIcon>& icons = m_imageLists[0];
        auto* item = new QListWidgetItem(caption);
        if (imageIndex >= 0 && imageIndex < icons.size())
            item->setIcon(icons[imageIndex]);
        // Kept so that OnItemChangedPageList can find the matching large image, even when the
        // small list had no icon for it.
        item->setData(Qt::UserRole, imageIndex);
        const QSignalBlocker blocker(m_pageList);
        m_pageList->insertItem(m_pageCount, item);
    }
    // Raised last, since the count is the insert position of this page in the tabs and the list;
    // it stays equal to the index in m_pages and m_pageCaptions.
    ++m_pageCount;
}

void CGeneralPageContainerDlg::ShowPage(int index)
{
    // Stored without a range test. In the frame form an index with no page hides them all; in the
    // tab form the current tab stays.
    m_currentPage = index;
    m_keepCurrentPage = 0;
    if (m_pageTabs != nullptr) {
        // The tab control shows its current page itself.
        const QSignalBlocker blocker(m_pageTabs);
        if (index >= 0 && index < m_pageTabs->count())
            m_pageTabs->setCurrentIndex(index);
        return;
    }
    for (CTab* page : m_pages)
        page->hide();
    if (CTab* page = GetPage(index))
        page->show();
    if (m_pageList != nullptr && index >= 0 && index < m_pageList->count()) {
        // Blocked so that moving the selection to the page already shown does not come back
        // through OnItemChangedPageList.
        const QSignalBlocker blocker(m_pageList);
        m_pageList->setCurrentRow(index);
    }
}

void CGeneralPageContainerDlg::SetPageText(int index, const std::string& text)
{
    if (index < 0 || index >= m_pageCount)
        return;
    m_pageCaptions[index] = QString::fromStdString(text);
    if (m_pageList != nullptr && m_pageList->item(index) != nullptr)
        m_pageList->item(index)->setText(m_pageCaptions[index]);
    if (m_pageTabs != nullptr && index < m_pageTabs->count())
        m_pageTabs->setTabText(index, m_pageCaptions[index]);
}

void CGeneralPageContainerDlg::OnItemChangedPageList(int item)
{
    // The item holds its image index; without a list, as in the tab form, -1 leaves the icon label
    // untouched.
    const int image = m_pageList != nullptr && m_pageList->item(item) != nullptr
                          ? m_pageList->item(item)->data(Qt::UserRole).toInt()
                          : -1;
    if (m_pageIcon != nullptr && image >= 0 && image < m_imageLists[3].size())
        m_pageIcon->setPixmap(m_imageLists[3][image].pixmap(kPageIconSize, kPageIconSize));
    // When the current page is to be kept, ShowPage also moves the selection back to it.
    ShowPage(m_keepCurrentPage ? m_currentPage : item);
}

bool CGeneralPageContainerDlg::AnyPageModified() const
{
    for (const CTab* page : m_pages)
        if (page->IsModified())
            return true;
    return false;
}

// ---- Records -------------------------------------------------------------------------------

void CGeneralPageContainerDlg::ShowRecord(int argument)
{
    const int count = GetRecordCount();
    // Any number outside the list becomes a new record at count + 1. With 3 records, the -1 set by
    // the New button gives number 4, a range of 1 to 4 and a total of 4; with no records the new
    // one is number 1.
    if (m_currentRecord < 1 || m_currentRecord > count) {
        m_newRecord = 1;
        m_currentRecord = count + 1;
        SetSpinRange(count + 1);
    } else {
        m_newRecord = 0;
    }
    m_recordNumber = m_currentRecord;
    if (m_countLabel != nullptr)
        m_countLabel->setText(QString::fromStdString(
            trv::FormatC("%s %d", Translate("Of").c_str(), m_newRecord ? count + 1 : count)));
    LoadRecord(argument);
    // Runs after LoadRecord, so the page the user was on stays in front while moving between
    // records.
    if (m_currentPage >= 0)
        ShowPage(m_currentPage);
    // UpdateData writes the number into the edit and the spin; the flag stops their handlers from
    // taking that as a request to go elsewhere.
    m_showing = true;
    UpdateData(false);
    m_showing = false;
    // From now on GoToNumber saves before it leaves; until a record has been shown there is
    // nothing to save.
    m_recordShown = 1;
    m_modified = 0;
}

void CGeneralPageContainerDlg::DropNewRecord()
{
    // Takes the extra number of the unsaved record off the range again, for instance from 4 back
    // to 3. The current number is left for the caller to set.
    SetSpinRange(GetRecordCount());
}

// True means the caller may leave the record, not that something was stored: an unchanged record
// and one the user declines to save also give true. False means a page refused or no record was
// available, and the caller must stay. With ask false no question is put for a new record, nor for
// a stored one unless m_alwaysAskBeforeSaving is set.
bool CGeneralPageContainerDlg::Save(bool ask)
{
    const int index = m_currentRecord - 1;
    if (AnyPageModified())
        m_modified = 1;
    if (m_newRecord) {
        if (!m_modified) {
            DropNewRecord();
            return true;
        }
        if (ask && !YesNo("SaveNew", GetSaveNewPrompt())) {
            DropNewRecord();
            return true;
        }
    } else {
        if (!m_modified || index < 0 || index >= GetRecordCount())
            return true;
        if ((ask || m_alwaysAskBeforeSaving) && !YesNo(GetSavePromptKey(), GetSavePrompt()))
            return true;
    }

    // Set only after the questions, and restored on every way out, including the early returns
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CScopeExit waitCursor([] { QApplication::restoreOverrideCursor(); });
    // Every page checks its data before the first one writes, so a refusal changes nothing.
    for (int k = 0; k < m_pageCount; ++k)
        if (!m_pages[static_cast<size_t>(k)]->Check()) {
            // The refusing page is brought to the front so the user sees what to correct.
            ShowPage(k);
            return false;
        }

    bool saved = false;
    unsigned relevantMask = 0;
    {
        // The optimiser reads the records: a stored record is written under the lock as well
        // as a new one is appended under it.
        const PlanLock lock(*m_plan, m_plan->HasEngine(), "CGeneralPageContainerDlg::Save");
        // For a new record this appends to the list, so from here on a failure has to take it out
        // again. Null ends the save with false.
        void* record = GetRecordForSave();
        if (record != nullptr) {
            saved = true;
            for (int k = 0; k < m_pageCount; ++k) {
                CTab* page = m_pages[static_cast<size_t>(k)];
                // Gathered page by page but merged into the dialog's flag only when the whole save
                // succeeds.
                relevantMask |= page->HasRelevantChange() ? 1u : 0u;
                if (page->Save(record))
                    continue;
                ShowPage(k);
                if (m_newRecord) {
                    // The number of a new record is count + 1, so index is the place where it was
                    // appended: with 3 records before, number 4 is index 3.
                    DeleteRecord(index);
                    SetSpinRange(GetRecordCount());
                }
                saved = false;
                break;
            }
            // Still under the lock, and only once all pages have written.
            if (saved)
                OnAfterSave(record);
        }
    }
    if (!saved)
        return false;
    // The new record is now the last one, and GetRecordCount includes it.
    if (m_newRecord)
        m_currentRecord = GetRecordCount();
    // The flags add up over all saves until closing, where UpdatePlanOnClose reads them; an
    // irrelevant later change does not clear an earlier relevant one.
    m_relevantChangeSinceOpening |= relevantMask ? 1 : 0;
    m_newRecord = 0;
    m_modified = 0;
    m_changedSinceOpening = 1;
    return true;
}

void CGeneralPageContainerDlg::GoToNumber(bool fromSpin)
{
    // Cleared at once, even if the method returns early, so that the next typed number is not
    // taken for the spin's.
    m_spinUsed = 0;
    if (m_spin == nullptr || m_numberEdit == nullptr)
        return;
    if (m_recordShown && !Save(true))
        return;
    bool ok = false;
    const int position = m_numberEdit->text().trimmed().toInt(&ok);
    // Text that is no number in the list leads to record 1: with 5 records, both 7 and an empty
    // edit do so.
    m_currentRecord = ok && position >= 1 && position <= GetRecordCount() ? position : 1;
    ShowRecord(1);
    // Typing goes on in the edit after the record has changed; a move by the spin leaves the focus
    // alone.
    if (!fromSpin)
        m_numberEdit->setFocus();
}

void CGeneralPageContainerDlg::OnDelItem()
{
    // A new record has an index equal to the count, so it is turned away here: there is nothing
    // stored to delete.
    const int index = m_currentRecord - 1;
    if (index < 0 || index >= GetRecordCount())
        return;
    if (!YesNo("QuestionDelete", GetDeletePrompt()))
        return;
    {
        // One lock covers both steps, so the engine item and its record go together. The item id
        // has to be read first, because index no longer refers to this record after DeleteRecord.
        const bool engine = m_plan->HasEngine();
        const PlanLock lock(*m_plan, engine, "CGeneralPageContainerDlg::OnDelItem");
        // Records that are no items of the genes (-1) leave the engine alone.
        if (const int item = GetRecordItemId(index); engine && item >= 0)
            m_plan->RemoveEngineItem(static_cast<unsigned short>(item & 0xFFFF));
        DeleteRecord(index);
    }
    m_changedSinceOpening = 1;
    // A deletion always counts as relevant, so closing replays the plan if there is an engine.
    m_relevantChangeSinceOpening = 1;
    // When the last record was deleted, step back to the one before it: from 3 records with number
    // 3 shown, index 2 equals the new count and number 2 is shown. Otherwise the number stays and
    // the following record takes its place. Deleting the only record gives 0, which ShowRecord
    // turns into a new one.
    if (index == GetRecordCount())
        --m_currentRecord;
    ShowRecord(1);
}

void CGeneralPageContainerDlg::OnDiscard()
{
    const bool yes = m_newRecord ? YesNo("QuestionLoseNew", GetLoseNewPrompt())
                                 : YesNo("LoseChanges", GetLoseChangesPrompt());
    if (!yes)
        return;
    if (GetRecordCount() > 0)
        m_newRecord = 0;
    // Loads the record again without a Save, which is what drops the edits.
    ShowRecord(1);
}

void CGeneralPageContainerDlg::Navigate(int id)
{
    // Comes before the number changes, since Save works on m_currentRecord and may itself change
    // it for a new record.
    if (!Save(true))
        return;
    switch (id) {
    case kFirstId:
        m_currentRecord = 1;
        break;
    case kPreviousId:
        --m_currentRecord;
        break;
    case kNextId:
        ++m_currentRecord;
        break;
    case kLastId:
        m_currentRecord = GetRecordCount();
        break;
    case kNewId:
        // No record has this number, so ShowRecord starts a new one. The other cases need no
        // limits for the same reason: Last in an empty list gives 0 and also ends in a new record.
        m_currentRecord = -1;
        break;
    default:
        break;
    }
    ShowRecord(1);
}

bool CGeneralPageContainerDlg::OnCommand(int id)
{
    switch (id) {
    case kFirstId:
    case kPreviousId:
    case kNextId:
    case kLastId:
    case kNewId:
        Navigate(id);
        return true;
    case kDeleteId:
        OnDelItem();
        return true;
    case kSaveId:
        // Saved without a question. Showing the record again refreshes its number and total, and a
        // refusal leaves the edits in the pages.
        if (Save(false))
            ShowRecord(1);
        return true;
    case kDiscardId:
        OnDiscard();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CGeneralPageContainerDlg::UpdateControls()
{
    const int count = GetRecordCount();
    const bool modified = AnyPageModified();
    // Only raised here; Save and ShowRecord lower it.
    if (modified)
        m_modified = 1;
    // For a new record, number count + 1, Next and Last are off, while First and Previous are on
    // unless the list is empty. Save and Undo follow the pages' own state, not m_modified.
    const std::pair<int, bool> states[] = {
        {kFirstId, m_currentRecord > 1},
        {kPreviousId, m_currentRecord > 1},
        {kNextId, m_currentRecord >= 1 && m_currentRecord < count},
        {kLastId, m_currentRecord >= 1 && m_currentRecord < count},
        {kDeleteId, !m_newRecord},
        {kSaveId, modified},
        {kDiscardId, modified},
    };
    for (const auto& [id, enabled] : states)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
}

// ---- Closing -------------------------------------------------------------------------------

void CGeneralPageContainerDlg::ShowFirstPageSoon()
{
    // A second call while the timer is pending does nothing, so the page is shown once.
    if (m_firstPageTimer == 0)
        m_firstPageTimer = startTimer(1);
}

void CGeneralPageContainerDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_firstPageTimer) {
        CGeneralDlg::timerEvent(event);
        return;
    }
    // Qt timers repeat, so it is killed before the page is shown; the zero lets ShowFirstPageSoon
    // start it anew.
    killTimer(m_firstPageTimer);
    m_firstPageTimer = 0;
    ShowPage(0);
}

void CGeneralPageContainerDlg::UpdatePlanOnClose()
{
    // Nothing was saved or deleted since opening, so the plan needs no update.
    if (!m_changedSinceOpening)
        return;
    // A relevant change replays the plan if there is an engine; otherwise only the engine data is
    // updated. The grids follow last, so they are refreshed after that update.
    if (m_relevantChangeSinceOpening && m_plan->HasEngine())
        m_plan->RePlay();
    else
        m_plan->UpdateEngineData();
    if (m_gridRefreshMask != 0)
        m_plan->RefreshGrids(m_gridRefreshMask);
}

void CGeneralPageContainerDlg::CloseAndUpdate(bool ok)
{
    // A refused save keeps the dialog open. With ok false the edits in the pages are not saved,
    // but the plan is still updated for earlier saves and deletions.
    if (ok && !Save(false))
        return;
    UpdatePlanOnClose();
    // Calls the base class directly, so this class's OnOK does not save and update a second time.
    if (ok)
        CGeneralDlg::OnOK();
    else
        CGeneralDlg::OnCancel();
}

void CGeneralPageContainerDlg::OnOK()
{
    // The pages' own OnOK below passes OK back here: the plan is updated once per closing.
    if (m_closing)
        return;
    {
        // Save takes its own lock inside this one, so two can be stacked; the inner one is
        // released first.
        const bool lock = (m_lockOnOK || m_plan->CustomVariableCount() > 0) && m_plan->HasEngine();
        const PlanLock planLock(*m_plan, lock, "CGeneralPageContainerDlg::OnOK");
        if (!Save(false))
            return;
        UpdatePlanOnClose();
        CGeneralDlg::OnOK();
    }
    // Set only around the pages' calls, after the lock has been released.
    m_closing = true;
    for (CTab* page : m_pages)
        page->OnOK();
    m_closing = false;
}

void CGeneralPageContainerDlg::OnCancel()
{
    if (m_closing)
        return;
    // Records saved or deleted while moving about have already raised the flags, so cancelling
    // must update the plan as well.
    UpdatePlanOnClose();
    CGeneralDlg::OnCancel();
}

// ---- The standard form ---------------------------------------------------------------------

namespace {

// The navigation, record and closing buttons both forms share, right of `left`.
void PlaceRecordButtons(QDialog& dialog, int left)
{
    using Dlg = CGeneralPageContainerDlg;
    // The controls reach 580 pixels to the right of left: 716 of 720 in the list form and 596 of
    // 600 in the tab form. A wider row needs wider dialogs.
    Placed(dialog, Dlg::kFirstId, QRect(left, 416, 80, 25),
           new QPushButton("<< ButtonFirstRecord"));
    Placed(dialog, Dlg::kPreviousId, QRect(left + 84, 416, 80, 25), new CRepeatButton)
        ->setText("< ButtonPreviousRecord");
    Placed(dialog, Dlg::kNumberId, QRect(left + 168, 417, 50, 23), new CFormatEdit);
    auto* spin = Placed(dialog, Dlg::kSpinId, QRect(left + 218, 417, 16, 23), new QScrollBar);
    spin->setOrientation(Qt::Vertical);
    // Up raises the number, as on an up-down control.
    spin->setInvertedAppearance(true);
    spin->setInvertedControls(false);
    Placed(dialog, Dlg::kCountLabelId, QRect(left + 238, 420, 60, 20), new QLabel("Total"));
    Placed(dialog, Dlg::kNextId, QRect(left + 302, 416, 80, 25), new CRepeatButton)
        ->setText("ButtonNextRecord >");
    Placed(dialog, Dlg::kLastId, QRect(left + 386, 416, 80, 25),
           new QPushButton("ButtonLastRecord >>"));
    Placed(dialog, Dlg::kNewId, QRect(left, 458, 80, 25), new QPushButton("ButtonAdd"));
    Placed(dialog, Dlg::kDeleteId, QRect(left + 84, 458, 80, 25),
           new QPushButton("ButtonDeleteAll"));
    Placed(dialog, Dlg::kSaveId, QRect(left + 168, 458, 80, 25), new QPushButton("ButtonApply"));
    Placed(dialog, Dlg::kDiscardId, QRect(left + 252, 458, 80, 25), new QPushButton("ButtonUndo"));
    Placed(dialog, Dlg::kOptionId, QRect(left + 470, 420, 110, 20),
           new QCheckBox("Guardar datos configuracion local"))
        ->hide();
    Placed(dialog, IDOK, QRect(left + 414, 458, 75, 25), new QPushButton("ButtonOK"))
        ->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(left + 497, 458, 75, 25), new QPushButton("ButtonCancel"));
}

} // namespace

// Builds the form with a page list and a frame. It has no tab control, so AddPage puts the pages
// into the frame and ShowPage switches them.
void BuildPageContainerForm(QDialog& dialog)
{
    using Dlg = CGeneralPageContainerDlg;
    dialog.resize(720, 500);
    auto* list = Placed(dialog, Dlg::kPageListId, QRect(8, 8, 120, 440), new QListWidget);
    list->setViewMode(QListView::IconMode);
    Placed(dialog, Dlg::kPageIconId, QRect(8, 452, 40, 40), new QLabel);
    // AddPage copies this size to each page when it is added, so the frame needs its final size
    // before then.
    auto* frame = Placed(dialog, Dlg::kPageFrameId, QRect(136, 8, 576, 400), new QFrame);
    frame->setFrameShape(QFrame::NoFrame);
    PlaceRecordButtons(dialog, 136);
}

// Builds the form with tabs. It has no list, frame or icon label, and the code for those is
// skipped by its null tests.
void BuildFlatPageContainerForm(QDialog& dialog)
{
    dialog.resize(600, 500);
    Placed(dialog, CGeneralPageContainerDlg::kPageTabsId, QRect(8, 8, 584, 400), new QTabWidget);
    PlaceRecordButtons(dialog, 16);
}
