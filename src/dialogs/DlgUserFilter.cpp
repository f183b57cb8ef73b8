/*
 * Lets the user build a filter from rows of union, field, condition and value, or pick one saved
 * by name, and hands back the resulting expression. The factory's dialog object loads the field
 * set into a window before running it, because the window's start-up reads the fields. The buttons
 * change m_rows, and ShowRows then refreshes the table, which reads those rows by reference. On OK
 * the rows are kept for next time and turned into the expression that Ask gives to its caller. The
 * simple dialog shares the base but works on saved names instead of rows.
 */
#include "dialogs/DlgUserFilter.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "dialogs/TitledListModel.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTreeView>

#include <optional>
#include <utility>

// The rows of the filter as a table; rows whose field is not in the field set read red.
class CFilterRowsModel : public QAbstractTableModel
{
  public:
    // The model keeps references, not copies: the rows and the field set must stay in place while
    // it is used, and each change to the rows must be followed by Reset.
    CFilterRowsModel(const std::vector<TFilterRow>& rows, const TFilterFieldSet& fields,
                     QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows), m_fields(fields)
    {
    }
    void Reset()
    {
        // The rows have already changed when this runs, so the view is told to forget everything.
        // The reset also drops the view's selection, and does so without a selectionChanged
        // signal.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
            return {};
        const TFilterRow& row = m_rows[static_cast<std::size_t>(index.row())];
        if (role == Qt::ForegroundRole && !m_fields.Has(row.field))
            return QColor(255, 0, 0);
        if (role != Qt::DisplayRole)
            return {};
        // The order of the cells must match the titles in headerData and the four columns of
        // columnCount.
        const std::string* cells[] = {&row.unionText, &row.field, &row.condition, &row.value};
        return QString::fromStdString(*cells[index.column()]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const titles[] = {"Union", "Filter", "Condition", "Value"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
            return {};
        return QString::fromStdString(Translate(titles[section]));
    }

  private:
    const std::vector<TFilterRow>& m_rows;
    const TFilterFieldSet& m_fields;
};

namespace {

using UF = DlgUserFilter;

// The position in this list is shared with kConditionIds and kFilterConditions: the button at
// index 0 stands for kFilterConditions[0]. Reordering one of the three means reordering the
// others.
constexpr const char* kConditionKeys[7] = {"Igual",         "Desigual",      "MayorQue", "MenorQue",
                                           "MayorIgualQue", "MenorIgualQue", "Como"};

QStringList ToFilterStringList(const std::vector<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list.append(QString::fromStdString(value));
    return list;
}

QTreeView* NewFilterList()
{
    auto* view = new QTreeView;
    view->setRootIsDecorated(false);
    // SelectedViewRow reads only the first selected row, so the lists allow no more than one.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

void BuildUserFilterForm(QDialog& dialog)
{
    dialog.setWindowTitle("UserFilters");
    Placed(dialog, UF::kFieldsId, QRect(10, 10, 160, 220), NewFilterList());
    Placed(dialog, UF::kRowsId, QRect(180, 10, 380, 160), NewFilterList());
    Placed(dialog, 0, QRect(180, 180, 60, 22), new QLabel("Value"));
    Placed(dialog, UF::kValueId, QRect(240, 180, 320, 22), new QLineEdit);
    Placed(dialog, 0, QRect(10, 240, 550, 60), new QGroupBox("Condition"));
    // The buttons stand 77 apart and are 75 wide. The last, at index 6, starts at 18 + 77 * 6 =
    // 480 and ends at 555, just inside the group box that ends at 560.
    for (int index = 0; index < 7; ++index)
        Placed(dialog, UF::kConditionIds[index], QRect(18 + 77 * index, 262, 75, 22),
               new QRadioButton(kConditionKeys[index]));
    Placed(dialog, UF::kOrId, QRect(10, 310, 150, 22), new QCheckBox("ORCondition"));
    Placed(dialog, UF::kOpenId, QRect(170, 310, 150, 22), new QCheckBox("AbreParentesis"));
    Placed(dialog, UF::kCloseId, QRect(330, 310, 150, 22), new QCheckBox("CierraParentesis"));
    Placed(dialog, UF::kAddId, QRect(180, 210, 90, 25), new QPushButton("ButtonAdd"));
    auto* edit =
        Placed(dialog, UF::kEditId, QRect(275, 210, 90, 25), new QPushButton("ButtonEdit"));
    // The button stays hidden, and a click on a row runs the same OnEdit.
    edit->hide();
    Placed(dialog, UF::kDeleteId, QRect(370, 210, 90, 25), new QPushButton("ButtonDel"));
    Placed(dialog, UF::kApplyId, QRect(465, 210, 95, 25), new QPushButton("Apply"));
    auto* names = new QComboBox;
    names->setEditable(true);
    Placed(dialog, UF::kSavedNamesId, QRect(10, 345, 200, 24), names);
    auto* load = Placed(dialog, UF::kLoadId, QRect(215, 345, 80, 25), new QPushButton("Load"));
    // Picking a name in the combo already runs OnSavedNameChanged, which is all this hidden button
    // would do.
    load->hide();
    Placed(dialog, UF::kSaveNameId, QRect(300, 345, 160, 24), new QLineEdit);
    Placed(dialog, UF::kSaveId, QRect(465, 345, 95, 25), new QPushButton("Save"));
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(360, 385, 95, 25), ok);
    Placed(dialog, IDCANCEL, QRect(465, 385, 95, 25), new QPushButton("ButtonCancel"));
    dialog.resize(570, 420);
}

void BuildSimpleFilterForm(QDialog& dialog)
{
    dialog.setWindowTitle("UserFilters");
    Placed(dialog, CDlgSimpleFilter::kListId, QRect(10, 10, 260, 200), NewFilterList());
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(70, 220, 95, 25), ok);
    Placed(dialog, IDCANCEL, QRect(175, 220, 95, 25), new QPushButton("ButtonCancel"));
    dialog.resize(280, 255);
}

// The name as the combo's text, its item selected when it lists it.
void ShowSavedName(QComboBox& combo, const QString& name)
{
    // A name that is not listed gives index -1, which leaves no item selected. The text is set
    // last because changing the index replaces it. Neither call emits activated, so no filter is
    // loaded from here.
    combo.setCurrentIndex(combo.findText(name));
    combo.setEditText(name);
}

int SelectedViewRow(const QTreeView* view)
{
    if (view == nullptr || view->selectionModel() == nullptr)
        return -1;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// A negative row only clears the selection. Selecting by code does not emit clicked, so OnEdit
// does not run and the controls keep what the user entered.
void SelectViewRow(QTreeView* view, int row)
{
    if (view == nullptr || view->model() == nullptr)
        return;
    view->clearSelection();
    if (row < 0)
        return;
    const QModelIndex index = view->model()->index(row, 0);
    view->selectionModel()->select(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

} // namespace

void RegisterFilterForms()
{
    RegisterDialogForm(DlgUserFilter::kTemplateId, BuildUserFilterForm);
    RegisterDialogForm(CDlgSimpleFilter::kTemplateId, BuildSimpleFilterForm);
}

// ---- The user filter -------------------------------------------------------------------

DlgUserFilter::DlgUserFilter(int filterKind, unsigned templateId, QWidget* parent)
    : CGeneralDlg(templateId, parent), m_kind(filterKind)
{
    // Only the section is known at this point, which is enough for Kept. The fields stay empty
    // until LoadFilterFields replaces the whole set.
    m_fieldSet.section = FilterFieldSetSection(filterKind);
}

DlgUserFilter::~DlgUserFilter() = default;

// Must run before the window opens, since OnInitDialog copies the field names into the list once.
// Returns false when the set has no fields.
bool DlgUserFilter::LoadFilterFields()
{
    m_fieldSet = LoadFilterFieldSet(m_kind);
    return !m_fieldSet.fields.empty();
}

CKeptFilters DlgUserFilter::Kept() const
{
    return CKeptFilters(m_fieldSet.section);
}

QTreeView* DlgUserFilter::View(int id) const
{
    return qobject_cast<QTreeView*>(GetDlgItem(id));
}

bool DlgUserFilter::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    if (QTreeView* rows = View(kRowsId)) {
        m_rowsModel = new CFilterRowsModel(m_rows, m_fieldSet, this);
        rows->setModel(m_rowsModel);
        connect(rows, &QTreeView::clicked, this, [this] { OnEdit(); });
        connect(rows->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateControls(); });
    }
    if (QTreeView* fields = View(kFieldsId)) {
        m_fieldsModel = new CTitledListModel("Field", this);
        std::vector<std::string> names;
        // The names go in the order of the field set, because SelectedField uses the view row as
        // an index into it.
        for (const TFilterFieldSet::Field& field : m_fieldSet.fields)
            names.push_back(field.name);
        m_fieldsModel->setStringList(ToFilterStringList(names));
        fields->setModel(m_fieldsModel);
        connect(fields->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateControls(); });
    }
    if (auto* value = qobject_cast<QLineEdit*>(GetDlgItem(kValueId)))
        connect(value, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    if (auto* names = qobject_cast<QComboBox*>(GetDlgItem(kSavedNamesId)))
        connect(names, &QComboBox::activated, this, [this] { OnSavedNameChanged(); });
    // Without fields no kept rows are loaded. The rows start empty here, so nothing has to be
    // cleared first.
    if (!m_fieldSet.fields.empty())
        LoadKeptFilter("", false);
    // The order matters: LoadKeptFilter has put the last chosen name into a combo that is still
    // empty, so it is only text. FillSavedNames keeps that text, adds the list and then selects
    // the matching item.
    FillSavedNames();
    UpdateControls();
    return true;
}

bool DlgUserFilter::FillSavedNames()
{
    const CKeptFilters kept = Kept();
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSavedNamesId));
    if (combo == nullptr)
        return kept.HasSavedFilters();
    // Clearing the combo also empties its text, so the text is taken first and put back after the
    // list is filled.
    const QString current = combo->currentText();
    combo->clear();
    combo->addItems(ToFilterStringList(kept.SavedNames()));
    ShowSavedName(*combo, current);
    return kept.HasSavedFilters();
}

