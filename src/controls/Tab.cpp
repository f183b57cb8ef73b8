#include "controls/Tab.h"

#include "controls/GeneralPageContainerDlg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

CTab::CTab() = default;

CTab::CTab(unsigned templateId) : CGeneralDlg(templateId) {}

void CTab::Load(void* record)
{
    Q_UNUSED(record);
    UpdateData(false);
    ClearFlags();
}

bool CTab::Check()
{
    return UpdateData(true);
}

bool CTab::Save(void* record)
{
    Q_UNUSED(record);
    if (!UpdateData(true))
        return false;
    ClearFlags();
    return true;
}

CGeneralPageContainerDlg* CTab::GetContainer() const
{
    // The page frame's parent; in the flat form the tab control's stack and the tab control
    // stand in between. The search ends at the page's own window.
    for (QWidget* host = parentWidget(); host != nullptr && !host->isWindow();
         host = host->parentWidget())
        if (auto* container = qobject_cast<CGeneralPageContainerDlg*>(host->parentWidget()))
            return container;
    return nullptr;
}

bool CTab::OnInitDialog()
{
    const bool result = CGeneralDlg::OnInitDialog();
    // Every editor of the page counts, bound or not: a page that forgets to bind a control
    // still asks before its change is lost.
    for (QWidget* control : findChildren<QWidget*>())
        WatchChanges(control, false);
    return result;
}

void CTab::SetRelevantControl(int controlId)
{
    if (QWidget* control = GetDlgItem(controlId))
        WatchChanges(control, true);
}

void CTab::WatchChanges(QWidget* control, bool relevant)
{
    auto changed = [this, relevant] { relevant ? OnRelevantChange() : OnChange(); };
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The line edit of a combo box or spin box reports through its owner.
        if (qobject_cast<QComboBox*>(edit->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            return;
        connect(edit, &QLineEdit::textChanged, this, changed);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::editTextChanged, this, changed);
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        WatchSpinBox(spin, changed);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        connect(plain, &QPlainTextEdit::textChanged, this, changed);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        connect(rich, &QTextEdit::textChanged, this, changed);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A box the planner ticks is a change; a push button is a command of its own.
        if (button->isCheckable() || button->objectName() == QString::number(kChangeButtonId))
            connect(button, &QAbstractButton::clicked, this, changed);
    }
}

template <class Changed> void CTab::WatchSpinBox(QAbstractSpinBox* spin, Changed changed)
{
    // The arrows and the wheel set the value with the line edit's signals blocked: only the
    // value's own signal tells of them.
    if (auto* time = qobject_cast<QDateTimeEdit*>(spin))
        connect(time, &QDateTimeEdit::dateTimeChanged, this, changed);
    else if (auto* integer = qobject_cast<QSpinBox*>(spin))
        connect(integer, &QSpinBox::valueChanged, this, changed);
    else if (auto* real = qobject_cast<QDoubleSpinBox*>(spin))
        connect(real, &QDoubleSpinBox::valueChanged, this, changed);
    else if (QLineEdit* edit = spin->findChild<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, changed);
}
