// The driver's day as web-map directions, mailed once the generation has let the search go.

#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/TrevantorDoc.h"
#include "model/Resources.h"
#include "model/Trailer.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "reports/Reports.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string WebMapUrl()
{
    return trv::GetProfileString("Configuration", "WebMapUrl", "", ConfigurationFile());
}

} // namespace

void CReports::CollectTripMail(const CLorryDriver& pair,
                               const std::vector<std::pair<double, double>>& points)
{
    const std::string base = WebMapUrl();
    if (base.empty()) {
        static std::once_flag traced;
        std::call_once(traced, [] {
            TRV_TRACE(2, "CReports::GenerateTrips", "Sin WebMapUrl: no se envían rutas");
        });
        return;
    }
    std::string body = base + "/maps/dir/";
    for (const auto& [latitude, longitude] : points)
        body += trv::FormatC("%f,%f/", latitude, longitude);
    const CTrailer* trailer = pair.GetTrailer();
    const std::string subject = TranslateFormat(
        "Ruta [[D]%d-[M]%d-%d] %s", m_schedulingDate.GetDay(), m_schedulingDate.GetMonth(),
        m_schedulingDate.GetYear(), trailer ? trailer->plate : std::string());
    m_tripMails.push_back({subject, body, pair.driver->email});
}

void CReports::SendTripMails()
{
    for (const TTripMail& mail : m_tripMails) {
        // The document traces a refused or failed delivery; it stops nothing here.
        m_document.SendMail(6, true, false, mail.subject, mail.body, mail.recipient);
    }
    m_tripMails.clear();
}
