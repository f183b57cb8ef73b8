#pragma once

#include "controls/GeneralDlg.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QEvent;
class QListWidget;

// What the planner starts with: a new plan, built step by step by the wizard (choice 0), or a
// plan file, recent or chosen (choice 1). The "NotAgain" box keeps the dialog from showing at
// the next start; it is written at once, so it holds even when the dialog is then cancelled.
class CDlgStarting : public CGeneralDlg
{
  public:
    static constexpr unsigned kTemplateId = 324;
    static constexpr int kNewPlanId = 1254;
    static constexpr int kOpenPlanId = 1255;
    static constexpr int kFilesId = 1256;
    static constexpr int kNotAgainId = 1257;
    // The recent plans the list shows, and how long a shown name may be.
    static constexpr std::size_t kMostRecentFiles = 8;
    static constexpr std::size_t kDisplayLength = 30;

    // Asks for a plan file to open; empty when none was chosen.
    using FileChooser = std::function<std::string()>;

    // `recentFiles` most recent first; empty entries are left out.
    CDlgStarting(std::vector<std::string> recentFiles, FileChooser chooseFile,
                 QWidget* parent = nullptr);

    // 0 a new plan, 1 a plan file; -1 before the dialog was initialised.
    int GetChoice() const { return m_choice; }
    // The plan file chosen; empty with choice 0.
    const std::string& GetPath() const { return m_path; }

    void OnOK() override;
    bool OnCommand(int id) override;

  protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListWidget* List() const;
    void ChooseOpen();
    // The path of the list's selection (asking for a file behind "MoreFiles"); false when none.
    bool TakeSelection();
    void OnListDoubleClick();

    std::vector<std::string> m_recentFiles;
    FileChooser m_chooseFile;
    int m_choice = -1;
    std::string m_path;
};

// A recent plan's name as the list shows it: the path when it fits in `maxLength`, else its
// first folder, "..." and as many of its last parts as fit; the file name alone when even that
// is too long.
std::string RecentFileDisplayName(const std::string& path, std::size_t maxLength);
