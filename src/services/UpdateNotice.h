#pragma once

#include "document/MailClient.h"

#include <functional>
#include <memory>
#include <string>

// Tells support that this installation has just updated itself: one mail, sent when the
// downloaded version file's "SEND_UPDATES" is a yes word and the mail settings of the
// configuration file name a real sender and receiver. Never throws: a failure is traced and the
// start-up goes on. `makeClient` replaces the program's mail client (tests record with it).
void SendUpdateNoticeMail(const std::string& details, const std::string& versionFile,
                          const std::string& configurationFile,
                          const std::function<std::unique_ptr<MailClient>()>& makeClient = {});
