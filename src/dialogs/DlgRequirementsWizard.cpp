/*
 * Drives a dialog in which a list and a text editor change one working copy of the requirement
 * definitions. The list works on m_edited directly, while the editor shows the values of one
 * definition at a time and writes them back when it loses the focus or OK is pressed. Additions
 * and deletions also go into m_changes, which must see them in the order they happened to answer
 * the new positions. OnOK then runs in a fixed order: store the typed values, record a pending
 * addition, check, save, close.
 */
#include "dialogs/DlgRequirementsWizard.h"

#include "KLV/CriticalSection.h"
#include "KLV/Translate.h"
#include "controls/CondicionantesListCtrl.h"
#include "controls/FormPlacement.h"
#include "model/ModelContext.h"
#include "params/FetchFieldRecord.h"
#include "platform/UserPrompt.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace {

void BuildRequirementsWizardForm(QDialog& dialog)
{
    dialog.resize(420, 360);
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    Placed(dialog, CDlgRequirementsWizard::kListId, QRect(8, 8, 404, 180),
           new CCondicionantesListCtrl);
    auto* label = new QLabel("ListValues", &dialog);
    label->setGeometry(8, 194, 300, 18);
    Placed(dialog, CDlgRequirementsWizard::kValuesId, QRect(8, 214, 300, 100), new QPlainTextEdit);
    Placed(dialog, CDlgRequirementsWizard::kDeleteId, QRect(316, 214, 96, 28),
           new QPushButton("ButtonDelete"));
    Placed(dialog, IDOK, QRect(212, 324, 96, 28), new QPushButton("ButtonOK"));
    Placed(dialog, IDCANCEL, QRect(316, 324, 96, 28), new QPushButton("ButtonCancel"));
}

// One value a line, each line ended, as the editor shows them.
std::string ValueListText(const CCondicionante& definition)
{
    // Values "A" and "B" give "A\nB\n"; a definition without values gives an empty text.
    std::string text;
    for (const std::string& value : definition.listValues)
        text += value + "\n";
    return text;
}

} // namespace

void RegisterRequirementsWizardForm()
{
    RegisterDialogForm(CDlgRequirementsWizard::kTemplateId, BuildRequirementsWizardForm);
}

CDlgRequirementsWizard::CDlgRequirementsWizard(bool editable, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_editable(editable)
{
    CopyDefinitions(ModelContext().requirementDefinitions, m_edited);
}

CCondicionantesListCtrl* CDlgRequirementsWizard::List() const
{
    return qobject_cast<CCondicionantesListCtrl*>(GetDlgItem(kListId));
}

QPlainTextEdit* CDlgRequirementsWizard::ValueEditor() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(kValuesId));
}

bool CDlgRequirementsWizard::OnInitDialog()
{
    if (!CGeneralDlg::OnInitDialog())
        return false;
    // Has to come before any edit, because the new positions are answered for the definitions
    // counted here.
    m_changes.Reset(m_edited.GetSize());
    CCondicionantesListCtrl* list = List();
    QPlainTextEdit* editor = ValueEditor();
    // Without either control the dialog still opens, but nothing below is connected or filled.
    if (list == nullptr || editor == nullptr)
        return true;
    list->SetMode(m_editable ? CCondicionantesListCtrl::kDefinitionMode
                             : CCondicionantesListCtrl::kReadOnlyMode);
    list->InitColumns(&m_edited, Translate("Requirement"));
    list->FillDefinitions(m_edited, true);
    connect(list, &CCondicionantesListCtrl::clicked, this, [this] { OnSelectDefinition(); });
    connect(list, &CCondicionantesListCtrl::Command, this, [this](unsigned id) {
        if (id == CCondicionantesListCtrl::kDefinitionEditedCommand)
            OnSelectDefinition();
    });
    // The filter is what notices the editor losing the focus; without it typed values would be
    // stored only by OK.
    editor->installEventFilter(this);
    connect(editor, &QPlainTextEdit::textChanged, this, [this] { LimitValueText(); });
    // Nothing is selected yet, so the editor starts empty and disabled.
    ShowValues(-1);
    if (!m_editable) {
        for (int id : {IDOK, kDeleteId})
            if (QWidget* button = GetDlgItem(id))
                button->hide();
        if (auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(IDCANCEL)))
            cancel->setText(QString::fromStdString(Translate("Close")));
    }
    return true;
}

bool CDlgRequirementsWizard::OnCommand(int id)
{
    if (id == kDeleteId) {
        OnDelete();
        return true;
    }
    return CGeneralDlg::OnCommand(id);
}

bool CDlgRequirementsWizard::eventFilter(QObject* watched, QEvent* event)
{
    // The values go to the definition still shown, so when a click moves the focus to the list
    // they are stored before the clicked signal shows another one. The result is ignored here, and
    // the event goes on to the base class either way.
    if (event->type() == QEvent::FocusOut && watched == ValueEditor())
        StoreValueList();
    return CGeneralDlg::eventFilter(watched, event);
}

// ---- Changes -----------------------------------------------------------------------------------

void CDlgRequirementsWizard::RecordPendingChanges()
{
    if (CCondicionantesListCtrl* list = List()) {
        // A negative answer means there is no new definition to record.
        const int added = list->TakeAddedDefinition();
        if (added >= 0)
            m_changes.RecordAdded(added);
    }
}

