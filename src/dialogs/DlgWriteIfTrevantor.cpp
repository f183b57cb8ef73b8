/*
 * Lets the user pick from the values found for a variable and turns the pick into a condition
 * text. m_values holds what can be chosen and m_selected what has been; the two lists only display
 * these vectors, so a change is made in the vector first and then shown through ShowSelected,
 * which also refreshes the buttons. CWriteIfConditionBuilder wraps the window for its callers:
 * inputs first, then DoModal, and the condition is taken over only after OK.
 */
#include "dialogs/DlgWriteIfTrevantor.h"

#include "KLV/Translate.h"
#include "dialogs/TitledListModel.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/WriteIfValues.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStringListModel>
#include <QTreeView>

#include <algorithm>
#include <set>

namespace {

QStringList ToStringList(const std::vector<std::string>& values)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& value : values)
        list.append(QString::fromStdString(value));
    return list;
}

// The selected rows of the view, in row order.
std::vector<int> SelectedRows(const QTreeView* view)
{
    std::vector<int> rows;
    // A missing view, or one without a model yet, counts as having nothing selected.
    if (view == nullptr || view->selectionModel() == nullptr)
        return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise selected rows in row order; after sorting, front() is the topmost one.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

CDlgWriteIfTrevantor::CDlgWriteIfTrevantor(QWidget* parent) : CDlgWriteIf(parent) {}

QTreeView* CDlgWriteIfTrevantor::List(int id) const
{
    return qobject_cast<QTreeView*>(GetDlgItem(id));
}

bool CDlgWriteIfTrevantor::OnInitDialog()
{
    CDlgWriteIf::OnInitDialog();
    // The models go into the views before the selection signals are connected below, because a
    // view gets its selection model together with its model.
    m_possibleModel = new CTitledListModel("PossibleValues", this);
    m_selectedModel = new CTitledListModel("SelectedValues", this);
    if (QTreeView* possible = List(kPossibleId)) {
        possible->setModel(m_possibleModel);
        connect(possible, &QTreeView::doubleClicked, this, [this] { AddSelectedValues(); });
    }
    if (QTreeView* selected = List(kSelectedId)) {
        selected->setModel(m_selectedModel);
        // One row at a time, as RemoveSelectedValue takes out a single value per call.
        selected->setSelectionMode(QAbstractItemView::SingleSelection);
        connect(selected, &QTreeView::doubleClicked, this, [this] { RemoveSelectedValue(); });
    }
    // A selection made by keys or by the program enables the buttons as a click does.
    for (int id : {kPossibleId, kSelectedId})
        if (QTreeView* list = List(id))
            connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this] { UpdateControls(); });
    // Has to come before ShowValues, which fills the lists from m_values.
    FillPossibleValues();
    ShowValues(false);
    return true;
}

void CDlgWriteIfTrevantor::FillPossibleValues()
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kLabelId))) {
        label->setText(QString::fromStdString(
            TranslateFormat("FilterBy", GetVariable().c_str(), GetEntityKind().c_str())));
        label->hide();
    }
    CModelContext& model = ModelContext();
    const TWriteIfValues found =
        CollectWriteIfValues(GetEntityKind(), GetVariable(), model.orders, Resources().pairs,
                             {Translate("YES"), Translate("NO")});
    // The kind is kept along with the values because OnOK needs it to build the condition.
    m_kind = found.kind;
    m_values = found.values;
}

void CDlgWriteIfTrevantor::ShowValues(bool selectAll)
{
    if (m_possibleModel)
        m_possibleModel->setStringList(ToStringList(m_values));
    // Replaces the earlier choice entirely, so this one method serves both "select all" and
    // "remove all".
    m_selected = selectAll ? m_values : std::vector<std::string>{};
    ShowSelected();
}

void CDlgWriteIfTrevantor::ShowSelected()
{
    if (m_selectedModel)
        m_selectedModel->setStringList(ToStringList(m_selected));
    // Called directly because the remove-all button depends on m_selected, which no selection
    // signal reports.
    UpdateControls();
}

void CDlgWriteIfTrevantor::AddSelectedValues()
{
    // The set drops duplicates and sorts the result as text: with "9" chosen, adding "10" and "9"
    // gives "10", "9". After "select all" the values keep the order of m_values until the next
    // add.
    std::set<std::string> chosen(m_selected.begin(), m_selected.end());
    for (int row : SelectedRows(List(kPossibleId)))
        if (row >= 0 && row < static_cast<int>(m_values.size()))
            chosen.insert(m_values[static_cast<std::size_t>(row)]);
    m_selected.assign(chosen.begin(), chosen.end());
    ShowSelected();
}

void CDlgWriteIfTrevantor::RemoveSelectedValue()
{
    const std::vector<int> rows = SelectedRows(List(kSelectedId));
    // The row comes from the view, so it is checked against the vector before erasing.
    if (rows.empty() || rows.front() >= static_cast<int>(m_selected.size()))
        return;
    m_selected.erase(m_selected.begin() + rows.front());
    ShowSelected();
}

bool CDlgWriteIfTrevantor::OnCommand(int id)
{
    switch (id) {
    case kSelectAllId:
        ShowValues(true);
        return true;
    case kRemoveAllId:
        ShowValues(false);
        return true;
    case kAddId:
        AddSelectedValues();
        return true;
    case kRemoveId:
        RemoveSelectedValue();
        return true;
    default:
        return CDlgWriteIf::OnCommand(id);
    }
}

void CDlgWriteIfTrevantor::UpdateControls()
{
    const auto enable = [this](int id, bool on) {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(on);
    };
    // The two "all" buttons depend on the vectors, while add and remove depend on the rows
    // highlighted in the lists.
    enable(kSelectAllId, !m_values.empty());
    enable(kAddId, !SelectedRows(List(kPossibleId)).empty());
    enable(kRemoveId, !SelectedRows(List(kSelectedId)).empty());
    enable(kRemoveAllId, !m_selected.empty());
}

void CDlgWriteIfTrevantor::OnOK()
{
    // The condition is set before the base class closes the window, so it is ready when DoModal
    // returns to the caller.
    SetCondition(BuildWriteIfCondition(GetVariable(), m_kind, m_selected));
    CDlgWriteIf::OnOK();
}

// ---- The engine's builder ---------------------------------------------------------------------

void CWriteIfConditionBuilder::SetInputs(const std::string& name, const std::string& text,
                                         const std::string& qualifier)
{
    m_entityKind = name;
    m_variable = text;
    m_quote = qualifier;
}

bool CWriteIfConditionBuilder::DoModal()
{
    CDlgWriteIfTrevantor window(m_parent);
    // The inputs must be in place before DoModal, since the window collects its possible values
    // from the entity kind and the variable while it initialises.
    window.SetEntityKind(m_entityKind);
    window.SetVariable(m_variable);
    window.SetQuote(m_quote);
    // On cancel m_condition keeps what it held before.
    if (window.DoModal() != IDOK)
        return false;
    m_condition = window.GetCondition();
    return true;
}
