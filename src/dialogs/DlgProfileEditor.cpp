/*
 * Builds and runs the profile editor, a container of three pages that edit one profile file: the
 * kind of problem, the flags and the captions. OnInitDialog hands the file to the pages in order,
 * and each reads its part and keeps what it read, so that values the controls cannot show are not
 * lost on saving. The flags page enables its controls by the choices on the first page, so a
 * change there goes through the editor's PagesChanged to all pages. OnOK first checks the pages,
 * then saves them in one batch under the plan lock, and closes only when the write succeeded.
 */
#include "dialogs/DlgProfileEditor.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "dialogs/DlgRoutingMapGuide.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeView>

#include <algorithm>
#include <utility>

// The caption rows as a table: the standard word, and the new word editable unless the profile
// is read-only (its rows then read grey).
class CProfileCaptionsModel : public QAbstractTableModel
{
  public:
    // The model refers to the page's own vector and holds no copy. An edit in the view therefore
    // lands directly in the rows that the page's Save writes.
    CProfileCaptionsModel(std::vector<TProfileCaption>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows)
    {
    }
    // Called once the page has read other rows. The reset makes the view ask again for row count,
    // texts and colours, all of which may have changed with the profile.
    void Reset(bool readOnly)
    {
        beginResetModel();
        m_readOnly = readOnly;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent has no children. Without this the tree view would be offered the whole
        // table again beneath each row.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const TProfileCaption& row = m_rows[static_cast<std::size_t>(index.row())];
        // The colour is answered before the text roles are filtered, as the filter below returns
        // nothing for other roles.
        if (role == Qt::ForegroundRole && m_readOnly)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return QString::fromStdString(index.column() == 0 ? row.standardWord : row.newWord);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Edits are refused here as well as in flags(), so a direct call cannot change the
        // standard word or a read-only profile.
        if (!index.isValid() || index.column() != 1 || role != Qt::EditRole || m_readOnly)
            return false;
        m_rows[static_cast<std::size_t>(index.row())].newWord = value.toString().toStdString();
        // Views redraw a cell on this signal; without it they could go on showing the old word.
        Q_EMIT dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == 1 && !m_readOnly)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const titles[] = {"StandardWord", "NewWord"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
            return {};
        return QString::fromStdString(Translate(titles[section]));
    }

  private:
    std::vector<TProfileCaption>& m_rows;
    bool m_readOnly = false;
};

