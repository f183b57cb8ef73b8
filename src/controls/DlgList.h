#pragma once

#include "controls/GeneralDlg.h"

#include <functional>
#include <string>
#include <vector>

class CGeneralListCtrl;

// The list of messages shown to the planner: data-check errors, orders about to be deactivated,
// import problems. One column of texts, or two of message and additional information. The list
// can be saved as a text file, which then opens in the program registered for text files; a
// list of rejected orders offers a box that turns such lists on or off ("Show Rejected").
class CDlgList : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 362;
    static constexpr int kListId = 1805;
    static constexpr int kHeaderId = 1404;
    static constexpr int kSaveButtonId = 1170;
    static constexpr int kShowRejectedId = 1906;

    // Without `withOK` the OK button is hidden and Cancel, relabelled "ButtonOK", closes it.
    CDlgList(const std::string& title, const std::string& header, bool withOK,
             QWidget* parent = nullptr);

    // Adds the lines (none when null), after emptying both columns when `clear`. With `pairs`
    // the lines go two at a time to the two columns (an odd last line is dropped). An empty
    // column title means the default one.
    void SetLines(const std::vector<std::string>* lines, const std::string& firstTitle = {},
                  bool clear = true, bool pairs = false, const std::string& secondTitle = {});
    // Offers the "show rejected orders" box, bound to the configuration's "Show Rejected".
    void SetShowRejectedOption(bool on) { m_showRejectedOption = on; }

    bool IsTwoColumns() const { return m_twoColumns; }
    const std::vector<std::string>& GetFirstTexts() const { return m_firstTexts; }
    const std::vector<std::string>& GetSecondTexts() const { return m_secondTexts; }
    CGeneralListCtrl* GetList() const;

    // Writes the header, a line of as many "-" as its characters, two empty lines, then one line
    // per row, each cell followed by a tab. False when the file cannot be written.
    bool SaveToFile(const std::string& path) const;

    // How a saved list is opened (tests record it); returns the previous opener. An empty
    // function restores OpenWithAssociatedProgram.
    using FileOpener = std::function<void(const std::string& file)>;
    static FileOpener SetFileOpener(FileOpener opener);

    bool OnCommand(int id) override;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    void OnSaveToFile();
    void OnShowRejectedClicked();

    std::string m_header;
    std::vector<std::string> m_firstTexts;
    std::vector<std::string> m_secondTexts;
    std::string m_title;
    std::string m_firstColumnTitle;
    std::string m_secondColumnTitle;
    bool m_withOK = false;
    bool m_twoColumns = false;
    bool m_showRejectedOption = false;
};

// The form of the message list (template 362).
void BuildDlgListForm(QDialog& dialog);
