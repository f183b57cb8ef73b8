/*
 * Lets the user pick one of several locations from a list. CQtLocationChooser copies the caller's
 * rows into the dialog, runs it modally and hands back the selected row's position. Candidates
 * must be added before the dialog is shown, because the list is filled once, at initialisation.
 */
#include "dialogs/DlgChooseLocation.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "model/LocationLookup.h"
#include "platform/UserPrompt.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

void BuildChooseLocationForm(QDialog& dialog)
{
    using W = CDlgChooseLocation;
    dialog.setWindowTitle("ChooseLocation");
    dialog.resize(460, 260);
    Placed(dialog, W::kTextId, QRect(12, 8, 436, 20), new QLabel);
    Placed(dialog, W::kListId, QRect(12, 32, 436, 180), new CGeneralListCtrl);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(274, 222, 82, 26), ok);
    Placed(dialog, IDCANCEL, QRect(366, 222, 82, 26), new QPushButton("ButtonCancel"));
}

CDlgChooseLocation::CDlgChooseLocation(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CDlgChooseLocation::AddCandidate(const std::string& code, const std::string& name, int kind)
{
    m_candidates.push_back(TLocInfo{code, name, kind});
}

CGeneralListCtrl* CDlgChooseLocation::List() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

bool CDlgChooseLocation::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    setWindowTitle(QString::fromStdString(Translate("ChooseLocation")));
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return true;
    list->SetColumns(
        {{1, 0, 0, "LocationType"}, {1, 0, 0, "LocationCode"}, {2, 0, 0, "LocationName"}});
    // Rows go in in the order of the candidates, as OnOK reports a row number and not a code.
    for (const TLocInfo& candidate : m_candidates)
        list->AddRow({Translate(LocationKindKey(candidate.type)), candidate.code, candidate.name});
    list->FitColumnsToWidth();
    // The first row is preselected, so OK, the default button, works at once.
    if (!m_candidates.empty())
        list->SelectRow(0);
    // A double click on a column's caption takes the selected row too.
    connect(list->header(), &QHeaderView::sectionDoubleClicked, this, [this] { OnOK(); });
    return true;
}

void CDlgChooseLocation::OnOK()
{
    CGeneralListCtrl* list = List();
    const int row = list != nullptr ? list->GetFirstSelectedRow() : -1;
    // Without a selection the dialog stays open and m_chosen keeps its value, so a successful OK
    // always leaves a row of 0 or more.
    if (row < 0) {
        trv::GetUserPrompt().ShowMessage(
            "ErrorSelectOneLocation", Translate("ErrorSelectOneLocation"), trv::MessageKind::Plain);
        return;
    }
    m_chosen = row;
    CGeneralDlg::OnOK();
}

bool CQtLocationChooser::Choose(const std::vector<TLocInfo>& rows, int& chosen)
{
    // The active window becomes the parent, as the caller passes none.
    CDlgChooseLocation dialog(QApplication::activeWindow());
    for (const TLocInfo& row : rows)
        dialog.AddCandidate(row.code, row.name, row.type);
    // On cancel `chosen` is left untouched, so the caller must look at the return value before
    // using it.
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetChosen();
    return true;
}