// With clear off, the stored rows are added after those already present.
void DlgUserFilter::LoadKeptFilter(const std::string& name, bool clear)
{
    if (clear)
        m_rows.clear();
    const CKeptFilters kept = Kept();
    for (TFilterRow& row : ReadKeptForm(kept.Stored(name)))
        m_rows.push_back(std::move(row));
    ShowRows();
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSavedNamesId))) {
        // The combo shows the last chosen name, not the name just loaded, so a caller that wants
        // another name must set it afterwards.
        ShowSavedName(*combo, QString::fromStdString(kept.LastChosenName()));
    }
}

void DlgUserFilter::ShowRows()
{
    if (m_rowsModel)
        m_rowsModel->Reset();
    // Needed because the model reset drops the selection without a signal, and the Edit and Delete
    // buttons depend on it. Callers that want a row selected must select it after this call.
    UpdateControls();
}

// Gives -1 when nothing is selected or the view's row is beyond the rows held, so a result of 0 or
// more can index m_rows.
int DlgUserFilter::SelectedRow() const
{
    const int row = SelectedViewRow(View(kRowsId));
    return row < static_cast<int>(m_rows.size()) ? row : -1;
}

std::string DlgUserFilter::SelectedField() const
{
    const int row = SelectedViewRow(View(kFieldsId));
    if (row < 0 || row >= static_cast<int>(m_fieldSet.fields.size()))
        return {};
    return m_fieldSet.fields[static_cast<std::size_t>(row)].name;
}