void CDlgRequirementsWizard::OnSelectDefinition()
{
    RecordPendingChanges();
    // Without a list the index is -1, which clears the editor.
    ShowValues(List() != nullptr ? List()->GetFirstSelectedRow() : -1);
}

void CDlgRequirementsWizard::OnDelete()
{
    CCondicionantesListCtrl* list = List();
    if (!m_editable || list == nullptr)
        return;
    // An addition not yet recorded comes first, so the change list keeps the order of events.
    RecordPendingChanges();
    // When no deletion is recorded, the list and the editor stay as they are.
    if (!m_changes.RecordDeleted(m_edited, list->GetFirstSelectedRow()))
        return;
    list->FillDefinitions(m_edited, false);
    // The remembered index must go, since a deletion shifts the later definitions: with row 1 of
    // three deleted, old row 2 becomes row 1, and a later focus loss would write the old text into
    // it.
    ShowValues(-1);
}

// ---- Value lists -------------------------------------------------------------------------------

void CDlgRequirementsWizard::ShowValues(int index)
{
    QPlainTextEdit* editor = ValueEditor();
    if (editor == nullptr)
        return;
    const bool valid = index >= 0 && index < m_edited.GetSize();
    m_shownDefinition = valid ? index : -1;
    // A REQ_TYPE_BOOL definition has no value list. Its index is still remembered, but the
    // disabled editor keeps StoreValueList from writing to it.
    const bool hasList = valid && m_edited[index]->type != REQ_TYPE_BOOL;
    m_shownText = hasList ? ValueListText(*m_edited[index]) : std::string();
    m_acceptedText = QString::fromStdString(m_shownText);
    {
        // Filling the editor is not typing, so LimitValueText must not run for it.
        const QSignalBlocker quiet(editor);
        editor->setPlainText(m_acceptedText);
    }
    editor->setEnabled(hasList && m_editable);
}

// Runs after each change of the text. m_acceptedText holds the last text within the limit, and a
// change that exceeds it is undone as a whole by putting that text back.
void CDlgRequirementsWizard::LimitValueText()
{
    QPlainTextEdit* editor = ValueEditor();
    const QString text = editor->toPlainText();
    if (text.size() <= kMaxValueText) {
        m_acceptedText = text;
        return;
    }
    // The net growth of the refused change, used to move the cursor back. Pasting 10 characters at
    // position 100 into 250 gives 260 with the cursor at 110; 110 - 10 returns it to 100.
    const int refused = static_cast<int>(text.size() - m_acceptedText.size());
    const int position = std::max(editor->textCursor().position() - refused, 0);
    // Putting the old text back would otherwise emit textChanged and enter this method again.
    const QSignalBlocker quiet(editor);
    editor->setPlainText(m_acceptedText);
    QTextCursor cursor = editor->textCursor();
    // The position is capped at the text length, as a cursor cannot stand beyond the end.
    cursor.setPosition(std::min(position, static_cast<int>(m_acceptedText.size())));
    editor->setTextCursor(cursor);
}

bool CDlgRequirementsWizard::StoreValueList()
{
    QPlainTextEdit* editor = ValueEditor();
    // Nothing to store counts as success, so OnOK can go on when no definition is shown or the
    // editor is disabled.
    if (editor == nullptr || !editor->isEnabled() || m_shownDefinition < 0 ||
        m_shownDefinition >= m_edited.GetSize())
        return true;
    const std::string text = editor->toPlainText().toStdString();
    // An unchanged text leaves the stored values untouched, which makes repeated focus losses
    // harmless.
    if (text == m_shownText)
        return true;
    if (text.empty()) {
        // The previous values stay, and the editor shows them again.
        ShowValues(m_shownDefinition);
        // Shown only after the old text is back: if the message takes the focus from the editor,
        // the nested call finds an unchanged text and does not warn again.
        trv::GetUserPrompt().ShowMessage("ValueListCanNotBeEmpty",
                                         Translate("ValueListCanNotBeEmpty"),
                                         trv::MessageKind::Warning);
        return false;
    }
    CSmartStringArray& values = m_edited[m_shownDefinition]->listValues;
    // Emptied first, because the lines replace the old values instead of being added to them.
    values.SetSize(0);
    for (const std::string& value : SplitValueList(text))
        values.Add(value);
    // The stored text becomes the new reference for the comparison above.
    m_shownText = text;
    return true;
}

// ---- OK --------------------------------------------------------------------------------------

bool CDlgRequirementsWizard::SaveEdited() const
{
    // Like every option dialog's save: between two steps of a running search.
    const CStepLock step("CDlgRequirementsWizard::OnOK");
    // The step lock lives until the function returns, so it covers the whole save.
    CFetchRecordSource source;
    return m_edited.SaveDefinitions(source);
}

void CDlgRequirementsWizard::OnOK()
{
    // The read-only test comes first, so a read-only dialog neither stores nor saves even if OK
    // reaches it.
    if (!m_editable || !StoreValueList())
        return;
    // An addition still pending in the list must be in m_changes before the dialog closes, or the
    // positions answered afterwards would miss it.
    RecordPendingChanges();
    if (!m_edited.CheckDefinitions())
        return;
    // A failed save keeps the dialog open with the copy and its recorded changes intact, so OK can
    // be pressed again.
    if (!SaveEdited()) {
        trv::GetUserPrompt().ShowMessage("RequirementsNotSaved", Translate("RequirementsNotSaved"),
                                         trv::MessageKind::Error);
        return;
    }
    CGeneralDlg::OnOK();
}
