/*
 * Shows the general options and writes them back. Opening loads them into m_options and fills the
 * controls; SaveOptions lays the control values over a copy of m_options, stores the result and
 * offers a restart if the language differs from the one shown on opening. The two map-view buttons
 * bypass this path and write the stored view as soon as they are clicked.
 */
#include "dialogs/DlgTabOptions.h"

#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/FormPlacement.h"
#include "dialogs/OptionPageCaptions.h"
#include "document/DocumentRunViews.h"
#include "platform/Process.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

using GeneralOptionsPage = CDlgTabOptions;

// The section captions have ids of their own so that OnInitDialog can hand them to
// StyleOptionCaptions.
constexpr int kLanguageCaptionId = 1376;
constexpr int kMapCaptionId = 1373;
constexpr int kShowCaptionId = 1374;
constexpr int kImportCaptionId = 1375;

QCheckBox* GeneralPageCheck(QDialog& dialog, int id, const QRect& place, const char* key)
{
    auto* box = new QCheckBox;
    box->setText(QString::fromLatin1(key));
    return Placed(dialog, id, place, box);
}

CControlView* GeneralPageCaption(QDialog& dialog, int id, int top, const char* key)
{
    auto* caption = Placed(dialog, id, QRect(10, top, 500, 20), new CControlView);
    caption->setText(QString::fromLatin1(key));
    return caption;
}

void BuildTabOptionsForm(QDialog& dialog)
{
    dialog.setWindowTitle("General");
    GeneralPageCaption(dialog, kLanguageCaptionId, 8, "Language");
    auto* languages =
        Placed(dialog, GeneralOptionsPage::kLanguageId, QRect(20, 34, 300, 24), new QComboBox);
    languages->setEditable(false);
    GeneralPageCaption(dialog, kMapCaptionId, 70, "MapDefaultView");
    Placed(dialog, 0, QRect(20, 98, 140, 20), new QLabel("CambiarPais"));
    Placed(dialog, GeneralOptionsPage::kCountryId, QRect(170, 96, 240, 24), new QComboBox);
    Placed(dialog, GeneralOptionsPage::kDefaultViewId, QRect(20, 128, 190, 26),
           new QPushButton("AssignDefaultView"));
    Placed(dialog, GeneralOptionsPage::kCurrentViewId, QRect(220, 128, 190, 26),
           new QPushButton("AssignCurrentViewAsDefault"));
    GeneralPageCaption(dialog, kImportCaptionId, 166, "ImportedFiles");
    GeneralPageCheck(dialog, GeneralOptionsPage::kAskFileNamesId, QRect(20, 192, 400, 20),
                     "AskFileNames");
    // Kept from sight: their values still go through the page.
    GeneralPageCaption(dialog, kShowCaptionId, 222, "Show")->hide();
    GeneralPageCheck(dialog, GeneralOptionsPage::kStartingDialogId, QRect(20, 248, 400, 20),
                     "ShowStartingDialog")
        ->hide();
    GeneralPageCheck(dialog, GeneralOptionsPage::kSchedulingStepId, QRect(20, 272, 400, 20),
                     "ShowSchedulingParametersStep")
        ->hide();
    GeneralPageCheck(dialog, GeneralOptionsPage::kFlatEditingId, QRect(20, 296, 400, 20),
                     "FlatOrderEditor")
        ->hide();
    dialog.resize(524, 330);
}

// Replaces the entries and selects the given one. Signals are blocked because clearing and
// refilling would otherwise report selections nobody made. An index of -1 leaves the box without a
// selection.
void FillChoices(QComboBox& box, const TChoiceList& list)
{
    const QSignalBlocker blocker(&box);
    box.clear();
    for (const std::string& text : list.texts)
        box.addItem(QString::fromStdString(text));
    box.setCurrentIndex(list.selected);
}

} // namespace

void RegisterTabOptionsForm()
{
    RegisterDialogForm(CDlgTabOptions::kTemplateId, BuildTabOptionsForm);
}

CDlgTabOptions::CDlgTabOptions(DocumentRunViews* views) : CTab(kTemplateId), m_views(views) {}

QComboBox* CDlgTabOptions::Countries() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kCountryId));
}

QComboBox* CDlgTabOptions::Languages() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kLanguageId));
}