int DlgUserFilter::ChosenCondition() const
{
    for (int index = 0; index < 7; ++index)
        if (Ticked(kConditionIds[index]))
            return index;
    return -1;
}

bool DlgUserFilter::Ticked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return button != nullptr && button->isChecked();
}

void DlgUserFilter::Tick(int id, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        button->setChecked(on);
}

// Takes apart what OnApply puts together. A field "(Weight" with the value "100)" shows as Weight
// and 100 with both parenthesis boxes ticked. Only one parenthesis is taken from each end, so a
// typed value "a)" comes back as "a" with the closing box ticked, and applying it gives the same
// text again.
void DlgUserFilter::ShowRowInControls(const TFilterRow& row)
{
    std::string field = row.field;
    const bool opens = !field.empty() && field.front() == '(';
    if (opens)
        field.erase(0, 1);
    Tick(kOpenId, opens);
    int fieldRow = -1;
    // The names are compared without regard to case, and the last match wins. If none matches, the
    // row stays -1, the field list loses its selection and Apply is disabled.
    for (std::size_t index = 0; index < m_fieldSet.fields.size(); ++index)
        if (trv::EqualsNoCase(m_fieldSet.fields[index].name, field))
            fieldRow = static_cast<int>(index);
    SelectViewRow(View(kFieldsId), fieldRow);
    // A condition that matches no entry ticks nothing and leaves the radio buttons as they were.
    for (int index = 0; index < 7; ++index)
        if (row.condition == kFilterConditions[index])
            Tick(kConditionIds[index], true);
    std::string value = row.value;
    const bool closes = !value.empty() && value.back() == ')';
    if (closes)
        value.pop_back();
    Tick(kCloseId, closes);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kValueId)))
        edit->setText(QString::fromStdString(value));
    Tick(kOrId, row.unionText == "OR");
}

