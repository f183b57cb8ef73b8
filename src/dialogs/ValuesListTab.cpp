/*
 * Implements a page of values shown in a list, shared by the order and resource editors, and
 * builds the dialog forms for such pages. Load shows the record and starts a fresh bitmap of
 * changed rows; a double click in the list sets its row's bit, and Save hands the list to the
 * derived page's Store, which can read that bitmap. Where the search is served, the edit and its
 * two buttons lead to FindNext, which goes on from the last found row.
 */
#include "dialogs/ValuesListTab.h"

#include "controls/CondicionantesListCtrl.h"
#include "controls/FormPlacement.h"
#include "dialogs/OrdersTab.h"
#include "dialogs/OrdersTabValues.h"
#include "dialogs/TrucksTab.h"
#include "dialogs/TrucksTabValues.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

template <class Base>
TValuesListTab<Base>::TValuesListTab(unsigned templateId, int listId, bool serveSearch)
    : Base(templateId), m_listId(listId), m_serveSearch(serveSearch)
{
}

template <class Base> CCondicionantesListCtrl* TValuesListTab<Base>::List() const
{
    return qobject_cast<CCondicionantesListCtrl*>(this->GetDlgItem(m_listId));
}

template <class Base> bool TValuesListTab<Base>::OnInitDialog()
{
    Base::OnInitDialog();
    if (CCondicionantesListCtrl* list = List()) {
        InitList(*list);
        // A scroll area gets its mouse events on the viewport, so a filter on the list itself
        // would miss the double clicks.
        list->viewport()->installEventFilter(this);
    }
    if (QWidget* edit = this->GetDlgItem(kSearchEditId); edit != nullptr && m_serveSearch)
        edit->installEventFilter(this);
    this->SetLastFoundRow(-1);
    if (auto* edit = qobject_cast<QLineEdit*>(this->GetDlgItem(kSearchEditId)))
        edit->clear();
    return true;
}

template <class Base> void TValuesListTab<Base>::Load(void* record)
{
    CCondicionantesListCtrl* list = List();
    if (list != nullptr && record != nullptr)
        Show(*list, record);
    const int rows = list != nullptr ? list->GetItemCount() : 0;
    // Sized after Show, because the row count comes from the filled list. One word holds 32 rows:
    // 33 rows give (33 + 31) / 32 = 2 words, no rows give none.
    m_changedRows.assign(static_cast<size_t>((rows + 31) / 32), 0);
    this->ClearFlags();
}

template <class Base> bool TValuesListTab<Base>::Save(void* record)
{
    // A refused exchange returns before the flags and the record are touched, so the page stays
    // modified. The changed rows are not reset by a save; they last until the next Load.
    if (record == nullptr || !this->UpdateData(true))
        return false;
    this->ClearFlags();
    if (const CCondicionantesListCtrl* list = List())
        Store(*list, record);
    return true;
}

template <class Base> void TValuesListTab<Base>::MarkRow(int row)
{
    // Row 37 sets bit 37 % 32 = 5 of word 37 / 32 = 1. A negative row marks nothing, and a row
    // past the loaded count makes the bitmap grow.
    if (row < 0)
        return;
    const auto word = static_cast<size_t>(row / 32);
    if (word >= m_changedRows.size())
        m_changedRows.resize(word + 1, 0);
    m_changedRows[word] |= 1U << (row % 32);
}

template <class Base> bool TValuesListTab<Base>::eventFilter(QObject* watched, QEvent* event)
{
    CCondicionantesListCtrl* list = List();
    if (list != nullptr && watched == list->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        // The value's editor opens: the page and the row count as changed, even when the
        // value is then left as it was.
        this->SetModified(true);
        MarkRow(list->HitTestRow(static_cast<QMouseEvent*>(event)->position().toPoint()));
    } else if (m_serveSearch && watched == this->GetDlgItem(kSearchEditId)) {
        // Enter in the search edit starts from the top; once the focus leaves, neither search
        // button is the default.
        if (event->type() == QEvent::FocusIn)
            SetDefaultButton(kFindFirstId);
        else if (event->type() == QEvent::FocusOut)
            SetDefaultButton(0);
    }
    return Base::eventFilter(watched, event);
}

