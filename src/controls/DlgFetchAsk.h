#pragma once

#include "controls/GeneralDlg.h"

#include <string>

// The question a data definition asks while an import or export runs (its FETCH_ASK setting):
// shows the question as written in the definition and gives back the typed answer.
class CDlgFetchAsk : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr int kTemplateId = 1944;
    static constexpr int kAnswerId = 1942;
    static constexpr int kQuestionId = 1943;

    explicit CDlgFetchAsk(int templateId = kTemplateId, QWidget* parent = nullptr);

    // Set before DoModal; the question is shown untranslated.
    void SetQuestion(const std::string& question) { m_question = question; }
    const std::string& GetQuestion() const { return m_question; }
    // The proposed answer before DoModal; the typed one after an IDOK.
    void SetAnswer(const std::string& answer) { m_answer = answer; }
    const std::string& GetAnswer() const { return m_answer; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    std::string m_answer;
    std::string m_question;
};