// Adds the blank row at once and leaves it selected, so the next Apply fills it instead of
// appending another. With two rows present the new one gets index 2. It is selected last because
// ShowRows drops the selection.
void DlgUserFilter::OnAdd()
{
    SelectViewRow(View(kRowsId), -1);
    ShowRowInControls({});
    m_rows.push_back({});
    ShowRows();
    SelectViewRow(View(kRowsId), static_cast<int>(m_rows.size()) - 1);
}

void DlgUserFilter::OnEdit()
{
    const int row = SelectedRow();
    // With no row selected the controls are emptied as for a new row.
    ShowRowInControls(row < 0 ? TFilterRow{} : m_rows[static_cast<std::size_t>(row)]);
}

void DlgUserFilter::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_rows.erase(m_rows.begin() + row);
    ShowRows();
}

void DlgUserFilter::OnApply()
{
    const int condition = ChosenCondition();
    const std::string field = SelectedField();
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kValueId));
    const std::string typed = edit ? edit->text().toStdString() : std::string();
    // A row needs a condition, a field and a value. UpdateControls enables the button by the same
    // three tests, so a change here belongs there too.
    if (condition < 0 || field.empty() || typed.empty())
        return;
    // "FILTER_" separates kept rows: such a row could not be read back as typed.
    if (!IsKeepableFilterText(field) || !IsKeepableFilterText(typed)) {
        trv::GetUserPrompt().ShowMessage(
            "FilterValueNotAllowed", Translate("FilterValueNotAllowed"), trv::MessageKind::Warning);
        return;
    }
    // The parentheses become part of the field and value texts. Weight and 100 with both boxes
    // ticked give "(Weight" and "100)".
    TFilterRow applied{Ticked(kOrId) ? "OR" : "AND", (Ticked(kOpenId) ? "(" : "") + field,
                       std::string(kFilterConditions[condition]),
                       typed + (Ticked(kCloseId) ? ")" : "")};
    const int row = SelectedRow();
    if (row < 0) {
        // The first row has nothing before it to be joined to, so it gets no union.
        if (m_rows.empty())
            applied.unionText.clear();
        m_rows.push_back(std::move(applied));
    } else {
        TFilterRow& target = m_rows[static_cast<std::size_t>(row)];
        // Row 0 keeps the union text it has, whatever the OR box says.
        if (row > 0)
            target.unionText = applied.unionText;
        target.field = applied.field;
        target.condition = applied.condition;
        target.value = applied.value;
    }
    ShowRows();
    // This is the row selected before the change. After an append it is -1, so the selection is
    // cleared and the next Apply appends again; after a change the same row is selected once more.
    SelectViewRow(View(kRowsId), row);
}

