/*
 * Shows three captioned progress bars and a foldable log while a caller's work runs. The work
 * drives the dialog: SetBarTask starts a bar, StepBar advances it and lets waiting messages in,
 * and AddLogLine reports. Cancelling does not close anything; it sets m_cancelled and ends the
 * wait if one is running. WaitForClose turns the same button into a close button and blocks until
 * it is pressed.
 */
#include "controls/DlgTresProgresos.h"

#include "KLV/Translate.h"
#include "controls/ColorProgressBar.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <array>

namespace {

constexpr std::array<int, 3> kBarIds = {CDlgTresProgresos::kBar1Id, CDlgTresProgresos::kBar2Id,
                                        CDlgTresProgresos::kBar3Id};
constexpr std::array<int, 3> kLabelIds = {
    CDlgTresProgresos::kLabel1Id, CDlgTresProgresos::kLabel2Id, CDlgTresProgresos::kLabel3Id};

constexpr ColorRef kBarStartColor = 0xFFC800;
constexpr ColorRef kBarEndColor = 0xFF0000;
constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kDefaultBackground = 0xFF000000;

} // namespace

CDlgTresProgresos::CDlgTresProgresos(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

CDlgTresProgresos::~CDlgTresProgresos() = default;

bool CDlgTresProgresos::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    // The form is built with the log open, so the dialog is folded once here, directly and without
    // touching m_detailsShown.
    FoldLog(true);
    if (CGeneralListCtrl* log = GetLog()) {
        log->AddColumn(false, 400, 0, 0, Translate("LogTomTomWork"));
        log->FitColumnsToWidth();
    }
    return true;
}

// Bars are numbered from 1: bar 1 reads kBarIds[0] and bar 3 reads kBarIds[2]. For other numbers,
// or when the control is not there, the result is null, which callers must test.
CColorProgressBar* CDlgTresProgresos::GetBar(int bar) const
{
    if (bar < 1 || bar > 3)
        return nullptr;
    return qobject_cast<CColorProgressBar*>(GetDlgItem(kBarIds[static_cast<std::size_t>(bar - 1)]));
}

CGeneralListCtrl* CDlgTresProgresos::GetLog() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kLogListId));
}

void CDlgTresProgresos::SetLabel(int bar, const std::string& text)
{
    if (bar < 1 || bar > 3)
        return;
    if (auto* label =
            qobject_cast<QLabel*>(GetDlgItem(kLabelIds[static_cast<std::size_t>(bar - 1)])))
        label->setText(QString::fromStdString(text));
}

void CDlgTresProgresos::SetBarTask(int bar, short count, const std::string& caption)
{
    SetLabel(bar, caption);
    CColorProgressBar* progress = GetBar(bar);
    if (progress == nullptr)
        return;
    // A task of no steps still counts one, so its step never divides by zero.
    const short steps = count < 1 ? short{1} : count;
    progress->SetColors(kBarStartColor, kBarEndColor);
    progress->SetRange(0, steps);
    progress->SetStep(1);
    // Back to empty, so the same bar can serve one task after another.
    progress->SetFraction(0.0f);
}

void CDlgTresProgresos::StepBar(int bar, const std::string& text)
{
    // An empty text keeps the caption of the previous step.
    if (!text.empty())
        SetLabel(bar, text);
    if (CColorProgressBar* progress = GetBar(bar))
        progress->StepIt();
    // The work holds the thread between steps, so button presses get their turn here. OnCommand
    // can therefore run inside this call, and m_cancelled may have changed when it returns.
    PumpPendingMessages();
}

void CDlgTresProgresos::AddLogLine(ColorRef colour, const std::string& text)
{
    CGeneralListCtrl* log = GetLog();
    if (log == nullptr)
        return;
    const int row = log->AddColoredRow(colour, kDefaultBackground, {text});
    // Keeps the newest line in view as the log grows.
    log->ScrollRowTo(row, -1);
}

void CDlgTresProgresos::WaitForClose()
{
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(kCancelButtonId)))
        button->setText(QString::fromStdString(Translate("ButtonClose")));
    // Opens the log so that its messages can be read before the dialog goes.
    if (!m_detailsShown)
        ToggleDetails();
    // After an earlier cancel there is no wait, as it would ask for a second press.
    if (m_cancelled)
        return;
    // A local event loop instead of sleeping: it wakes on the press itself.
    QEventLoop loop;
    m_waitLoop = &loop;
    loop.exec();
    // The loop lives on this stack frame; a pointer left behind would make a later press call quit
    // on a destroyed object.
    m_waitLoop = nullptr;
}

