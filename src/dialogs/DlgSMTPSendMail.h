#pragma once

#include "controls/Tab.h"
#include "document/EnvironmentOptions.h"

// The "Mail" page of the environment options: the account the program sends mail with, kept in
// [SMTP options] of the configuration file. A field cleared gives its key back to the senders'
// defaults; the password is kept scrambled.
class CDlgSMTPSendMail : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 722;
    static constexpr int kUserNameId = 1881;
    static constexpr int kUserEmailId = 1882;
    static constexpr int kServerId = 1884;
    static constexpr int kLoginId = 1885;
    static constexpr int kPasswordId = 1886;
    static constexpr int kReceiverId = 1887;
    static constexpr int kPortId = 1888;
    static constexpr int kCopyId = 1889;
    static constexpr int kSecurityId = 2053;

    CDlgSMTPSendMail();

    // Refuses a password the scrambling cannot keep, with nothing written.
    bool Check() override;
    bool SaveOptions() override;

  protected:
    bool OnInitDialog() override;

  private:
    TMailOptions Typed() const;
};

void RegisterSMTPSendMailForm();
