/*
 * Lists the parameter profiles and lets the user add, edit, delete or choose one. ReadProfiles
 * fills m_items and FillProfileList adds one list row per item in the same order, so a row number
 * is also an index into m_items. Adding, editing and deleting act on the profile files at once and
 * then refresh the list, while the choice of profile is only marked and reaches the user
 * parameters in OnOK. The row and caption flags gathered on the way decide whether closing tells
 * the user to restart.
 */
#include "dialogs/DlgParametersTabProfiles.h"

#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgNewProfile.h"
#include "dialogs/DlgProfileEditor.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

namespace {

using Tab = CDlgParametersTabProfiles;

constexpr ColorRef kBlackText = 0x000000;

void BuildProfilesPageForm(QDialog& dialog)
{
    dialog.setWindowTitle("Profiles");
    auto* list = Placed(dialog, Tab::kListId, QRect(10, 10, 310, 250), new CGeneralListCtrl);
    // With single selection, the first selected row that SelectedRow returns is the only one.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    Placed(dialog, Tab::kAddId, QRect(330, 10, 140, 25), new QPushButton("ButtonAdd"));
    Placed(dialog, Tab::kEditId, QRect(330, 42, 140, 25), new QPushButton("ButtonEdit"));
    Placed(dialog, Tab::kDeleteId, QRect(330, 74, 140, 25), new QPushButton("ButtonDelete"));
    Placed(dialog, Tab::kSetAsDefaultId, QRect(330, 106, 140, 25),
           new QPushButton("ButtonSetAsDefault"));
    Placed(dialog, 0, QRect(10, 268, 330, 18), new QLabel("Description:"));
    Placed(dialog, Tab::kDescriptionId, QRect(10, 288, 460, 60), new CControlView);
    auto* ok = Placed(dialog, IDOK, QRect(300, 360, 80, 25), new QPushButton("ButtonOK"));
    ok->setDefault(true);
    Placed(dialog, IDCANCEL, QRect(390, 360, 80, 25), new QPushButton("ButtonCancel"));
    dialog.resize(480, 395);
}

// A 16-pixel state picture: a hollow ring, or a filled disc for the profile in force.
QPixmap ProfileStatePicture(bool inForce)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(64, 64, 64), 1.5));
    painter.setBrush(inForce ? QBrush(QColor(0, 128, 0)) : QBrush(Qt::NoBrush));
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    return picture;
}

// Taken from the application's palette, so that system profiles look greyed in whatever colours
// are in use.
ColorRef GreyTextColor()
{
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    return MakeRgb(grey.red(), grey.green(), grey.blue());
}

void ShowProfileMessage(const char* key, trv::MessageKind kind)
{
    trv::GetUserPrompt().ShowMessage(key, Translate(key), kind);
}

} // namespace

// Registers the forms of the new-profile and editor dialogs as well, since this page opens both.
void RegisterProfileForms()
{
    RegisterDialogForm(CDlgParametersTabProfiles::kTemplateId, BuildProfilesPageForm);
    RegisterNewProfileForm();
    RegisterProfileEditorForms();
}

CDlgParametersTabProfiles::CDlgParametersTabProfiles() : CTab(kTemplateId) {}

CGeneralListCtrl* CDlgParametersTabProfiles::List() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kListId));
}

bool CDlgParametersTabProfiles::OnInitDialog()
{
    CTab::OnInitDialog();
    if (auto* panel = qobject_cast<CControlView*>(GetDlgItem(kDescriptionId))) {
        panel->SetLabelStyle(kBlackText, MakeRgb(255, 255, 255), "MS Sans Serif", 12, 0, 400);
        panel->setText(QString());
    }
    if (CGeneralListCtrl* list = List()) {
        // The order of the pictures must agree with kOrdinaryPicture and kInForcePicture, which
        // FillProfileList and OnSetAsDefault pass as picture numbers.
        list->SetStateImageList({ProfileStatePicture(false), ProfileStatePicture(true)});
        list->AddColumn(true, 300, 0, 0, "ProfileName");
        // The description and the buttons depend on the selected row, so both follow each change
        // of selection.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            ShowDescription();
            UpdateControls();
        });
        connect(list, &CGeneralListCtrl::Notify, this, [this](int code) {
            if (code == CGeneralListCtrl::kDoubleClickCode && SelectedRow() >= 0)
                OnEditProfile();
        });
    }
    ReadProfiles();
    FillProfileList(UserParameters().Profile, true);
    return true;
}

// ---- The list --------------------------------------------------------------------------------

void CDlgParametersTabProfiles::ReadProfiles()
{
    // The leading colons are needed: without them the name would find this member function, which
    // takes no argument, instead of the global one.
    m_items = ::ReadProfiles(GetLanguageID());
}