namespace {

using Distribution = CDlgProfileEditorTabDistributionType;
using Params = CDlgProfileEditorTabParams;

// The position of a key is the stored loadingProblem value, and it must match the order of
// kLoadingIds: "NoLoading" is 0, the value the enabling rules test for. kDeliveryKeys is tied to
// deliveryProblem and kDeliveryIds in the same way.
constexpr const char* kLoadingKeys[] = {
    "NoLoading", "VehicleDepotAsWarehouse", "LoadingPointDefinedInEachOrder",
    "LoadingPointSelectedFromAList", "MixNoLoadingAndLoadingPointDefinedInEachOrder"};
constexpr const char* kDeliveryKeys[] = {"OnlyDeliveries", "OnlyCollections",
                                         "DeliveriesOrCollections", "DeliveriesAndCollections"};

// A control of the flags page and the flag it shows.
struct FlagControl
{
    // The key finds the flag's place in TProfileFlags through ProfileFlagIndex, whose result is
    // used as an index without a check. A key added to the table must be one that function knows.
    const char* key;
    int id;
    const char* label;
};
// One table drives building, showing, reading and enabling the controls. Its order is also the
// order on the page from top to bottom.
constexpr FlagControl kFlagControls[] = {
    {"QuantitiesControl", 1457, "ControlCapacities"},
    {"Tanks", 1474, "ControlTanks"},
    {"PointToPoint", 1460, "PointToPoint"},
    {"Teletransporting", 1828, "NoDistanceFromOriginToDestination"},
    {"TimesInOrderLines", 2049, "TimesInOrderLine"},
    {"UsingMultiplicativeFactors", 1842, "MultiplicativeFactors"},
    {"CustomerInOrderLines", 1563, "CustomerInOrderLine"},
    {"SortingOrderLines", Params::kSortingId, "AutomaticSorting"},
    {"ResourcesReturnToBase", 1472, "ResorcesReturnToBase"},
    {"TransportCard", 1473, "UseTransportCards"},
    {"AllowToNoServeNonTodayOrders", 1838, "NoServeNonTodayOrders"},
    {"TimeWindowsIsArrivalAndLeave", 1905, "TimeWindowIsArrivalAndLeave"},
    {"VehicleType", Params::kVehicleTypeId, "VehTypeForRouting"},
};

// These two flags take a value from a list; the rest are check boxes. A further list flag needs
// its id here and its items in BuildParamsForm.
bool IsListFlag(const FlagControl& control)
{
    return control.id == Params::kSortingId || control.id == Params::kVehicleTypeId;
}

void AddRadioGroup(QDialog& dialog, const char* caption, const QRect& area, const int* ids,
                   const char* const* keys, int count)
{
    auto* group = Placed(dialog, 0, area, new QGroupBox(caption));
    for (int index = 0; index < count; ++index) {
        auto* radio = Named(new QRadioButton(keys[index]), ids[index]);
        // The group box becomes the parent, which makes its radios exclude one another without
        // touching those of the other group. Positions are relative to the box: the fifth radio
        // starts at 22 + 24 * 4 = 118 and ends at 140, inside a box 150 high.
        radio->setParent(group);
        radio->setGeometry(10, 22 + 24 * index, area.width() - 20, 22);
    }
}

void BuildDistributionForm(QDialog& dialog)
{
    AddRadioGroup(dialog, "DistributionType", QRect(8, 8, 300, 150), Distribution::kLoadingIds,
                  kLoadingKeys, 5);
    AddRadioGroup(dialog, "ServiceType", QRect(8, 166, 300, 126), Distribution::kDeliveryIds,
                  kDeliveryKeys, 4);
    Placed(dialog, 0, QRect(318, 8, 250, 20), new QLabel("ProfileDescription:"));
    Placed(dialog, Distribution::kDescriptionId, QRect(318, 30, 250, 128), new QPlainTextEdit);
    auto* explanation =
        Placed(dialog, Distribution::kExplanationId, QRect(318, 166, 250, 226), new QLabel);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dialog.resize(576, 400);
}

void BuildParamsForm(QDialog& dialog)
{
    // The running top edge of the next row: a check box takes 26 and a list 28. The seven check
    // boxes before the sorting list put it at 8 + 7 * 26 = 190, and the row after it starts at
    // 218.
    int top = 8;
    for (const FlagControl& control : kFlagControls) {
        if (!IsListFlag(control)) {
            Placed(dialog, control.id, QRect(8, top, 560, 22), new QCheckBox(control.label));
            top += 26;
            continue;
        }
        Placed(dialog, 0, QRect(8, top + 2, 250, 20), new QLabel(control.label));
        auto* list = Placed(dialog, control.id, QRect(260, top, 200, 24), new QComboBox);
        // The items' positions are the values stored for the flag, so their order must not change:
        // "Deliveries" is 2 and "Lorry" is 1.
        if (control.id == Params::kSortingId)
            list->addItems({"NoSort", "SortAllServices", "Deliveries", "Collections"});
        else
            list->addItems({"Car", "Lorry"});
        top += 28;
    }
    dialog.resize(576, 400);
}

void BuildCaptionsForm(QDialog& dialog)
{
    auto* view =
        Placed(dialog, CDlgProfileEditorTabCaptions::kListId, QRect(8, 8, 560, 384), new QTreeView);
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    dialog.resize(576, 400);
}

// Checks the radio of `value` in the group (none for a value without one).
void CheckRadio(const QWidget& page, const int* ids, int count, int value)
{
    for (int index = 0; index < count; ++index) {
        auto* radio = qobject_cast<QRadioButton*>(
            static_cast<const CGeneralDlg&>(page).GetDlgItem(ids[index]));
        if (radio == nullptr)
            continue;
        // Qt does not let the checked button of an exclusive group be unchecked by code. Switching
        // exclusion off for the moment allows a value such as 7, which has no radio, to leave the
        // whole group unchecked.
        radio->setAutoExclusive(false);
        radio->setChecked(index == value);
        radio->setAutoExclusive(true);
    }
}

void ShowWriteError()
{
    trv::GetUserPrompt().ShowMessage("ErrorWritingProfile", Translate("ErrorWritingProfile"),
                                     trv::MessageKind::Error);
}

} // namespace

