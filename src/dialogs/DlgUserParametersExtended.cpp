/*
 * Shows parameter keys with editable values in a table, explains the current key and searches the
 * captions. Each showing collects the rows afresh into m_rows and rebuilds m_model from them in
 * the same order, so a table row number is also an index into m_rows. Edits live only in the model
 * until Rows() joins them with the keys. The default button doubles as the search state: it
 * decides whether Enter in the search box starts again or goes on to the next hit.
 */
#include "dialogs/DlgUserParametersExtended.h"

#include "KLV/Translate.h"
#include "KLV/Utils.h"
#include "controls/ControlView.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralPageContainerDlg.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

namespace {

using ExtendedPage = CDlgUserParametersExtended;

// The column numbers must match the order of the header labels and of the items appended in
// FillParameterList.
constexpr int kKeyColumn = 0;
constexpr int kValueColumn = 1;

void BuildUserParametersExtendedForm(QDialog& dialog)
{
    dialog.setWindowTitle("ParametersExtended");
    auto* list = Placed(dialog, ExtendedPage::kListId, QRect(10, 10, 520, 250), new QTableView);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    // The last column is the value, so it takes the width that the key column leaves.
    list->horizontalHeader()->setStretchLastSection(true);
    Placed(dialog, ExtendedPage::kSearchId, QRect(10, 270, 300, 22), new QLineEdit);
    // Pictures only: the first and the next hit.
    const QStyle* style = dialog.style();
    Placed(dialog, ExtendedPage::kFindFirstId, QRect(316, 268, 28, 26),
           new QPushButton(style->standardIcon(QStyle::SP_MediaSkipBackward), QString()));
    Placed(dialog, ExtendedPage::kFindNextId, QRect(348, 268, 28, 26),
           new QPushButton(style->standardIcon(QStyle::SP_MediaSeekForward), QString()));
    Placed(dialog, 0, QRect(10, 300, 200, 18), new QLabel("Description:"));
    Placed(dialog, ExtendedPage::kDescriptionId, QRect(10, 320, 520, 60), new CControlView);
    dialog.resize(540, 390);
}

// The table's rows as the dialogs' search sees them.
class ParameterTableRows : public IListControl
{
  public:
    // Keeps only a reference, so it must not outlive the table; OnFindNext makes one on the stack
    // for a single search. The table must already have its model.
    explicit ParameterTableRows(QTableView& table) : m_table(table) {}

    int GetItemCount() const override { return m_table.model()->rowCount(); }
    std::string GetItemText(int row, int column) const override
    {
        return m_table.model()->index(row, column).data().toString().toStdString();
    }
    // Clears the whole selection, which is at most one row in this single-selection table.
    void DeselectFirstSelectedRow() override { m_table.clearSelection(); }
    void SelectAndShowRow(int row) override
    {
        const QModelIndex index = m_table.model()->index(row, kKeyColumn);
        m_table.selectRow(row);
        // A change of the current row fires currentRowChanged, so a hit found by the search brings
        // up its explanation as a click would.
        m_table.setCurrentIndex(index);
        m_table.scrollTo(index);
    }

  private:
    QTableView& m_table;
};

QStandardItem* FixedItem(const std::string& text)
{
    auto* item = new QStandardItem(QString::fromStdString(text));
    // Locks the key column against editing in place; items are editable by default, which the
    // value column relies on.
    item->setEditable(false);
    return item;
}

} // namespace

void RegisterUserParametersExtendedForm()
{
    RegisterDialogForm(CDlgUserParametersExtended::kTemplateId, BuildUserParametersExtendedForm);
}

CDlgUserParametersExtended::CDlgUserParametersExtended(std::string planCopy)
    : CTab(kTemplateId), m_planCopy(std::move(planCopy))
{
}

QTableView* CDlgUserParametersExtended::List() const
{
    return qobject_cast<QTableView*>(GetDlgItem(kListId));
}

bool CDlgUserParametersExtended::OnInitDialog()
{
    CTab::OnInitDialog();
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QString::fromStdString(Translate("Parameter")),
                                        QString::fromStdString(Translate("Value"))});
    QTableView* list = List();
    // setModel gives the view a new selection model, so the connection below has to come after it.
    list->setModel(m_model);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { OnParameterSelected(); });
    if (auto* description = qobject_cast<CControlView*>(GetDlgItem(kDescriptionId))) {
        const QColor window = palette().color(QPalette::Window);
        description->SetLabelStyle(MakeRgb(0, 0, 0),
                                   MakeRgb(window.red(), window.green(), window.blue()),
                                   "MS Sans Serif", 12, 0, 400);
        description->setText(QString());
    }
    auto* search = qobject_cast<QLineEdit*>(GetDlgItem(kSearchId));
    search->clear();
    // The filter sees the box gain and lose the focus, which moves the default button.
    search->installEventFilter(this);
    connect(search, &QLineEdit::returnPressed, this, [this] { OnSearchReturn(); });
    for (const auto& [id, find] :
         {std::pair{kFindFirstId, &CDlgUserParametersExtended::OnFindFirst},
          std::pair{kFindNextId, &CDlgUserParametersExtended::OnFindNext}}) {
        // The init-capture copies the member pointer into an ordinary variable, because C++17
        // lambdas cannot capture a structured binding directly.
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
            connect(button, &QPushButton::clicked, this, [this, find = find] { (this->*find)(); });
    }
    SetLastFoundRow(-1);
    return true;
}

