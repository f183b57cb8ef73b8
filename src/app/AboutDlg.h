#pragma once

#include "controls/GeneralDlg.h"

#include <functional>
#include <string>

// "<label> <major>.<minor> (Build <third>.<fourth>)", the version line of the about box.
std::string AboutVersionLine(const std::string& label, const unsigned parts[4]);

// The four parts of the program's version; missing parts are 0.
void ProgramVersionParts(unsigned parts[4]);

// The version of the installed map data: "Version.Major" and "Version.Minor" of [MapModel] in
// "Map.ini" of the map data's ".geo" folder; 0.0 without one.
void MapDataVersionParts(unsigned parts[4]);

// The program's version and build, the map data's and the map library's, the versions recorded
// with the planning parameters, a legal notice of the current year, a warning and the button
// that opens the customer-support target.
class CAboutDlg : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 100;
    static constexpr int kSupportId = 32963;
    static constexpr int kProgramVersionId = 1401;
    static constexpr int kMapDataVersionId = 1402;
    static constexpr int kMapLibraryVersionId = 1403;
    static constexpr int kRecordedProgramId = 1404;
    static constexpr int kRecordedMapDataId = 1405;
    static constexpr int kRecordedMapLibraryId = 1406;
    static constexpr int kLegalNoticeId = 1859;
    static constexpr int kWarningId = 1184;

    explicit CAboutDlg(std::string title, QWidget* parent = nullptr);

    // Fills the version lines, the legal notice and the warning.
    void SetButtonsText();
    // Opens the support target with its associated program; nothing when it is empty.
    void OnSupport();
    const std::string& SupportTarget() const { return m_support; }
    // How the target opens; OpenWithAssociatedProgram by default (tests record it).
    std::function<void(const std::string& target)> openTarget;

    bool OnCommand(int id) override;

  protected:
    bool OnInitDialog() override;
    void changeEvent(QEvent* event) override;

  private:
    void SetItemText(int id, const std::string& text);

    std::string m_title;
    std::string m_support;
};

// Registers the about box's form.
void RegisterAboutForm();