void RegisterProfileEditorForms()
{
    // The forms have to be registered before a page is created from its template id.
    RegisterDialogForm(Distribution::kTemplateId, BuildDistributionForm);
    RegisterDialogForm(Params::kTemplateId, BuildParamsForm);
    RegisterDialogForm(CDlgProfileEditorTabCaptions::kTemplateId, BuildCaptionsForm);
}

// ---- The pages' base -------------------------------------------------------------------------

void CDlgProfileEditorTab::SetProfile(const std::string& file, bool readOnly)
{
    m_profileFile = file;
    m_readOnly = readOnly;
}

CDlgProfileEditor* CDlgProfileEditorTab::Editor() const
{
    // Null when the page stands in some other container or in none; callers have to allow for
    // that.
    return qobject_cast<CDlgProfileEditor*>(GetContainer());
}

// ---- Distribution ----------------------------------------------------------------------------

void CDlgProfileEditorTabDistributionType::SetProfile(const std::string& file, bool readOnly)
{
    CDlgProfileEditorTab::SetProfile(file, readOnly);
    // The values read are kept because they are the fallback when no radio matches them. The
    // radios must be set before the explanation and the enabling, which both read them back.
    m_loaded = ReadProfileDistribution(file, GetLanguageID());
    CheckRadio(*this, kLoadingIds, std::size(kLoadingIds), m_loaded.loadingProblem);
    CheckRadio(*this, kDeliveryIds, std::size(kDeliveryIds), m_loaded.deliveryProblem);
    if (auto* description = qobject_cast<QPlainTextEdit*>(GetDlgItem(kDescriptionId))) {
        description->setPlainText(QString::fromStdString(m_loaded.description));
        description->setReadOnly(readOnly);
    }
    ShowExplanation();
    UpdateControls();
}

int CDlgProfileEditorTabDistributionType::CheckedRadio(const int* ids, int count, int loaded) const
{
    for (int index = 0; index < count; ++index)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(ids[index]));
            radio != nullptr && radio->isChecked())
            return index;
    // With no radio checked, the loaded value stands. A file holding 7 thus shows an empty group
    // and gets 7 written back, until the user picks a radio.
    return loaded;
}

int CDlgProfileEditorTabDistributionType::LoadingProblem() const
{
    return CheckedRadio(kLoadingIds, std::size(kLoadingIds), m_loaded.loadingProblem);
}

int CDlgProfileEditorTabDistributionType::DeliveryProblem() const
{
    return CheckedRadio(kDeliveryIds, std::size(kDeliveryIds), m_loaded.deliveryProblem);
}

void CDlgProfileEditorTabDistributionType::ShowExplanation()
{
    if (auto* explanation = qobject_cast<QLabel*>(GetDlgItem(kExplanationId)))
        explanation->setText(
            QString::fromStdString(ProfileExplanation(LoadingProblem(), DeliveryProblem())));
}

bool CDlgProfileEditorTabDistributionType::OnCommand(int id)
{
    const auto isRadio = [id](const auto& ids) {
        return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
    };
    // Commands of other controls go on to the base class; the radios of both groups are dealt with
    // here.
    if (!isRadio(kLoadingIds) && !isRadio(kDeliveryIds))
        return CDlgProfileEditorTab::OnCommand(id);
    ShowExplanation();
    // The flags page depends on these radios, so the editor refreshes all its pages, this one
    // included. Without an editor the page refreshes itself alone.
    if (CDlgProfileEditor* editor = Editor())
        editor->PagesChanged();
    else
        UpdateControls();
    return true;
}

