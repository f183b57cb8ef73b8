/*
 * Lays out the about box and fills it. RegisterAboutForm ties the layout of BuildAboutForm to the
 * dialog's template number; the layout only places empty controls under their ids. SetButtonsText
 * then finds them by id and writes the texts, once when the dialog is initialised and again after
 * each later palette change. The numbers come from TRV_VERSION, from the map folder's Map.ini and
 * from the parameters file.
 */
#include "app/AboutDlg.h"

#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "params/ParameterFiles.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <ctime>

#define ABOUT_TRACE(level, method, ...) TRV_TRACE(level, "CAboutDlg::" method, __VA_ARGS__)

namespace {

constexpr ColorRef kBlack = 0x000000;

int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 125 stands for 2025.
    return local.tm_year + 1900;
}

void BuildAboutForm(QDialog& dialog)
{
    dialog.setWindowTitle("About");
    dialog.resize(420, 330);
    const int lines[] = {CAboutDlg::kProgramVersionId,    CAboutDlg::kMapDataVersionId,
                         CAboutDlg::kMapLibraryVersionId, CAboutDlg::kRecordedProgramId,
                         CAboutDlg::kRecordedMapDataId,   CAboutDlg::kRecordedMapLibraryId};
    // The wider step of 30 sets the installed versions apart from the recorded ones: the lines
    // start at 12, 32, 52, then 82, 102, 122. top ends at 142, which puts the legal notice at 148
    // and the warning at 202, ending at 272, above the buttons at 292.
    int top = 12;
    for (int id : lines) {
        Placed(dialog, id, QRect(12, top, 396, 18), new QLabel);
        top += id == CAboutDlg::kMapLibraryVersionId ? 30 : 20;
    }
    Placed(dialog, CAboutDlg::kLegalNoticeId, QRect(12, top + 6, 396, 50), new QLabel)
        ->setWordWrap(true);
    Placed(dialog, CAboutDlg::kWarningId, QRect(12, top + 60, 396, 70), new CControlView);
    Placed(dialog, CAboutDlg::kSupportId, QRect(12, 292, 200, 25),
           new QPushButton("CustomerSupport"));
    Placed(dialog, IDOK, QRect(333, 292, 75, 25), new QPushButton("ButtonOK"))->setDefault(true);
}

} // namespace

// Parts 3, 1, 4, 15 with the label "Version" give "Version 3.1 (Build 4.15)".
std::string AboutVersionLine(const std::string& label, const unsigned parts[4])
{
    return trv::FormatC("%s %u.%u (%s %u.%u)", label.c_str(), parts[0], parts[1], "Build", parts[2],
                        parts[3]);
}

void ProgramVersionParts(unsigned parts[4])
{
    // sscanf leaves the parts it does not reach untouched, so they are zeroed first: "2.5" gives
    // 2, 5, 0, 0.
    parts[0] = parts[1] = parts[2] = parts[3] = 0;
    std::sscanf(TRV_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
}

void MapDataVersionParts(unsigned parts[4])
{
    parts[0] = parts[1] = parts[2] = parts[3] = 0;
    const std::string folder = GetMapGeoFiles();
    ABOUT_TRACE(2, "SetButtonsText", "GetMapsFolder es %s", folder.c_str());
    if (folder.empty())
        return;
    const std::string file = trv::ResolvePathCase(trv::JoinPath(folder, "Map.ini"));
    ABOUT_TRACE(2, "SetButtonsText", "Se busca la versión actual del mapa en %s", file.c_str());
    const int major = trv::GetProfileInt("MapModel", "Version.Major", 0, file);
    const int minor = trv::GetProfileInt("MapModel", "Version.Minor", 0, file);
    // A negative entry counts as 0; cast directly, -1 would show as 4294967295. The last two parts
    // stay 0, so the map line ends in "Build 0.0".
    parts[0] = major > 0 ? static_cast<unsigned>(major) : 0;
    parts[1] = minor > 0 ? static_cast<unsigned>(minor) : 0;
}

CAboutDlg::CAboutDlg(std::string title, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_title(std::move(title)),
      m_support(Translate("CustomerSupport"))
{
}

bool CAboutDlg::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    SetButtonsText();
    // Set after the base class has run, so that the caller's title replaces the "About" given by
    // the form.
    setWindowTitle(QString::fromStdString(m_title));
    if (m_support.empty())
        if (QWidget* support = GetDlgItem(kSupportId))
            support->setEnabled(false);
    return true;
}

void CAboutDlg::SetItemText(int id, const std::string& text)
{
    // The cast gives null both for a missing control and for one that is not a label, and the text
    // is then dropped.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(QString::fromStdString(text));
}

void CAboutDlg::SetButtonsText()
{
    // One array serves both calls, because each function resets all four parts before it reads.
    unsigned parts[4];
    ProgramVersionParts(parts);
    SetItemText(kProgramVersionId, AboutVersionLine(Translate("Version"), parts));
    MapDataVersionParts(parts);
    SetItemText(kMapDataVersionId, AboutVersionLine(Translate("VersionMapasTreva"), parts));
    // The map is drawn by the program itself: there is no separate map library to version.
    const unsigned noLibrary[4] = {0, 0, 0, 0};
    SetItemText(kMapLibraryVersionId,
                AboutVersionLine(Translate("VersionDllMapasTreva"), noLibrary));

    const std::string recorded[3][2] = {
        {"VersionSolucion", "ExeVersion"},
        {"VersionMapasSolucion", "MapsVersion"},
        {"VersionDllSolucion", "DllMapsVersion"},
    };
    // Goes in step with the rows of the table above: row 0 fills the first id, and so on. An entry
    // absent from the parameters file leaves the translated label followed by a blank.
    const int recordedIds[3] = {kRecordedProgramId, kRecordedMapDataId, kRecordedMapLibraryId};
    for (int line = 0; line < 3; ++line) {
        const std::string value =
            trv::GetProfileString("Version", recorded[line][1], "", ParamsFilePath);
        SetItemText(recordedIds[line], Translate(recorded[line][0]) + " " + value);
    }

    if (auto* warning = qobject_cast<CControlView*>(GetDlgItem(kWarningId))) {
        warning->SetLabelStyle(kBlack, kWhite, "MS Sans Serif", 12, 0, 400);
        warning->setText(QString::fromStdString(Translate("WarningAbout")));
    }
    SetItemText(kLegalNoticeId, TranslateFormat("AboutLegalNotice", CurrentYear()));
}

void CAboutDlg::OnSupport()
{
    if (m_support.empty())
        return;
    // A handler set in openTarget replaces the default opening entirely.
    if (openTarget)
        openTarget(m_support);
    else
        OpenWithAssociatedProgram(m_support);
}

bool CAboutDlg::OnCommand(int id)
{
    if (id == kSupportId) {
        OnSupport();
        return true;
    }
    return CGeneralDlg::OnCommand(id);
}

void CAboutDlg::changeEvent(QEvent* event)
{
    CGeneralDlg::changeEvent(event);
    // Palette changes can arrive before OnInitDialog has run, hence the test. Refilling also sets
    // the warning's colours again.
    if (event->type() == QEvent::PaletteChange && IsInitialised())
        SetButtonsText();
}

void RegisterAboutForm()
{
    RegisterDialogForm(CAboutDlg::kTemplateId, BuildAboutForm);
}
