/*
 * Shows a modal two-column list of drivers and returns the employee number picked. The source
 * callback delivers the pairs for a row, BuildDriverRows turns them into list rows, and Choice
 * reads the selected item back. Fill has to run before Choice, because it stores the crane text by
 * which Choice recognises the crane row.
 */
#include "views/DriverChooser.h"

#include "KLV/Translate.h"
#include "model/Resources.h"
#include "model/Trailer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using info_commands::TDriverRow;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Every pair is copied, fictitious ones included, so that an index in input.pairs is still the
// pair's index in the plan; BuildDriverRows relies on that to find the pair being served.
TDriverChoiceInput ReadDriverChoice(const CLorriesDrivers& pairs, int row)
{
    TDriverChoiceInput input;
    for (int i = 0; i < pairs.GetSize(); ++i) {
        const CLorryDriver& pair = *pairs[i];
        input.pairs.push_back(
            info_commands::TChooserPair{pair.fictitious != 0, pair.driver != nullptr,
                                        pair.GetDriverCode(), pair.GetDriverName()});
    }
    // A row outside the list or a pair without trailer leaves the length at 0, which later means
    // no crane row.
    if (row >= 0 && row < pairs.GetSize() && pairs[row]->GetTrailer())
        input.lowerDeckLength = pairs[row]->GetTrailer()->lowerDeckLength;
    return input;
}

CDriverChooserWindow::CDriverChooserWindow(QWidget* parent, TSource source)
    : m_source(std::move(source)), m_dialog(std::make_unique<QDialog>(parent))
{
    m_dialog->setWindowTitle(Q(Translate("Dialogo Elige Conductor")));
    auto* layout = new QVBoxLayout(m_dialog.get());
    layout->addWidget(new QLabel(Q(Translate("Mensaje Asignar Conductor Escoba"))));
    m_list = new QTreeWidget;
    m_list->setObjectName("1932");
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({Q(Translate("EmployeeNumber")), Q(Translate("Driver"))});
    m_list->setSortingEnabled(true);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(Q(Translate("Aceptar")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Q(Translate("Cancelar")));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, m_dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, m_dialog.get(), &QDialog::reject);
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, m_dialog.get(), &QDialog::accept);
}

// Defined here, where QDialog is a complete type, because the header only forward-declares it and
// unique_ptr must be able to delete it.
CDriverChooserWindow::~CDriverChooserWindow() = default;

void CDriverChooserWindow::Fill(int row, const std::string& proposal)
{
    m_crane = Translate("GruaSinEscoba");
    // Without a source the input has no pairs, so the list ends up empty.
    const TDriverChoiceInput input = m_source ? m_source(row) : TDriverChoiceInput{};
    m_rows = info_commands::BuildDriverRows(input.pairs, row, input.lowerDeckLength, m_crane);
    m_list->clear();
    m_list->setSortingEnabled(false);
    for (const TDriverRow& driver : m_rows)
        m_list->addTopLevelItem(new QTreeWidgetItem({Q(driver.employeeNumber), Q(driver.name)}));
    // The crane row leads, as the planner reads it first; sorting starts from a click.
    m_list->setSortingEnabled(true);
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    const int preset = info_commands::FindDriverRow(m_rows, proposal);
    if (preset >= 0) {
        QTreeWidgetItem* item = m_list->topLevelItem(preset);
        m_list->setCurrentItem(item);
        m_list->scrollToItem(item);
    } else {
        m_list->clearSelection();
    }
}

// Reads the texts of the selected item instead of indexing m_rows, since a click on a header can
// reorder the items on screen. The one-row list passed to ChosenDriver only serves to turn the
// crane row into an empty driver.
TDriverRow CDriverChooserWindow::Choice() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return {};
    const TDriverRow shown{selected.front()->text(0).toStdString(),
                           selected.front()->text(1).toStdString()};
    return info_commands::ChosenDriver({shown}, 0, m_crane);
}

// True means the dialog was accepted, not that a driver was picked: the crane row, a row without
// driver and an empty selection all give true with an empty number. On cancel chosen is empty too.
bool CDriverChooserWindow::DoModal(int row, const std::string& proposal, std::string& chosen)
{
    Fill(row, proposal);
    chosen.clear();
    if (m_dialog->exec() != QDialog::Accepted)
        return false;
    chosen = Choice().employeeNumber;
    return true;
}