void DlgUserFilter::OnSave()
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kSaveNameId));
    const std::string name = edit ? edit->text().trimmed().toStdString() : std::string();
    if (name.empty()) {
        trv::GetUserPrompt().ShowMessage("FillSaveNameBeforeSave",
                                         Translate("FillSaveNameBeforeSave"),
                                         trv::MessageKind::Warning);
        return;
    }
    // The result holds the kept form only for this save. OnOK replaces it with the expression, and
    // the result of a cancelled window is not read.
    m_result = BuildKeptForm(m_rows);
    const CKeptFilters kept = Kept();
    // A name the filters file cannot hold as a key ("=" in it) must not pass for saved.
    if (!kept.Save(name, m_result))
        trv::GetUserPrompt().ShowMessage(
            "FileCannotWrite", TranslateFormat("FileCannotWrite", kept.FiltersFile(), name),
            trv::MessageKind::Error);
}

void DlgUserFilter::OnSavedNameChanged()
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSavedNamesId));
    // An index below 0 means that no listed name is chosen, so the rows are left alone.
    if (combo == nullptr || combo->currentIndex() < 0)
        return;
    const std::string name = combo->currentText().toStdString();
    LoadKeptFilter(name, true);
    // LoadKeptFilter has put the last chosen name back into the combo, so the picked one is
    // selected again. This is why the name was copied before the call.
    combo->setCurrentIndex(combo->findText(QString::fromStdString(name)));
}

void DlgUserFilter::OnOK()
{
    const CKeptFilters kept = Kept();
    // The rows are kept under the same key that OnInitDialog loads, so the next window starts from
    // the rows accepted here.
    kept.Save("", BuildKeptForm(m_rows));
    // Only a name in the list is remembered. Text typed into the combo that matches no item is
    // passed over, and the earlier choice stays.
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSavedNamesId));
        combo != nullptr && combo->findText(combo->currentText()) >= 0)
        kept.RememberChosenName(combo->currentText().toStdString());
    // The expression must be in place before the base closes the window, as the caller reads it
    // once DoModal returns.
    m_result = BuildFilterExpression(m_rows, m_fieldSet);
    CGeneralDlg::OnOK();
}

bool DlgUserFilter::OnCommand(int id)
{
    switch (id) {
    case kAddId:
        OnAdd();
        return true;
    case kEditId:
        OnEdit();
        return true;
    case kDeleteId:
        OnDelete();
        return true;
    case kApplyId:
        OnApply();
        return true;
    case kSaveId:
        OnSave();
        return true;
    case kLoadId:
        OnSavedNameChanged();
        return true;
    default:
        break;
    }
    // A click on a condition changes no row. It only decides whether Apply can be used.
    for (int conditionId : kConditionIds)
        if (id == conditionId) {
            UpdateControls();
            return true;
        }
    return CGeneralDlg::OnCommand(id);
}

// Runs after each change of the selection, the value text, the condition or the rows, as the
// buttons keep no state of their own.
void DlgUserFilter::UpdateControls()
{
    const auto enable = [this](int id, bool on) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    };
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kValueId));
    enable(kApplyId, !SelectedField().empty() && edit != nullptr && !edit->text().isEmpty() &&
                         ChosenCondition() >= 0);
    enable(kEditId, SelectedRow() >= 0);
    enable(kDeleteId, SelectedRow() >= 0);
}

// ---- The simple filter -----------------------------------------------------------------

CDlgSimpleFilter::CDlgSimpleFilter(int filterKind, QWidget* parent)
    : DlgUserFilter(filterKind, kTemplateId, parent)
{
}

