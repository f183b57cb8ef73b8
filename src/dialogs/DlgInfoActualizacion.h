#pragma once

#include "controls/GeneralDlg.h"

#include <array>
#include <string>

// The question the start-up asks when newer versions are published: a heading, one line per
// component with a mark saying whether it is up to date, and the maker's news, hidden until
// the planner asks for the details. Yes (IDOK) installs, No (IDCANCEL) goes on without.
class CDlgInfoActualizacion : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 708;
    static constexpr int kHeadingId = 2128;
    static constexpr int kFrameId = 2129;
    static constexpr int kQuestionId = 2133;
    static constexpr int kDetailsId = 2019;
    static constexpr int kNewsId = 1881;
    static constexpr std::array<int, 4> kLineTextIds{2131, 2130, 2132, 2137};
    static constexpr std::array<int, 4> kLineMarkIds{2134, 2135, 2136, 2138};
    // The marks: up to date (a line starting "OK") and outdated (any other line).
    static constexpr int kUpToDateMark = 709;
    static constexpr int kOutdatedMark = 711;

    explicit CDlgInfoActualizacion(QWidget* parent = nullptr);

    // The heading up to the first "##", then up to four component lines; more are dropped.
    void SetUpdateText(const std::string& text);
    void SetNewsFile(const std::string& path) { m_newsFile = path; }

    const std::string& Heading() const { return m_heading; }
    const std::string& Line(int index) const { return m_lines[index]; }
    bool IsExpanded() const { return m_expanded; }

    // Fills the controls from the text and the news file, then collapses.
    void OnShowWindow();
    void OnDetails();
    void Collapse();

  protected:
    bool OnCommand(int id) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ShowLine(int index);
    void ShowNews();
    // How far the news edit reaches below the details button.
    int DetailsHeight() const;
    void SetDetailsCaption(const char* key);

    bool m_expanded = false;
    std::string m_newsFile;
    std::string m_heading;
    std::array<std::string, 4> m_lines;
};

void RegisterUpdateInfoForm();