// A missing control, or one that is not a check box, reads as unticked.
bool CDlgTabOptions::IsChecked(int id) const
{
    const auto* box = qobject_cast<const QCheckBox*>(GetDlgItem(id));
    return box != nullptr && box->isChecked();
}

void CDlgTabOptions::SetChecked(int id, bool checked)
{
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id)))
        box->setChecked(checked);
}

bool CDlgTabOptions::OnInitDialog()
{
    CTab::OnInitDialog();
    StyleOptionCaptions(*this,
                        {kLanguageCaptionId, kMapCaptionId, kShowCaptionId, kImportCaptionId});
    // Nothing is written on opening: Cancel leaves every file as it was.
    m_options = LoadGeneralOptions();
    SetChecked(kStartingDialogId, m_options.startingDialog);
    SetChecked(kSchedulingStepId, m_options.schedulingParamsStep);
    SetChecked(kAskFileNamesId, m_options.askFileNames);
    SetChecked(kFlatEditingId, m_options.flatEditing);
    // The country list uses m_options.countryCode, so the options have to be loaded before this
    // call.
    FillCountries();
    FillLanguages();
    connect(qobject_cast<QPushButton*>(GetDlgItem(kDefaultViewId)), &QPushButton::clicked, this,
            [this] { OnAssignDefaultView(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(kCurrentViewId)), &QPushButton::clicked, this,
            [this] { OnAssignCurrentViewAsDefault(); });
    return true;
}

void CDlgTabOptions::FillCountries()
{
    const TChoiceList list =
        CountryChoices(ReadMapCountries(MapCountriesFile()), m_options.countryCode);
    // Kept in the order of the box entries, so that SaveOptions can turn the selected position
    // back into a code. With codes {34, 39}, position 1 stores 39.
    m_countryCodes = list.codes;
    FillChoices(*Countries(), list);
}

void CDlgTabOptions::FillLanguages()
{
    const TChoiceList list = LanguageChoices();
    FillChoices(*Languages(), list);
    // Taken from the box after filling, so SaveOptions later compares two texts from the same
    // list. It is empty if nothing is selected.
    m_openingLanguage = Languages()->currentText().toStdString();
}

bool CDlgTabOptions::SaveOptions()
{
    // Starting from the loaded options keeps the values of fields that have no control on this
    // page.
    TGeneralOptions options = m_options;
    options.startingDialog = IsChecked(kStartingDialogId);
    options.schedulingParamsStep = IsChecked(kSchedulingStepId);
    options.askFileNames = IsChecked(kAskFileNamesId);
    options.flatEditing = IsChecked(kFlatEditingId);
    const int country = Countries()->currentIndex();
    // Without a selected country the index is -1 and the loaded code is kept.
    if (country >= 0 && country < static_cast<int>(m_countryCodes.size()))
        options.countryCode = m_countryCodes[static_cast<std::size_t>(country)];
    const std::string chosen = Languages()->currentText().toStdString();
    options.language = GetLanguageFromDescription(chosen);
    // Stored before the restart question, because Yes closes the program and the new start has to
    // find the chosen language.
    StoreGeneralOptions(options);
    if (chosen != m_openingLanguage)
        AskToRestart();
    return true;
}

// No is the default answer, and anything but Yes leaves the program running with the options
// already stored.
void CDlgTabOptions::AskToRestart()
{
    if (trv::GetUserPrompt().AskQuestion("RunApplicationAgain", Translate("RunApplicationAgain"),
                                         false, trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
        return;
    // The restart is requested before the windows are closed, so the request is already in place
    // when the program ends. Without views it is only requested and nothing is closed here.
    trv::RequestRestart();
    if (m_views != nullptr)
        m_views->CloseAsExit();
}

void CDlgTabOptions::OnAssignDefaultView()
{
    // Written first, because the map is then fitted to the view that is stored.
    WriteMapView(kDefaultMapView);
    if (m_views != nullptr)
        m_views->FitMapToStoredView();
}

void CDlgTabOptions::OnAssignCurrentViewAsDefault()
{
    // Without views, or when they report no extent, the stored view is left untouched.
    const std::optional<TMapExtent> shown =
        m_views != nullptr ? m_views->MapViewExtent() : std::nullopt;
    if (shown)
        WriteMapView(*shown);
}