// The name comes from the file path and not from the caption shown in the list. When no listed
// profile is in force, the name in the user parameters is returned unchanged.
std::string CDlgParametersTabProfiles::CurrentProfileName() const
{
    if (m_currentRow < 0 || m_currentRow >= static_cast<int>(m_items.size()))
        return UserParameters().Profile;
    return ProfileNameFromPath(m_items[static_cast<std::size_t>(m_currentRow)].filePath);
}

void CDlgParametersTabProfiles::FillProfileList(const std::string& inForce, bool scroll)
{
    m_currentRow = FindProfileRow(m_items, inForce);
    // Only the first filling records which profile was in force at opening. Later fillings look
    // that name up again, because its row may have moved, and OnOK compares the two rows.
    if (!m_filled) {
        m_filled = true;
        m_initialName = m_currentRow >= 0 ? inForce : std::string();
    }
    m_initialRow = FindProfileRow(m_items, m_initialName);
    CGeneralListCtrl* list = List();
    if (list == nullptr)
        return;
    list->DeleteAllRows();
    const ColorRef grey = GreyTextColor();
    for (const ProfileItem& item : m_items) {
        // Each item must add exactly one row, in order; the comparison with m_currentRow and the
        // lookups by selected row rely on it.
        const int row = list->AddRowFromArray({item.name}, item.system ? grey : kDefaultColor,
                                              kNoRowBackground);
        list->SetItemStateImage(row, row == m_currentRow ? kInForcePicture : kOrdinaryPicture);
    }
    if (scroll && m_currentRow >= 0)
        list->ScrollRowTo(m_currentRow, -1);
    ShowDescription();
}

void CDlgParametersTabProfiles::Refresh(bool scroll)
{
    // Rows move when files come and go: the profile in force is kept by its name.
    const std::string inForce = CurrentProfileName();
    // This replaces m_items while m_currentRow still counts rows of the old list, so the name had
    // to be taken first. If row 1 was deleted and row 3 was in force, FillProfileList finds the
    // same name at row 2.
    ReadProfiles();
    FillProfileList(inForce, scroll);
}

int CDlgParametersTabProfiles::SelectedRow() const
{
    const CGeneralListCtrl* list = List();
    return list != nullptr ? list->GetFirstSelectedRow() : -1;
}

void CDlgParametersTabProfiles::ShowDescription()
{
    auto* panel = qobject_cast<CControlView*>(GetDlgItem(kDescriptionId));
    if (panel == nullptr)
        return;
    const int row = SelectedRow();
    // With nothing selected the row is -1 and the panel is emptied, so it does not keep the text
    // of an earlier selection.
    const bool shown = row >= 0 && row < static_cast<int>(m_items.size());
    panel->setText(shown
                       ? QString::fromStdString(m_items[static_cast<std::size_t>(row)].description)
                       : QString());
}

void CDlgParametersTabProfiles::UpdateControls()
{
    const int row = SelectedRow();
    const bool selected = row >= 0 && row < static_cast<int>(m_items.size());
    // System profiles and the one in force cannot be deleted. OnDeleteProfile tests the same
    // conditions again for itself.
    const bool deletable =
        selected && m_items[static_cast<std::size_t>(row)].system == 0 && row != m_currentRow;
    const std::pair<int, bool> states[] = {
        {kEditId, selected},
        {kDeleteId, deletable},
        {kSetAsDefaultId, selected},
    };
    for (const auto& [id, enabled] : states)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
}

// ---- Commands --------------------------------------------------------------------------------

bool CDlgParametersTabProfiles::OnCommand(int id)
{
    switch (id) {
    case kAddId:
        OnAddProfile();
        return true;
    case kEditId:
        OnEditProfile();
        return true;
    case kDeleteId:
        OnDeleteProfile();
        return true;
    case kSetAsDefaultId:
        OnSetAsDefault();
        return true;
    default:
        return CTab::OnCommand(id);
    }
}

// Moves the mark in the list and nothing more; the user parameters change in OnOK, so Cancel drops
// the choice.
void CDlgParametersTabProfiles::OnSetAsDefault()
{
    const int row = SelectedRow();
    CGeneralListCtrl* list = List();
    if (row < 0 || list == nullptr || row == m_currentRow)
        return;
    list->SetItemStateImage(m_currentRow, kOrdinaryPicture);
    list->SetItemStateImage(row, kInForcePicture);
    m_currentRow = row;
    m_profileChanged = true;
    UpdateControls();
}

