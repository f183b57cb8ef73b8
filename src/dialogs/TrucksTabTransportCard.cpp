/*
 * Edits the transport card of a lorry and driver pair, where the type of card decides which fields
 * are open and which are saved. Load copies the record into members, with the location in
 * m_location, to which m_fields is bound, so editing does not touch the record. A change of type
 * runs ApplyCardType, which enables or clears the dependent controls. Save reads the controls and
 * writes the province only for a regional card and the location only for a local one, so the
 * stored values of other types survive.
 */
#include "dialogs/TrucksTabTransportCard.h"

#include "containers/SmartArray.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "model/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// A location kind of the look-ups: a vehicle's base.
constexpr int kCardLocationKind = 2;

void FillCombo(QComboBox* combo, const CSmartStringArray& names)
{
    if (combo == nullptr)
        return;
    // Clearing a combo and adding its first item both change the current index. The blocker keeps
    // listeners from seeing those changes and lifts itself at the end of the function.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (int k = 0; k < names.GetSize(); ++k)
        combo->addItem(QString::fromStdString(names[k]));
}

} // namespace

// The form builder, the binding and ApplyCardType all take the ids from here, so the controls that
// are created are also the ones filled and enabled.
TLocationFieldIds TransportCardLocationIds()
{
    TLocationFieldIds ids;
    ids.code = 1005;
    ids.name = 1007;
    ids.town = 1010;
    ids.postcode = 1020;
    ids.street = 1647;
    ids.check = CTrucksTabTransportCard::kCheckId;
    ids.extraText = 1026;
    return ids;
}

CTrucksTabTransportCard::CTrucksTabTransportCard() : CTrucksTab(kTemplateId) {}

bool CTrucksTabTransportCard::OnInitDialog()
{
    CTrucksTab::OnInitDialog();
    // The card types are shown as they are named, untranslated.
    CSmartStringArray types;
    // The position in this list is the stored card type, because the combo is exchanged by index.
    // Another order would change the meaning of records already saved.
    for (const char* type : {"Nacional", "Comarcal", "Local"})
        types.Add(type);
    FillCombo(qobject_cast<QComboBox*>(GetDlgItem(kCardTypeId)), types);
    CSmartStringArray provinces;
    GetTransportCardProvinces(provinces);
    FillCombo(qobject_cast<QComboBox*>(GetDlgItem(kProvinceId)), provinces);
    const TLocationFieldIds ids = TransportCardLocationIds();
    // m_fields keeps working on m_location by address, so Load can assign a new location to that
    // member without binding again.
    m_fields.Bind(&m_location, this, ids);
    if (auto* type = qobject_cast<QComboBox*>(GetDlgItem(kCardTypeId)))
        connect(type, &QComboBox::currentIndexChanged, this, [this](int index) {
            m_cardType = index;
            ApplyCardType();
        });
    // editingFinished comes on Enter or when the focus leaves, so the look-up runs on a finished
    // code and not at each key.
    if (auto* code = qobject_cast<QLineEdit*>(GetDlgItem(ids.code)))
        connect(code, &QLineEdit::editingFinished, this,
                [this] { m_fields.OnCodeChanged(kCardLocationKind); });
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(ids.name)))
        connect(name, &QLineEdit::editingFinished, this,
                [this] { m_fields.OnNameChanged(kCardLocationKind); });
    // Unlike clicked, toggled also fires when code changes the box, so the country follows a newly
    // loaded record too.
    if (auto* international = qobject_cast<QCheckBox*>(GetDlgItem(kInternationalId)))
        connect(international, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    return true;
}

void CTrucksTabTransportCard::UpdateControls()
{
    auto* international = qobject_cast<QCheckBox*>(GetDlgItem(kInternationalId));
    if (QWidget* country = GetDlgItem(kCountryId))
        country->setEnabled(international != nullptr && international->isChecked());
    if (QWidget* check = GetDlgItem(kCheckId))
        check->setEnabled(m_cardType == kLocalCard && m_fields.IsBound());
}

void CTrucksTabTransportCard::ApplyCardType()
{
    // The box is read from the screen, so it has to show the right state before this runs. Load
    // therefore calls UpdateData(false) first.
    auto* international = qobject_cast<QCheckBox*>(GetDlgItem(kInternationalId));
    const TCardTypeControls controls =
        CardTypeControls(m_cardType, international != nullptr && international->isChecked());
    if (auto* province = qobject_cast<QComboBox*>(GetDlgItem(kProvinceId))) {
        province->setEnabled(controls.province);
        // An index of -1 leaves no province selected. The next read puts that into m_province, but
        // Save passes it on only for a regional card.
        if (controls.clearProvince)
            province->setCurrentIndex(-1);
    }
    if (controls.clearLocation) {
        m_fields.Clear();
        m_fields.Disable();
    } else {
        const TLocationFieldIds ids = TransportCardLocationIds();
        for (int id :
             {ids.code, ids.name, ids.town, ids.postcode, ids.street, ids.check, ids.extraText})
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(true);
    }
    if (QWidget* radius = GetDlgItem(kRadiusId))
        radius->setEnabled(controls.location);
    if (QWidget* country = GetDlgItem(kCountryId))
        country->setEnabled(controls.country);
}

// ---- Loading, checking, saving -------------------------------------------------------------

