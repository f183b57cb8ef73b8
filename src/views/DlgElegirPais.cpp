/*
 * Offers the countries read from the map countries file in a combo box and saves the id of the
 * chosen one in the main parameters. Choose creates the window first and enters the modal loop
 * only if there is something to choose. With no countries, OnInitDialog calls OnOK itself, which
 * stores the default, and m_endedAtOnce tells Choose that the work is done.
 */
#include "views/DlgElegirPais.h"

#include "KLV/Trace.h"
#include "controls/FormPlacement.h"
#include "params/Parameters.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

CDlgElegirPais::CDlgElegirPais(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

QComboBox* CDlgElegirPais::Countries() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(kCountriesId));
}

int CDlgElegirPais::Choose()
{
    if (!Create())
        return IDCANCEL;
    // The flag is raised while Create runs; without this test exec would open a dialog whose OnOK
    // has already run.
    if (m_endedAtOnce)
        return IDOK;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CDlgElegirPais::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    QComboBox* countries = Countries();
    if (countries == nullptr)
        return true;
    // Ids and items are emptied and refilled together, because OnOK uses the combo's index to look
    // up the id.
    m_countryIds.clear();
    countries->clear();
    for (const TMapCountry& country : ReadMapCountries(MapCountriesFile())) {
        m_countryIds.push_back(country.id);
        countries->addItem(QString::fromStdString(country.name));
    }
    if (!m_countryIds.empty()) {
        countries->setCurrentIndex(0);
        return true;
    }
    TRV_TRACE(2, "CDlgElegirPais::OnInitDialog", "No hay países en %s", MapCountriesFile().c_str());
    m_endedAtOnce = true;
    OnOK();
    return true;
}

void CDlgElegirPais::OnOK()
{
    CUserParameters& parameters = UserParameters();
    const QComboBox* countries = Countries();
    const int selected = countries ? countries->currentIndex() : -1;
    // The tests come before the cast, since an index of -1 would turn into a huge unsigned number.
    // With ids {7, 9}, index 1 stores 9 and index -1 stores 34.
    if (countries == nullptr || countries->count() == 0 || selected < 0 ||
        selected >= static_cast<int>(m_countryIds.size()))
        parameters.CountryIDC = kDefaultCountry;
    else
        parameters.CountryIDC = m_countryIds[static_cast<std::size_t>(selected)];
    // A failed save is traced and the dialog still closes as accepted, with CountryIDC changed in
    // memory.
    if (!parameters.SaveMainParameters())
        TRV_TRACE(1, "CDlgElegirPais::OnOK", "No se ha podido guardar el país %d",
                  parameters.CountryIDC);
    CGeneralDlg::OnOK();
}

void CDlgElegirPais::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handling of Escape would reject the dialog, and Choose would then return
    // IDCANCEL.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CGeneralDlg::keyPressEvent(event);
}

void BuildElegirPaisForm(QDialog& dialog)
{
    dialog.setWindowTitle("DialogoElegirPais");
    dialog.resize(320, 130);
    Placed(dialog, -1, QRect(10, 10, 300, 40), new QLabel("ExplicacionElegirPais"))
        ->setWordWrap(true);
    Placed(dialog, CDlgElegirPais::kCountriesId, QRect(10, 58, 300, 24), new QComboBox);
    auto* ok = new QPushButton("ButtonOK");
    ok->setDefault(true);
    Placed(dialog, IDOK, QRect(120, 94, 80, 25), ok);
}