void CDlgProfileEditorTabDistributionType::UpdateControls()
{
    // With "NoLoading" (0) the service type cannot be chosen. Its radios are disabled but keep
    // their check, so DeliveryProblem still returns it.
    const bool deliveries = LoadingProblem() != 0;
    for (int id : kLoadingIds)
        if (QWidget* radio = GetDlgItem(id))
            radio->setEnabled(!m_readOnly);
    for (int id : kDeliveryIds)
        if (QWidget* radio = GetDlgItem(id))
            radio->setEnabled(!m_readOnly && deliveries);
}

bool CDlgProfileEditorTabDistributionType::Save(void*)
{
    // Nothing to write counts as success; false here would stop the editor from saving the pages
    // that follow.
    if (m_readOnly)
        return true;
    TProfileDistribution distribution;
    distribution.loadingProblem = LoadingProblem();
    distribution.deliveryProblem = DeliveryProblem();
    if (auto* description = qobject_cast<QPlainTextEdit*>(GetDlgItem(kDescriptionId)))
        distribution.description = description->toPlainText().toStdString();
    return WriteProfileDistribution(m_profileFile, GetLanguageID(), distribution);
}

// ---- Flags -----------------------------------------------------------------------------------

void CDlgProfileEditorTabParams::SetProfile(const std::string& file, bool readOnly)
{
    CDlgProfileEditorTab::SetProfile(file, readOnly);
    // The second argument is the user's vehicle type brought down to 0 or 1, the two positions of
    // that flag's list.
    m_loaded = ReadProfileFlags(file, UserParameters().VehicleType != 0 ? 1 : 0);
    ShowValues(m_loaded);
    UpdateControls();
}

void CDlgProfileEditorTabParams::ShowValues(const TProfileFlags& values)
{
    for (const FlagControl& control : kFlagControls) {
        const int value = values[static_cast<std::size_t>(ProfileFlagIndex(control.key))];
        if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(control.id)))
            check->setChecked(value != 0);
        else if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(control.id)))
            list->setCurrentIndex(value >= 0 && value < list->count() ? value : -1);
    }
}

TProfileFlags CDlgProfileEditorTabParams::Values() const
{
    TProfileFlags values = m_loaded;
    for (const FlagControl& control : kFlagControls) {
        int& value = values[static_cast<std::size_t>(ProfileFlagIndex(control.key))];
        // A control left as loaded keeps the stored value, whatever number it was.
        if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(control.id))) {
            // The comparison is of on and off, not of numbers. A stored 5 shows as ticked and
            // stays 5 while the tick stays; unticking gives 0, and ticking a stored 0 gives 1.
            if (check->isChecked() != (value != 0))
                value = check->isChecked() ? 1 : 0;
        } else if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(control.id))) {
            if (list->currentIndex() >= 0)
                value = list->currentIndex();
        }
    }
    return values;
}

bool CDlgProfileEditorTabParams::Enabled(const char* key, const TProfileFlags& values, int loading,
                                         int delivery) const
{
    const int index = ProfileFlagIndex(key);
    // For a read-only profile the field table alone decides, and the rules below do not apply.
    // Some flags may therefore stay editable there.
    if (m_readOnly)
        return kProfileFlagFields[static_cast<std::size_t>(index)].editableWhenReadOnly;
    // The view makes == compare the characters; comparing the const char pointers themselves would
    // compare addresses.
    const std::string_view name = key;
    if (name == "QuantitiesControl" || name == "PointToPoint" || name == "Teletransporting" ||
        name == "ResourcesReturnToBase")
        return loading != 0;
    // Tanks need loading, quantities under control and a service type other than 3,
    // "DeliveriesAndCollections". With loading 1, delivery 0 and QuantitiesControl ticked the box
    // is enabled; delivery 3 disables it.
    if (name == "Tanks")
        return loading != 0 && delivery != 3 &&
               values[static_cast<std::size_t>(ProfileFlagIndex("QuantitiesControl"))] != 0;
    if (name == "SortingOrderLines")
        return values[static_cast<std::size_t>(ProfileFlagIndex("CustomerInOrderLines"))] != 0;
    return true;
}

