/*
 * Steps the user through a row of pages, and supplies a simple text page with an optional command.
 * Steps are added before initialisation, which hands their pages to the tab control; from then on
 * ShowStep makes one step current and refreshes the buttons. Next and Back go to the current page
 * first, which passes the move on to the wizard's OnOK or GoBack. After a move SetDefaultButton
 * decides the focus and what Enter does, and m_busy keeps one move from starting inside another.
 */
#include "app/DlgWizard.h"

#include "KLV/Translate.h"
#include "controls/GeneralTabCtrl.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

// A missing control, or one that is not a QLabel, is left alone, as qobject_cast then gives null.
void SetLabel(QWidget* widget, const std::string& text, const QFont& font)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setFont(font);
        label->setText(QString::fromStdString(text));
    }
}

// A size of 0 keeps the font's default size.
QFont DialogFont(const char* face, int size, bool bold)
{
    QFont font(face);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(bold);
    return font;
}

} // namespace

// ---- Welcome page -------------------------------------------------------------------------------

CDlgWelcome::CDlgWelcome(std::string title, std::string description, std::string option,
                         unsigned commandId, CommandPoster post, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_title(std::move(title)),
      m_description(std::move(description)), m_option(std::move(option)), m_commandId(commandId),
      m_post(std::move(post))
{
}

bool CDlgWelcome::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    SetLabel(GetDlgItem(kTitleId), m_title, DialogFont("MicroSoft Sans Serif", 0, true));
    SetLabel(GetDlgItem(kDescriptionId), m_description, DialogFont("MS Sans Serif", 8, false));
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kOptionBoxId));
    QWidget* label = GetDlgItem(kOptionLabelId);
    // With an option the box starts ticked, so the user has to untick it to decline; without one
    // both box and label are hidden.
    const bool withOption = !m_option.empty();
    if (box != nullptr) {
        box->setChecked(withOption);
        box->setVisible(withOption);
    }
    if (label != nullptr) {
        SetLabel(label, m_option, DialogFont("MS Sans Serif", 8, false));
        label->setVisible(withOption);
        label->installEventFilter(this);
    }
    return true;
}

bool CDlgWelcome::eventFilter(QObject* watched, QEvent* event)
{
    // The label is the box's text: clicking it toggles the box.
    if (event->type() == QEvent::MouseButtonRelease && watched == GetDlgItem(kOptionLabelId)) {
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kOptionBoxId)))
            box->setChecked(!box->isChecked());
        // Returning true ends the event here, so the label itself does not handle the release.
        return true;
    }
    return CGeneralDlg::eventFilter(watched, event);
}

void CDlgWelcome::OnOK()
{
    const auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kOptionBoxId));
    // The command is posted before the page closes. An id of 0 or an empty poster means there is
    // nothing to send; calling an empty std::function would throw.
    if (box != nullptr && box->isChecked() && !m_option.empty() && m_commandId != 0 && m_post)
        m_post(m_commandId);
    CGeneralDlg::OnOK();
}

// ---- Wizard -------------------------------------------------------------------------------------

CDlgWizard::CDlgWizard(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

CDlgWizard::~CDlgWizard() = default;

void CDlgWizard::AddStep(std::unique_ptr<CGeneralDlg> page, std::string title,
                         std::string description, int indent)
{
    Step step;
    // Taken before the move, which leaves page null.
    step.shown = page.get();
    step.page = std::move(page);
    step.title = std::move(title);
    step.description = std::move(description);
    step.indent = indent;
    m_steps.push_back(std::move(step));
}

CGeneralDlg* CDlgWizard::GetPage(int step) const
{
    if (step < 0 || step >= GetStepCount())
        return nullptr;
    return m_steps[static_cast<std::size_t>(step)].shown;
}

bool CDlgWizard::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    m_tabs = qobject_cast<CGeneralTabCtrl*>(GetDlgItem(kTabsId));
    if (m_tabs != nullptr) {
        m_tabs->SetFrame(GetDlgItem(kFrameId));
        // The pages are stepped through with Back and Next, never by their tabs.
        m_tabs->hide();
        // A page whose template is not shown here has no step: the tab control still owns it.
        std::erase_if(m_steps, [this](Step& step) {
            // The tab control becomes the owner here, so step.page is null afterwards and shown is
            // the pointer that stays in use. Dropping a refused step keeps the step numbers in
            // line with the tabs, as ShowStep passes its step straight to SelectTab.
            CGeneralDlg* page = step.page.release();
            return !m_tabs->AddTab(QString::fromStdString(step.title), page,
                                   CGeneralTabCtrl::AlignAsDesigned, true);
        });
    }
    SetLabel(GetDlgItem(kTitleId), {}, DialogFont("MS Sans Serif", 8, true));
    SetLabel(GetDlgItem(kDescriptionId), {}, DialogFont("MS Sans Serif", 8, false));
    m_current = 0;
    ShowStep(0);
    SetDefaultButton(false);
    return true;
}