void CDlgUserParametersExtended::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they do not refill the table, so edits survive them. Before OnInitDialog has run
    // there is no model to fill.
    CTab::showEvent(event);
    // Every showing starts from the files: edits not stored by OK are dropped.
    if (!event->spontaneous() && m_model != nullptr)
        FillParameterList();
}

void CDlgUserParametersExtended::FillParameterList()
{
    // Only the exact text YES turns this on; a missing entry counts as NO.
    const bool everyKey = trv::GetProfileString("Enviroment options", "ParametersExtended", "NO",
                                                ConfigurationFile()) == "YES";
    std::optional<std::vector<TParameterRow>> rows =
        CollectParameterRows(UserParameters(), m_planCopy, everyKey);
    // Without a result the table and m_rows both stay as they were, still matching each other.
    if (!rows)
        return;
    m_rows = std::move(*rows);
    m_model->removeRows(0, m_model->rowCount());
    for (const TParameterRow& row : m_rows) {
        // The caption is translated for display while the raw key stays in m_rows, where the
        // explanation lookup and Rows() take it from.
        auto* value = new QStandardItem(QString::fromStdString(row.value));
        m_model->appendRow({FixedItem(Translate(row.key)), value});
    }
    // The remembered hit was a row number of the old table.
    SetLastFoundRow(-1);
    List()->resizeColumnToContents(kKeyColumn);
}

void CDlgUserParametersExtended::OnParameterSelected()
{
    // The row is -1 when the table has no current row, and the text then stays unchanged. For a
    // key "Late" the dictionary entry asked for is "LateExplanation".
    const int row = List()->currentIndex().row();
    auto* description = qobject_cast<CControlView*>(GetDlgItem(kDescriptionId));
    if (description == nullptr || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // Looked up by the key itself: a translated caption would name no dictionary entry.
    description->setText(QString::fromStdString(Translate(m_rows[row].key + "Explanation")));
}

void CDlgUserParametersExtended::OnFindFirst()
{
    // Forgetting the last hit is all that sets this apart from OnFindNext, which does the
    // searching for both.
    SetLastFoundRow(-1);
    OnFindNext();
    // Enter in the search box now goes on to the next hit.
    SetDefaultButton(kFindNextId);
}

void CDlgUserParametersExtended::OnFindNext()
{
    const auto* search = qobject_cast<QLineEdit*>(GetDlgItem(kSearchId));
    ParameterTableRows rows(*List());
    // Only the key column is searched, so the text is compared with the translated captions and
    // not with the values.
    FindNextInList(rows, search->text().toStdString(), kKeyColumn);
}

void CDlgUserParametersExtended::OnSearchReturn()
{
    // On entering the box the first-hit button is the default, so the first Enter runs
    // OnFindFirst, which makes the other button the default; the second Enter then runs
    // OnFindNext. Leaving the box and coming back starts over.
    const auto* next = qobject_cast<QPushButton*>(GetDlgItem(kFindNextId));
    if (next != nullptr && next->isDefault())
        OnFindNext();
    else
        OnFindFirst();
}

bool CDlgUserParametersExtended::eventFilter(QObject* watched, QEvent* event)
{
    // While the search box has the focus Enter searches; after it OK is the default again.
    if (watched == GetDlgItem(kSearchId) && event->type() == QEvent::FocusIn)
        SetDefaultButton(kFindFirstId);
    else if (watched == GetDlgItem(kSearchId) && event->type() == QEvent::FocusOut)
        SetDefaultButton(IDOK);
    // The focus events are only observed here; the base class decides whether they go on to the
    // box.
    return CTab::eventFilter(watched, event);
}

void CDlgUserParametersExtended::SetDefaultButton(int id)
{
    // At most one of the two buttons matches the id, and with IDOK both lose the default.
    for (int buttonId : {kFindFirstId, kFindNextId}) {
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(buttonId)))
            button->setDefault(buttonId == id);
    }
    // The OK button belongs to the container around the page, not to the page, and there may be no
    // container.
    CGeneralPageContainerDlg* container = GetContainer();
    if (auto* ok = container ? qobject_cast<QPushButton*>(container->GetDlgItem(IDOK)) : nullptr)
        ok->setDefault(id == IDOK);
}

std::vector<TParameterRow> CDlgUserParametersExtended::Rows() const
{
    // Works on a copy, so m_rows keeps the loaded values for comparison. Before the first fill
    // m_rows is empty and the loop never touches the model, which may still be null.
    std::vector<TParameterRow> rows = m_rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].value = m_model->item(static_cast<int>(i), kValueColumn)->text().toStdString();
    return rows;
}