void CDlgProfileEditorTabParams::UpdateControls()
{
    // Alone (without the editor) the page follows the file's kind of problem.
    const CDlgProfileEditor* editor = Editor();
    const CDlgProfileEditorTabDistributionType* distribution =
        editor != nullptr ? editor->DistributionPage() : nullptr;
    // Without a distribution page both values are -1. No rule tests for that number, so the
    // conditions on loading and delivery hold and just those on other flags can disable a control.
    const int loading = distribution != nullptr ? distribution->LoadingProblem() : -1;
    const int delivery = distribution != nullptr ? distribution->DeliveryProblem() : -1;
    // Taken from the controls as they now stand, not from the file, so a flag that depends on
    // another follows its present tick.
    const TProfileFlags values = Values();
    for (const FlagControl& control : kFlagControls)
        if (QWidget* widget = GetDlgItem(control.id))
            widget->setEnabled(Enabled(control.key, values, loading, delivery));
}

bool CDlgProfileEditorTabParams::Save(void*)
{
    // Unlike the other two pages this one does not skip a read-only profile, because some of its
    // flags can be edited there. The write gets the loaded and the present values along with the
    // read-only mark.
    return WriteProfileFlags(m_profileFile, m_loaded, Values(), m_readOnly);
}

// ---- Captions --------------------------------------------------------------------------------

CDlgProfileEditorTabCaptions::CDlgProfileEditorTabCaptions() : CDlgProfileEditorTab(kTemplateId) {}

CDlgProfileEditorTabCaptions::~CDlgProfileEditorTabCaptions() = default;

bool CDlgProfileEditorTabCaptions::OnInitDialog()
{
    CDlgProfileEditorTab::OnInitDialog();
    // The model is tied to m_rows before any profile is read and stays tied, since SetProfile
    // assigns to the same vector.
    m_model = new CProfileCaptionsModel(m_rows, this);
    if (auto* view = qobject_cast<QTreeView*>(GetDlgItem(kListId))) {
        view->setModel(m_model);
        view->header()->setSectionResizeMode(QHeaderView::Stretch);
    }
    return true;
}

void CDlgProfileEditorTabCaptions::SetProfile(const std::string& file, bool readOnly)
{
    CDlgProfileEditorTab::SetProfile(file, readOnly);
    // The rows must be in place before the model is reset, or the view would read the previous
    // profile's captions again.
    m_rows = ReadProfileCaptions(file, GetLanguageID(), ProfileDefinitionFile());
    if (m_model != nullptr)
        m_model->Reset(readOnly);
    if (auto* view = qobject_cast<QTreeView*>(GetDlgItem(kListId)))
        view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::AllEditTriggers);
}

bool CDlgProfileEditorTabCaptions::Save(void*)
{
    // Cleared before anything else, so the flag speaks of this save alone and a read-only profile
    // reports no change.
    m_captionsChanged = false;
    if (m_readOnly)
        return true;
    return WriteProfileCaptions(m_profileFile, GetLanguageID(), m_rows, m_captionsChanged);
}

// ---- The editor ------------------------------------------------------------------------------

CDlgProfileEditor::CDlgProfileEditor(std::string file, std::string name, bool readOnly,
                                     QWidget* parent)
    : CGeneralPageContainerDlg(parent), m_file(std::move(file)), m_name(std::move(name)),
      m_readOnly(readOnly)
{
    SetBitmapIds(787, 758, 759, 758);
}