void CDlgWizard::ShowStep(int step)
{
    if (step < 0 || step >= GetStepCount())
        return;
    m_current = step;
    const Step& current = m_steps[static_cast<std::size_t>(step)];
    if (m_tabs != nullptr)
        m_tabs->SelectTab(step);
    if (QWidget* frame = GetDlgItem(kFrameId)) {
        // In a frame 500 wide, an indent of 20 puts the page at x 20 with a width of 460.
        const QRect area(current.indent, 0, frame->width() - 2 * current.indent, frame->height());
        if (current.shown != nullptr) {
            current.shown->setGeometry(area);
            current.shown->FitToRect(area);
        }
    }
    const bool titled = !current.title.empty();
    for (int id : {kTitleId, kDescriptionId})
        if (QWidget* control = GetDlgItem(id))
            control->setVisible(titled);
    if (titled) {
        if (auto* title = qobject_cast<QLabel*>(GetDlgItem(kTitleId)))
            title->setText(QString::fromStdString(current.title));
        if (auto* description = qobject_cast<QLabel*>(GetDlgItem(kDescriptionId)))
            description->setText(QString::fromStdString(current.description));
    }
    UpdateControls();
}

// A step without a page counts as complete, so it cannot block Next.
bool CDlgWizard::IsCurrentPageComplete() const
{
    CGeneralDlg* page = GetPage(m_current);
    return page == nullptr || page->CanProceed();
}

void CDlgWizard::SetDefaultButton(bool wentBack)
{
    auto* back = qobject_cast<QPushButton*>(GetDlgItem(kBackId));
    auto* next = qobject_cast<QPushButton*>(GetDlgItem(kNextId));
    // While the page is incomplete neither button is the default and the focus goes to the page;
    // otherwise Enter repeats the direction just taken.
    if (!IsCurrentPageComplete()) {
        m_defaultId = IDOK;
        if (CGeneralDlg* page = GetPage(m_current))
            page->setFocus();
    } else {
        m_defaultId = wentBack ? kBackId : kNextId;
        setFocus();
    }
    if (back != nullptr)
        back->setDefault(m_defaultId == kBackId);
    if (next != nullptr)
        next->setDefault(m_defaultId == kNextId);
}

void CDlgWizard::OnOK()
{
    if (m_busy)
        return;
    // With four steps, step 2 moves on to 3, and at step 3 the test 3 + 1 >= 4 closes the wizard.
    // A wizard without steps closes at once too.
    if (m_current + 1 >= GetStepCount()) {
        CGeneralDlg::OnOK();
        return;
    }
    if (!IsCurrentPageComplete())
        return;
    m_busy = true;
    ShowStep(m_current + 1);
    SetDefaultButton(false);
    m_busy = false;
}

void CDlgWizard::GoBack()
{
    if (m_busy || m_current == 0)
        return;
    m_busy = true;
    ShowStep(m_current - 1);
    SetDefaultButton(true);
    // The page returned to is activated after it is shown and while m_busy is still set, so a move
    // it asks of the wizard meanwhile is ignored.
    if (CGeneralDlg* page = GetPage(m_current))
        page->OnPageActivate();
    m_busy = false;
}

bool CDlgWizard::OnCommand(int id)
{
    CGeneralDlg* page = GetPage(m_current);
    switch (id) {
    case kNextId:
        // The page saves its data and passes the step on to the wizard.
        if (page != nullptr)
            page->AcceptAndRearm();
        else
            OnOK();
        return true;
    case kBackId:
        if (page != nullptr)
            page->GoBack();
        else
            GoBack();
        return true;
    default:
        return CGeneralDlg::OnCommand(id);
    }
}

void CDlgWizard::UpdateControls()
{
    // Steps count from 0, so Back is available from the second one on.
    if (QWidget* back = GetDlgItem(kBackId))
        back->setEnabled(m_current > 0);
    if (auto* next = qobject_cast<QAbstractButton*>(GetDlgItem(kNextId))) {
        next->setEnabled(IsCurrentPageComplete());
        const bool last = m_current + 1 >= GetStepCount();
        next->setText(QString::fromStdString(Translate(last ? "ButtonFinish" : "ButtonNext >")));
    }
}