template <class Base> bool TValuesListTab<Base>::OnCommand(int id)
{
    if (!m_serveSearch || (id != kFindFirstId && id != kFindNextId))
        return Base::OnCommand(id);
    // Forgetting the last hit makes the search start over; the other button keeps it and continues
    // from there.
    if (id == kFindFirstId)
        this->SetLastFoundRow(-1);
    FindNext();
    return true;
}

template <class Base> void TValuesListTab<Base>::FindNext()
{
    CCondicionantesListCtrl* list = List();
    auto* edit = qobject_cast<QLineEdit*>(this->GetDlgItem(kSearchEditId));
    if (list == nullptr || edit == nullptr || !this->UpdateData(true))
        return;
    this->FindNextInList(*list, edit->text().toStdString(), 0);
    // Enter now continues from the hit.
    SetDefaultButton(kFindNextId);
}

template <class Base> void TValuesListTab<Base>::SetDefaultButton(int id)
{
    for (int button : {kFindFirstId, kFindNextId})
        if (auto* push = qobject_cast<QPushButton*>(this->GetDlgItem(button))) {
            // In a QDialog an auto-default button becomes the default when it gets the focus,
            // which would override the choice made here. Id 0 matches neither button and so clears
            // both.
            push->setAutoDefault(false);
            push->setDefault(button == id);
        }
}

// The members are defined in this source file, so each base needs its instantiation here; a page
// on another base would not link without one.
template class TValuesListTab<COrdersTab>;
template class TValuesListTab<CTrucksTab>;

// ---- The forms -----------------------------------------------------------------------------

void BuildValuesListForm(QDialog& dialog, const TValuesListForm& form)
{
    using Ids = TValuesListIds;
    dialog.resize(576, 400);
    Placed(dialog, Ids::kGroupId, QRect(4, 2, 568, 390), new QGroupBox(form.heading));
    // The list ends at 382 in both layouts: 22 + 360 without the search row, 52 + 330 with it.
    const int listTop = form.search ? 52 : 22;
    Placed(dialog, form.listId, QRect(12, listTop, 552, 382 - listTop),
           new CCondicionantesListCtrl);
    if (!form.search)
        return;
    Placed(dialog, Ids::kSearchEditId, QRect(12, 22, 200, 24), new QLineEdit);
    const std::pair<int, int> buttons[] = {{Ids::kFindFirstId, 218}, {Ids::kFindNextId, 246}};
    for (const auto& [id, left] : buttons) {
        auto* button = new QPushButton;
        button->setAutoDefault(false);
        button->setIcon(dialog.style()->standardIcon(
            id == Ids::kFindFirstId ? QStyle::SP_MediaSkipBackward : QStyle::SP_ArrowForward));
        Placed(dialog, id, QRect(left, 22, 24, 24), button);
    }
}

void RegisterValuesListForms()
{
    // The requirements pages of both editors, the additional-information and the all-variables
    // pages: the resource editor's share the order editor's forms.
    static_assert(CTrucksTabAditionalInfo::kListId == COrdersTabAditionalInfo::kListId &&
                  CTrucksTabAllVariables::kListId == COrdersTabAllVariables::kListId);
    using AllVariables = COrdersTabAllVariables;
    const std::pair<unsigned, TValuesListForm> forms[] = {
        {COrdersTabRequirements::kTemplateId,
         {COrdersTabRequirements::kListId, "Requirements", false}},
        {CTrucksTabRequirements::kTemplateId,
         {CTrucksTabRequirements::kListId, "Requirements", false}},
        {COrdersTabAditionalInfo::kTemplateId,
         {COrdersTabAditionalInfo::kListId, "AdditionalInformation", true}},
        {AllVariables::kTemplateId, {AllVariables::kListId, "AdditionalSchedulingInfo", true}},
    };
    // The builder keeps its own copy of the form, because the array is gone once this function
    // returns. The headings are string literals, so copying the pointer is enough.
    for (const auto& [templateId, form] : forms)
        RegisterDialogForm(templateId,
                           [form = form](QDialog& dialog) { BuildValuesListForm(dialog, form); });
}