void CTrucksTabTransportCard::Load(void* record)
{
    const auto* pair = static_cast<const CLorryDriver*>(record);
    if (pair == nullptr)
        return;
    m_cardType = pair->transportCardType;
    m_location = pair->cardLocation;
    m_province = pair->cardProvince;
    m_international = pair->internationalCard;
    m_country = pair->cardLocation.country;
    m_radius = pair->localCardRadius;
    if (auto* type = qobject_cast<QComboBox*>(GetDlgItem(kCardTypeId))) {
        // The handler of the combo would run ApplyCardType while the other controls still show the
        // previous record. Load blocks it and makes that call itself once they are filled.
        const QSignalBlocker blocker(type);
        type->setCurrentIndex(m_cardType);
    }
    UpdateData(false);
    ApplyCardType();
    // A card that is not local keeps its stored location, shown empty.
    m_fields.Load();
    // This clearing has to come after m_fields.Load, which would otherwise leave the stored
    // location on screen.
    if (m_cardType != kLocalCard)
        m_fields.Clear();
    ClearFlags();
}

void CTrucksTabTransportCard::DoDataExchange(CDataExchange& exchange)
{
    CTrucksTab::DoDataExchange(exchange);
    // The type is exchanged first because the test at the end depends on it: when reading, it must
    // see the type now chosen, not the one loaded.
    DDX_CBIndex(exchange, kCardTypeId, m_cardType);
    DDX_CBIndex(exchange, kProvinceId, m_province);
    DDX_CBIndex(exchange, kCountryId, m_country);
    DDX_Text(exchange, kRadiusId, m_radius);
    DDX_Check(exchange, kInternationalId, m_international);
    // Only a local card's location is read and kept.
    if (!exchange.saveAndValidate || m_cardType == kLocalCard)
        m_fields.Exchange(exchange);
}

bool CTrucksTabTransportCard::Check()
{
    return UpdateData(true);
}

bool CTrucksTabTransportCard::Save(void* record)
{
    auto* pair = static_cast<CLorryDriver*>(record);
    // The controls are read before anything is written, so a null record or a refused read returns
    // false with the card unchanged.
    if (pair == nullptr || !UpdateData(true))
        return false;
    ClearFlags();
    pair->transportCardType = m_cardType;
    if (m_cardType == kRegionalCard)
        pair->cardProvince = m_province;
    if (m_cardType == kLocalCard) {
        // This comes before the copy so that whatever it changes in the bound m_location reaches
        // the record as well.
        m_fields.ResetIfChanged();
        pair->cardLocation.CopyFields(m_location, false);
    }
    pair->internationalCard = m_international;
    // The country is stored inside the location but chosen for every card type. Writing it after
    // CopyFields lets the combo's choice stand, whatever the copy brought along.
    pair->cardLocation.country = m_country;
    pair->localCardRadius = m_radius;
    return true;
}

// ---- The form ------------------------------------------------------------------------------

void BuildTrucksTabTransportCardForm(QDialog& dialog)
{
    using Page = CTrucksTabTransportCard;
    dialog.resize(576, 400);
    Placed(dialog, Page::kCardHeadingId, QRect(4, 2, 568, 250),
           new QGroupBox("TransportCardRejection"));
    Placed(dialog, 9300, QRect(12, 22, 150, 20), new QLabel("TransportCardType:"));
    Placed(dialog, Page::kCardTypeId, QRect(166, 22, 150, 22), new QComboBox);
    Placed(dialog, 9301, QRect(12, 48, 150, 20), new QLabel("ProvinciaTarjetaComarcal"));
    Placed(dialog, Page::kProvinceId, QRect(166, 48, 200, 22), new QComboBox);
    const TLocationFieldIds ids = TransportCardLocationIds();
    const std::pair<int, const char*> rows[] = {
        {ids.code, "TransportCardCode:"}, {ids.name, "TransportCardName"},
        {ids.postcode, "Town:"},          {ids.street, "Address1:"},
        {ids.extraText, "PhoneNumber:"},  {Page::kRadiusId, "RadioTarjetaLocal:"},
    };
    // Six rows of 26 start at 74, so the tops run 74, 100, 126, 152, 178 and 204. Their labels
    // take 9302 to 9307, which leaves room before 9310 for two more.
    int top = 74;
    int label = 9302;
    for (const auto& [id, caption] : rows) {
        Placed(dialog, label++, QRect(12, top, 150, 20), new QLabel(caption));
        Placed(dialog, id, QRect(166, top, id == ids.postcode ? 80 : 300, 22), new QLineEdit);
        top += 26;
    }
    // The town shares the postcode's row: its top of 126 is that of the third row, and 250 leaves
    // a gap of 4 after a field 80 wide at 166. Reordering the rows means moving it too.
    Placed(dialog, ids.town, QRect(250, 126, 216, 22), new QLineEdit);
    Placed(dialog, Page::kCheckId, QRect(476, 74, 90, 24), new QPushButton("ButtonCheck"))->hide();
    Placed(dialog, Page::kInternationalHeadingId, QRect(4, 256, 568, 80),
           new QGroupBox("InternationalTransportCard"));
    Placed(dialog, Page::kInternationalId, QRect(12, 276, 250, 22),
           new QCheckBox("InternationalTransportCard"));
    Placed(dialog, 9310, QRect(12, 302, 150, 20), new QLabel("TransportCardCountry:"));
    auto* country = Placed(dialog, Page::kCountryId, QRect(166, 302, 100, 22), new QComboBox);
    // The record keeps the position in this list, not the text: 0 stands for the first entry and 1
    // for the second. New entries belong at the end.
    country->addItems({QStringLiteral("34"), QStringLiteral("351")});
}
