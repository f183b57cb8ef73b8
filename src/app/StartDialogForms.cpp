/*
 * Lays out the start-up dialogs in code: each builder sizes its dialog, then places the controls
 * under the ids their dialog class declares. RegisterStartDialogForms only hands over the
 * builders, each tied to its dialog's template id, so it has to run before one of these dialogs is
 * made from its form.
 */
#include "app/StartDialogForms.h"

#include "app/DlgDemos.h"
#include "app/DlgStarting.h"
#include "app/DlgWizard.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "controls/GeneralTabCtrl.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// `right` is the right edge of the Cancel button, and OK ends 10 pixels before Cancel starts. With
// right = 350, OK spans 190 to 265 and Cancel 275 to 350.
void OkCancel(QDialog& dialog, int right, int top)
{
    Placed(dialog, IDOK, QRect(right - 160, top, 75, 25), new QPushButton("ButtonOK"))
        ->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(right - 75, top, 75, 25), new QPushButton("ButtonCancel"));
}

void BuildStartingForm(QDialog& dialog)
{
    dialog.setWindowTitle("StartingDialogName");
    dialog.resize(360, 300);
    // The box is made before the controls it surrounds and spans 10 to 350 across and 8 to 252
    // down. The radio buttons and the list are placed to fall inside it: the list ends at 334 and
    // 240.
    auto* group = new QGroupBox("SchedulingOptions", &dialog);
    group->setGeometry(10, 8, 340, 244);
    Placed(dialog, CDlgStarting::kNewPlanId, QRect(24, 30, 310, 20),
           new QRadioButton("CreateNewSchedule"));
    Placed(dialog, CDlgStarting::kOpenPlanId, QRect(24, 56, 310, 20),
           new QRadioButton("OpenExistingSchedule"));
    Placed(dialog, CDlgStarting::kFilesId, QRect(40, 80, 294, 160), new QListWidget);
    Placed(dialog, CDlgStarting::kNotAgainId, QRect(10, 266, 170, 20), new QCheckBox("NotAgain"));
    OkCancel(dialog, 350, 264);
}

void BuildWelcomeForm(QDialog& dialog)
{
    dialog.resize(440, 280);
    auto* title = Placed(dialog, CDlgWelcome::kTitleId, QRect(20, 16, 400, 40), new QLabel);
    title->setWordWrap(true);
    auto* description =
        Placed(dialog, CDlgWelcome::kDescriptionId, QRect(20, 64, 400, 150), new QLabel);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The check box has no text of its own; the label beside it, starting at 20 + 18 + 4 = 42, is
    // there to hold it.
    Placed(dialog, CDlgWelcome::kOptionBoxId, QRect(20, 230, 18, 20), new QCheckBox);
    Placed(dialog, CDlgWelcome::kOptionLabelId, QRect(42, 230, 378, 20), new QLabel);
    // This has to follow the placing of the labels, since findChildren returns only the widgets
    // the dialog has by then.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setAutoFillBackground(true);
    OkCancel(dialog, 430, 250);
}

void BuildWizardForm(QDialog& dialog)
{
    dialog.resize(480, 400);
    Placed(dialog, CDlgWizard::kTitleId, QRect(16, 8, 450, 18), new QLabel);
    Placed(dialog, CDlgWizard::kDescriptionId, QRect(16, 28, 450, 34), new QLabel)
        ->setWordWrap(true);
    Placed(dialog, CDlgWizard::kTabsId, QRect(10, 66, 460, 24), new CGeneralTabCtrl);
    // The frame starts at the same corner as the tabs, so the two overlap in its first 24 pixels.
    // It ends at 350, 12 pixels above the buttons.
    auto* frame = Placed(dialog, CDlgWizard::kFrameId, QRect(10, 66, 460, 284), new QFrame);
    frame->setFrameShape(QFrame::NoFrame);
    Placed(dialog, CDlgWizard::kBackId, QRect(220, 362, 80, 25), new QPushButton("ButtonBack"));
    // Next takes the place of an OK button here and is the default, so Enter moves the wizard on.
    Placed(dialog, CDlgWizard::kNextId, QRect(304, 362, 80, 25), new QPushButton("ButtonNext >"))
        ->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(390, 362, 80, 25), new QPushButton("ButtonCancel"));
}

void BuildDemosForm(QDialog& dialog)
{
    dialog.setWindowTitle("DEMOSelect");
    dialog.resize(340, 280);
    auto* prompt = new QLabel("SectorSelect", &dialog);
    prompt->setGeometry(10, 8, 320, 18);
    Placed(dialog, CDlgDemos::kListId, QRect(10, 30, 320, 204), new CGeneralListCtrl);
    OkCancel(dialog, 330, 244);
}

void BuildPassDemosForm(QDialog& dialog)
{
    dialog.resize(320, 150);
    Placed(dialog, CDlgPassDemos::kRequiredId, QRect(10, 8, 300, 18),
           new QLabel("PasswordRequired"));
    Placed(dialog, CDlgPassDemos::kDataSetId, QRect(10, 30, 300, 36), new QLabel)
        ->setWordWrap(true);
    Placed(dialog, CDlgPassDemos::kPasswordId, QRect(10, 72, 300, 24), new QLineEdit)
        ->setEchoMode(QLineEdit::Password);
    OkCancel(dialog, 310, 114);
}

} // namespace

void RegisterStartDialogForms()
{
    RegisterDialogForm(CDlgStarting::kTemplateId, BuildStartingForm);
    RegisterDialogForm(CDlgWelcome::kTemplateId, BuildWelcomeForm);
    RegisterDialogForm(CDlgWizard::kTemplateId, BuildWizardForm);
    RegisterDialogForm(CDlgDemos::kTemplateId, BuildDemosForm);
    RegisterDialogForm(CDlgPassDemos::kTemplateId, BuildPassDemosForm);
}
