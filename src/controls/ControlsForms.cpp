/*
 * Builds the contents of the controls library's dialogs and ties each form to the template id its
 * dialog class declares. A builder receives a bare QDialog, sets its title and fills it with
 * controls that carry numeric ids. Two builders are written here; the others registered come from
 * elsewhere in the library.
 */
#include "controls/ControlsForms.h"

#include "controls/ColorBtn.h"
#include "controls/DlgEditTabSingle.h"
#include "controls/DlgFetchAsk.h"
#include "controls/DlgList.h"
#include "controls/DlgTresProgresos.h"
#include "controls/DlgWait.h"
#include "controls/DlgWriteIf.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralDlg.h"
#include "controls/GeneralListCtrl.h"
#include "controls/GeneralPageContainerDlg.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

namespace {

// Laid out with box layouts, so the controls follow the dialog's size and the length of the
// question; BuildWriteIfForm uses fixed rectangles instead.
void BuildFetchAskForm(QDialog& dialog)
{
    dialog.setWindowTitle("FetchAskValue");
    auto* layout = new QVBoxLayout(&dialog);
    auto* question = Named(new QLabel("FETCH_ASK:"), CDlgFetchAsk::kQuestionId);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto* answer = Named(new QLineEdit, CDlgFetchAsk::kAnswerId);
    answer->setMinimumWidth(280);
    layout->addWidget(answer);
    auto* buttons = new QHBoxLayout;
    // The stretch takes the spare width, which pushes both buttons to the right.
    buttons->addStretch();
    auto* ok = Named(new QPushButton("ButtonOK"), IDOK);
    // As the default button it answers the Enter key while the line edit has the focus.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(Named(new QPushButton("ButtonCancel"), IDCANCEL));
    layout->addLayout(buttons);
}

// A list of values; the dialog built on the form gives it its model.
QTreeView* ValueList()
{
    // Created without a parent, so the caller has to place it in a dialog that will own it.
    auto* list = new QTreeView;
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

void BuildWriteIfForm(QDialog& dialog)
{
    dialog.setWindowTitle("DlgWriteIfFilter");
    // Fixed geometry: the lists cover x 10 to 200 and 270 to 460, and the 50-wide arrow buttons
    // stand in the gap from 210 to 260. Changing one width means moving the others and the
    // dialog's 470.
    dialog.resize(470, 320);
    Placed(dialog, 2124, QRect(10, 8, 450, 18), new QLabel("SelectedVariable:"));
    Placed(dialog, 2122, QRect(10, 30, 190, 240), ValueList());
    Placed(dialog, 2123, QRect(270, 30, 190, 240), ValueList());
    Placed(dialog, 1040, QRect(210, 60, 50, 25), new QPushButton(">>"));
    Placed(dialog, 2125, QRect(210, 100, 50, 25), new QPushButton(">"));
    Placed(dialog, 2126, QRect(210, 140, 50, 25), new QPushButton("<"));
    Placed(dialog, 1045, QRect(210, 180, 50, 25), new QPushButton("<<"));
    Placed(dialog, IDOK, QRect(300, 285, 75, 25), new QPushButton("ButtonOK"))->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(385, 285, 75, 25), new QPushButton("ButtonCancel"));
}

} // namespace

void RegisterControlsForms()
{
    RegisterDialogForm(CDlgFetchAsk::kTemplateId, BuildFetchAskForm);
    RegisterDialogForm(CDlgWriteIf::kTemplateId, BuildWriteIfForm);
    RegisterDialogForm(CColorBtnDlg::kTemplateId, BuildColorBtnDlgForm);
    RegisterDialogForm(CDlgWait::kTemplateId, BuildWaitForm);
    RegisterDialogForm(CDlgTresProgresos::kTemplateId, BuildTresProgresosForm);
    RegisterDialogForm(CDlgList::kTemplateId, BuildDlgListForm);
    // The list header's right-click menu: the column chooser.
    RegisterMenu(CGeneralListCtrl::kHeaderMenuId, [](QMenu& menu) {
        AddMenuCommand(menu, CGeneralListCtrl::kSelectColumnsCommand, "MenuSelColumns");
    });
    // One class has two template ids, each with its own builder, so both need an entry.
    RegisterDialogForm(CGeneralPageContainerDlg::kTemplateId, BuildPageContainerForm);
    RegisterDialogForm(CGeneralPageContainerDlg::kFlatTemplateId, BuildFlatPageContainerForm);
    RegisterDialogForm(CDlgEditTabSingle::kTemplateId, BuildEditTabSingleForm);
}