// The deletion takes effect as soon as the question is answered with Yes, and a later Cancel of
// the dialog does not bring the profile back.
void CDlgParametersTabProfiles::OnDeleteProfile()
{
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_items.size()) || row == m_currentRow)
        return;
    const ProfileItem& item = m_items[static_cast<std::size_t>(row)];
    if (item.system != 0)
        return;
    const std::string question = TranslateFormat("SureDelete", item.name);
    if (trv::GetUserPrompt().AskQuestion("SureDelete", question, false, trv::PromptAnswer::No) !=
        trv::PromptAnswer::Yes)
        return;
    // The item is a reference into m_items, which Refresh replaces, so it must not be used after
    // this step.
    DeleteProfile(ProfileNameFromPath(item.filePath));
    Refresh(true);
    UpdateControls();
}

// True only when the editor was closed with OK and captions were changed; other edits do not
// count, as the result serves just the restart message.
bool CDlgParametersTabProfiles::EditProfile(const std::string& file, const std::string& name,
                                            bool readOnly)
{
    CDlgProfileEditor editor(file, name, readOnly, this);
    return editor.DoModal() == IDOK && editor.CaptionsChanged();
}

void CDlgParametersTabProfiles::OnEditProfile()
{
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_items.size()))
        return;
    // A copy, because Refresh replaces m_items and the path is needed afterwards to find the
    // profile again. System profiles open read-only.
    const ProfileItem edited = m_items[static_cast<std::size_t>(row)];
    const bool captionsChanged = EditProfile(edited.filePath, edited.name, edited.system != 0);
    Refresh(false);
    // The path identifies the profile, since its row may differ after the refresh. If it is no
    // longer listed, the result stays -1 and neither the selection nor the flags are touched.
    int editedRow = -1;
    for (std::size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].filePath == edited.filePath)
            editedRow = static_cast<int>(index);
    if (CGeneralListCtrl* list = List(); list != nullptr && editedRow >= 0) {
        list->SelectOnlyRow(editedRow);
        list->ScrollRowTo(editedRow, -1);
    }
    if (captionsChanged && editedRow >= 0) {
        // Both flags only ever go from false to true here, so a later edit without caption changes
        // does not cancel an earlier one. The first concerns the profile now in force, the second
        // the one in force at opening.
        m_profileChanged = m_profileChanged || editedRow == m_currentRow;
        m_initialCaptionsChanged = m_initialCaptionsChanged || editedRow == m_initialRow;
    }
    UpdateControls();
}

void CDlgParametersTabProfiles::OnAddProfile()
{
    // The names are passed in the order of m_items, so the index from GetCopyFrom can be used to
    // find the source profile.
    std::vector<std::string> names;
    for (const ProfileItem& item : m_items)
        names.push_back(item.name);
    const int row = SelectedRow();
    CDlgNewProfile dialog(this);
    dialog.SetNames(names, row >= 0 ? names[static_cast<std::size_t>(row)] : std::string());
    if (dialog.DoModal() != IDOK)
        return;
    const int source = dialog.GetCopyFrom();
    if (source >= 0 && source < static_cast<int>(m_items.size())) {
        const ProfileItem& from = m_items[static_cast<std::size_t>(source)];
        // The new profile opens in the editor right after it is created. The editor's result is
        // not needed, because the new profile is not the one in force.
        if (CreateProfile(dialog.GetName(), ProfileNameFromPath(from.filePath), from.system != 0,
                          GetLanguageID()))
            EditProfile(GetProfileFilePath(dialog.GetName(), false), dialog.GetName(), false);
        else
            ShowProfileMessage("ErrorCreatingProfile", trv::MessageKind::Error);
    }
    Refresh(true);
    UpdateControls();
}

// ---- Closing ---------------------------------------------------------------------------------

void CDlgParametersTabProfiles::OnOK()
{
    // When the profile in force is not in the list, the name in the user parameters is left as it
    // is.
    if (m_currentRow >= 0 && m_currentRow < static_cast<int>(m_items.size()))
        UserParameters().SetProfile(CurrentProfileName());
    // The message appears at most once. Going from row 0 to row 2 sets otherChosen; going to row 2
    // and back to 0 sets neither, unless captions of profile 0 were edited, which sets
    // initialChanged.
    const bool initialChanged = m_initialCaptionsChanged && m_currentRow == m_initialRow;
    const bool otherChosen = m_profileChanged && m_currentRow != m_initialRow;
    if (initialChanged || otherChosen)
        ShowProfileMessage("YouMustRestartForCaptions", trv::MessageKind::Information);
    CTab::OnOK();
}

void CDlgParametersTabProfiles::OnCancel()
{
    // The choice is dropped here, so m_profileChanged does not matter: the profile from the
    // opening stays in force, and only changes to its captions call for a restart.
    if (m_initialCaptionsChanged)
        ShowProfileMessage("YouMustRestartForCaptions", trv::MessageKind::Information);
    CTab::OnCancel();
}
