#pragma once

#include "controls/GeneralDlg.h"
#include "document/MailClient.h"

#include <string>

// The window in which the planner writes the subject and the text of the plan's mail. Only its
// OK button (2195) takes them: Enter never closes it, Cancel and Escape do.
class CSmtpTextAndSubjectWindow : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 723;
    static constexpr int kSubjectId = 1881;
    static constexpr int kMessageId = 1882;
    static constexpr int kOkId = 2195;

    explicit CSmtpTextAndSubjectWindow(QWidget* parent = nullptr);

    // What the planner typed, once OK was taken.
    const std::string& Subject() const { return m_subject; }
    const std::string& MessageText() const { return m_messageText; }

    // Enter: ends the window only from a control with id 1, which it has not.
    void OnOK() override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

  private:
    void OnButtonOk();

    std::string m_subject;
    std::string m_messageText;
};

// The subject-and-text dialog the document asks.
class CSmtpTextAndSubjectDialog : public CDlgSMTPTextAndSubject
{
  public:
    explicit CSmtpTextAndSubjectDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    bool DoModal(std::string& subject, std::string& text) override;

  private:
    QWidget* m_parent;
};

void RegisterMailTextForm();