void CDlgTresProgresos::OnCancelButton()
{
    AddLogLine(kBlack, Translate("Canceling"));
    // Also set when the button is pressed as "ButtonClose", so only its value before WaitForClose
    // tells whether the work itself was cancelled.
    m_cancelled = true;
    if (m_waitLoop != nullptr)
        m_waitLoop->quit();
}

// The base is not called, so a close request counts as a press of the cancel button and the dialog
// stays. Repeated requests add no further log line.
void CDlgTresProgresos::OnCancel()
{
    if (!m_cancelled)
        OnCancelButton();
}

bool CDlgTresProgresos::OnCommand(int id)
{
    switch (id) {
    case kCancelButtonId:
        OnCancelButton();
        return true;
    case kDetailsButtonId:
        ToggleDetails();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgTresProgresos::ToggleDetails()
{
    // The state before the flip is the right argument: a log now shown is to be folded.
    FoldLog(m_detailsShown);
    m_detailsShown = !m_detailsShown;
}

// Changes the height by the log area's, relative to the current height, so folds and unfolds must
// alternate; two folds in a row would cut the area off twice.
void CDlgTresProgresos::FoldLog(bool fold)
{
    QWidget* top = GetDlgItem(kLogTopMarkerId);
    QWidget* bottom = GetDlgItem(kLogBottomMarkerId);
    if (top == nullptr || bottom == nullptr)
        return;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the form's markers
    // at 180 and 359 this gives 359 + 1 - 180 = 180, so the dialog of height 370 folds to 190,
    // just below the buttons.
    const int logHeight = GetNormalRect(bottom).bottom() + 1 - GetNormalRect(top).top();
    // The size limits of the base would stop the fold below their minimum.
    const int newHeight = height() + (fold ? -logHeight : logHeight);
    // The minimum is only ever lowered, so unfolding does not raise it.
    setMinimumHeight(std::min(minimumHeight(), newHeight));
    resize(width(), newHeight);
    if (auto* toggle = qobject_cast<QPushButton*>(GetDlgItem(kDetailsButtonId)))
        toggle->setText(QString::fromStdString(Translate(fold ? "Details>>" : "<<Hide")));
    // Paints at once instead of waiting for the event loop, which the running work may be holding
    // up.
    repaint();
}

void CDlgTresProgresos::keyPressEvent(QKeyEvent* event)
{
    // Escape never closes this dialog: the work decides when it ends.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CGeneralDlg::keyPressEvent(event);
}

void BuildTresProgresosForm(QDialog& dialog)
{
    dialog.setWindowTitle("TresProgresos");
    dialog.resize(440, 370);
    for (std::size_t bar = 0; bar < 3; ++bar) {
        // The rows start at 10, 54 and 98; the last bar ends at 98 + 20 + 18 = 136, clear of the
        // buttons at 145.
        const int top = 10 + static_cast<int>(bar) * 44;
        Placed(dialog, kLabelIds[bar], QRect(10, top, 420, 18), new QLabel);
        Placed(dialog, kBarIds[bar], QRect(10, top + 20, 420, 18), new CColorProgressBar);
    }
    auto* toggle = new QPushButton("Detalles_Open");
    toggle->setAutoDefault(false);
    Placed(dialog, CDlgTresProgresos::kDetailsButtonId, QRect(10, 145, 100, 25), toggle);
    auto* cancel = new QPushButton("Cancel");
    cancel->setAutoDefault(false);
    Placed(dialog, CDlgTresProgresos::kCancelButtonId, QRect(330, 145, 100, 25), cancel);
    // The log area runs from the top of the first marker to the bottom of the second.
    Placed(dialog, CDlgTresProgresos::kLogTopMarkerId, QRect(10, 180, 1, 1), new QLabel)->hide();
    // Spans 180 to 360, exactly the area between the markers, so a fold hides the whole list; move
    // all three together.
    Placed(dialog, CDlgTresProgresos::kLogListId, QRect(10, 180, 420, 180), new CGeneralListCtrl);
    Placed(dialog, CDlgTresProgresos::kLogBottomMarkerId, QRect(10, 359, 1, 1), new QLabel)->hide();
}
