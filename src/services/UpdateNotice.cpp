/*
 * Sends one mail about an update, driven by two ini files: the version file says whether it is
 * wanted and may name the receiver, the configuration file holds the mail settings. The wish is
 * checked first, then sender and receiver, and only then is a client made, filled and told to
 * deliver. The caller gets no result; a missing address or a mail error shows only in the trace.
 */
#include "services/UpdateNotice.h"

#include "KLV/AppGlobals.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "services/Smtp.h"

#include <limits>

namespace {

constexpr const char* kVersionSection = "CONFIGURATION";

// A missing key counts as "YES"; a present value must match one of the four words exactly, so
// "yes" sends nothing.
bool IsNoticeWanted(const std::string& versionFile)
{
    // Case-sensitive, as the version file has always been written.
    const std::string wanted = ReadIniString(kVersionSection, "SEND_UPDATES", versionFile, "YES");
    return wanted == "YES" || wanted == "Y" || wanted == "SI" || wanted == "S";
}

// The version file's receiver wins unless it is absent or equals the support address; then the
// configuration file is asked. If that names none either, the support address comes back, which
// the caller takes as no receiver.
std::string NoticeReceiver(const std::string& versionFile, const std::string& configurationFile)
{
    const std::string receiver =
        ReadIniString(kVersionSection, "RECEIVER", versionFile, kMailSupportAddress);
    if (receiver != kMailSupportAddress)
        return receiver;
    return ReadIniString(kMailSection, "ReceiverEmail", configurationFile, kMailSupportAddress);
}

unsigned short NoticePort(const std::string& configurationFile)
{
    // Stays an int until its range is checked: 65537 cast straight to unsigned short would become
    // 1, whereas here it gives the default port, as 0 and negative values do.
    const int port =
        trv::GetProfileInt(kMailSection, "SMTPServerPort", kMailDefaultPort, configurationFile);
    if (port > 0 && port <= std::numeric_limits<unsigned short>::max())
        return static_cast<unsigned short>(port);
    return kMailDefaultPort;
}

void ComposeNotice(MailClient& client, const std::string& details,
                   const std::string& configurationFile, const std::string& sender,
                   const std::string& receiver)
{
    const std::string& file = configurationFile;
    client.SetSMTPServer(ReadIniString(kMailSection, "SMTPServer", file, kMailDefaultServer),
                         NoticePort(file));
    client.SetAuthenticate(true);
    client.SetSecurityType(MailSecurityOf(trv::GetProfileInt(kMailSection, "Security", 1, file)));
    client.SetLogin(ReadIniString(kMailSection, "UserLoging", file, kMailPlaceholderSender));
    client.SetPassword(
        MailPasswordOf(ReadIniString(kMailSection, "UserPassword", file, kMailDefaultPassword)));
    client.SetSenderName(ReadIniString(kMailSection, "UserName", file,
                                       "Usuario Trevantor. " + trv::GetCompanyAlias()));
    client.SetSenderMail(sender);
    client.SetReplyTo(sender);
    client.AddToRecipient(receiver);
    client.SetSubject(
        trv::FormatC("Actualizado al cliente [%s] nueva version", trv::GetCompanyName().c_str()));
    client.SetXMailer("Trevantor");
    client.SetXPriority(3);
    client.AppendBodyLine("Detalle de la actualizacion:\n");
    client.AppendBodyLine(details);
}

} // namespace

void SendUpdateNoticeMail(const std::string& details, const std::string& versionFile,
                          const std::string& configurationFile,
                          const std::function<std::unique_ptr<MailClient>()>& makeClient)
{
    if (!IsNoticeWanted(versionFile))
        return;
    const std::string sender =
        ReadIniString(kMailSection, "UserEmail", configurationFile, kMailPlaceholderSender);
    const std::string receiver = NoticeReceiver(versionFile, configurationFile);
    // Both defaults double as markers for a setting never filled in, so either one stops the mail
    // before a client exists.
    if (sender == kMailPlaceholderSender || receiver == kMailSupportAddress) {
        TRV_TRACE(2, "SendUpdateNoticeMail",
                  "Aviso de actualizacion no enviado: falta el remitente o el destinatario");
        return;
    }
    // Making, filling and delivering share one try block, so an ECSmtp from any of the three ends
    // in the trace.
    try {
        const std::unique_ptr<MailClient> client =
            makeClient ? makeClient() : std::make_unique<CSmtp>();
        ComposeNotice(*client, details, configurationFile, sender, receiver);
        client->Deliver();
        TRV_TRACE(2, "SendUpdateNoticeMail", "Aviso de actualizacion enviado a %s",
                  receiver.c_str());
    } catch (const ECSmtp& error) {
        TRV_TRACE(1, "SendUpdateNoticeMail", "No se ha podido enviar el aviso de actualizacion: %s",
                  error.Describe().c_str());
    }
}