void CDlgProfileEditor::CreatePages()
{
    // The positions matter: DistributionPage, ParamsPage and CaptionsPage fetch 0, 1 and 2, and
    // the pages are loaded and saved in this order.
    AddPage("DistributionType", new CDlgProfileEditorTabDistributionType, 0);
    AddPage("ParametersExtended", new CDlgProfileEditorTabParams, 1);
    AddPage("Captions", new CDlgProfileEditorTabCaptions, 2);
}

std::string CDlgProfileEditor::GetCaption()
{
    return Translate("EnviromentOptions");
}

void CDlgProfileEditor::InitCaptionAndRange()
{
    CGeneralPageContainerDlg::InitCaptionAndRange();
    // An option container edits no records.
    for (int id : CDlgRoutingTab::kRecordControls)
        if (QWidget* control = GetDlgItem(id))
            control->hide();
}

bool CDlgProfileEditor::OnInitDialog()
{
    CGeneralPageContainerDlg::OnInitDialog();
    ShowPage(0);
    // The distribution page is loaded first, so its radios are already set when the flags page
    // works out what to enable.
    for (int index = 0; index < GetPageCount(); ++index)
        if (auto* page = qobject_cast<CDlgProfileEditorTab*>(GetPage(index)))
            page->SetProfile(m_file, m_readOnly);
    // A last refresh once all pages hold the profile, since each page's SetProfile ran while later
    // ones were still empty.
    PagesChanged();
    SetTitleText(Translate("ProfileEditor: ") + m_name);
    return true;
}

CDlgProfileEditorTabDistributionType* CDlgProfileEditor::DistributionPage() const
{
    return qobject_cast<CDlgProfileEditorTabDistributionType*>(GetPage(0));
}

CDlgProfileEditorTabParams* CDlgProfileEditor::ParamsPage() const
{
    return qobject_cast<CDlgProfileEditorTabParams*>(GetPage(1));
}

CDlgProfileEditorTabCaptions* CDlgProfileEditor::CaptionsPage() const
{
    return qobject_cast<CDlgProfileEditorTabCaptions*>(GetPage(2));
}

void CDlgProfileEditor::PagesChanged()
{
    for (int index = 0; index < GetPageCount(); ++index)
        GetPage(index)->UpdateControls();
}

bool CDlgProfileEditor::CaptionsChanged() const
{
    // A page may have noted changed captions in a save that then failed as a whole. Until a write
    // has succeeded the answer is therefore no.
    if (!m_saved)
        return false;
    for (int index = 0; index < GetPageCount(); ++index)
        if (auto* page = qobject_cast<CDlgProfileEditorTab*>(GetPage(index));
            page != nullptr && page->CaptionsChanged())
            return true;
    return false;
}

bool CDlgProfileEditor::WritePages()
{
    // The pages' writes reach the file in one replacement, so a failure leaves it as it was.
    trv::ProfileWriteBatch batch(m_file);
    // The first Save that returns false ends the loop, so later pages are not saved and the result
    // is false whatever Commit returns.
    bool written = true;
    for (int index = 0; index < GetPageCount() && written; ++index)
        written = GetPage(index)->Save(nullptr);
    return batch.Commit() && written;
}

void CDlgProfileEditor::OnOK()
{
    // All pages are checked before anything is written. The first one that refuses is brought to
    // the front and the dialog stays open.
    for (int index = 0; index < GetPageCount(); ++index)
        if (!GetPage(index)->Check()) {
            ShowPage(index);
            return;
        }
    bool written = false;
    {
        // The lock ends with this block, so the plan is not held while the error message waits for
        // the user.
        const PlanLock lock(Plan(), Plan().HasEngine(), "CDlgProfileEditor::OnOK");
        written = WritePages();
    }
    if (!written) {
        ShowWriteError();
        return;
    }
    // Set after the write succeeded and before the dialog closes, so that CaptionsChanged can
    // answer its caller from then on. After a failure the dialog stays open with the user's input,
    // and OK can be tried again.
    m_saved = true;
    CGeneralDlg::OnOK();
}