bool CDlgSimpleFilter::OnInitDialog()
{
    // Calls CGeneralDlg directly and passes over the user filter's start-up, since this form has
    // no row, field or value controls.
    CGeneralDlg::OnInitDialog();
    QTreeView* list = View(kListId);
    m_namesModel = new CTitledListModel("Filter", this);
    if (list != nullptr) {
        list->setModel(m_namesModel);
        connect(list, &QTreeView::doubleClicked, this, [this, list](const QModelIndex& index) {
            // OnOK reads the name from the selection, so the double-clicked row is selected first.
            SelectViewRow(list, index.row());
            OnOK();
        });
    }
    // The names must be in the list before the last choice can be looked up and selected.
    FillSavedNames();
    // The last choice shows selected; accepting it unseen is decided before the window shows.
    SelectViewRow(list, FindSavedName(m_names, Kept().LastChosenName()));
    return true;
}

bool CDlgSimpleFilter::FillSavedNames()
{
    const CKeptFilters kept = Kept();
    // m_names and the list have the same order, so OnOK can use the view row as an index into
    // m_names.
    m_names = kept.SavedNames();
    if (m_namesModel)
        m_namesModel->setStringList(ToFilterStringList(m_names));
    return kept.HasSavedFilters();
}

// Does not go through DlgUserFilter::OnOK, which would store this window's rows, never loaded
// here, over the kept ones. With nothing selected the name passed on is empty.
void CDlgSimpleFilter::OnOK()
{
    const int row = SelectedViewRow(View(kListId));
    const std::string name = row >= 0 && row < static_cast<int>(m_names.size())
                                 ? m_names[static_cast<std::size_t>(row)]
                                 : std::string();
    SetResult(AcceptSimpleFilter(Kept(), name, FieldSet()));
    CGeneralDlg::OnOK();
}

// ---- The factory -----------------------------------------------------------------------

namespace {

// Stands between the caller and the windows: each Ask makes its own window, so only the kind, the
// parent and the field set last from one call to the next.
class CQtFilterDialog : public CFilterDialog
{
  public:
    CQtFilterDialog(int filterKind, bool simple, QWidget* parent)
        : m_kind(filterKind), m_simple(simple), m_parent(parent)
    {
        m_fieldSet.section = FilterFieldSetSection(filterKind);
    }
    bool HasFilterableFields() override
    {
        // Also fills the fields that Ask hands to AcceptSimpleFilter when it answers without a
        // window, so this should be called before Ask.
        m_fieldSet = LoadFilterFieldSet(m_kind);
        return !m_fieldSet.fields.empty();
    }
    bool Ask(std::string& condition) override
    {
        if (m_simple) {
            const CKeptFilters kept(m_fieldSet.section);
            // When the choice can be made automatically, the condition is set and no window opens.
            if (const std::optional<std::string> choice = AutomaticSimpleFilterChoice(kept)) {
                condition = AcceptSimpleFilter(kept, *choice, m_fieldSet);
                return true;
            }
            CDlgSimpleFilter window(m_kind, m_parent);
            return Run(window, condition);
        }
        DlgUserFilter window(m_kind, DlgUserFilter::kTemplateId, m_parent);
        return Run(window, condition);
    }

  private:
    static bool Run(DlgUserFilter& window, std::string& condition)
    {
        window.LoadFilterFields();
        // A window closed in another way than OK leaves the caller's condition untouched.
        if (window.DoModal() != IDOK)
            return false;
        condition = window.GetResult();
        return true;
    }

    int m_kind;
    bool m_simple;
    QWidget* m_parent;
    TFilterFieldSet m_fieldSet;
};

} // namespace

std::unique_ptr<CFilterDialog> CQtFilterDialogFactory::Create(int filterKind, bool simple)
{
    // The test is made at each Create, so the answer may change between calls; an unset function
    // counts as attended. When unattended, the headless factory takes over and gets no parent.
    if (m_unattended && m_unattended())
        return CHeadlessFilterDialogFactory().Create(filterKind, simple);
    return std::make_unique<CQtFilterDialog>(filterKind, simple, m_parent);
}
