// The files the environment options read: a map's country list and the mail account of the
// configuration file. Whatever they hold, the country list keeps one code per name and a valid
// selection, and a mail account stored and read again comes back as it was.

#include "FuzzSupport.h"
#include "document/EnvironmentOptions.h"
#include "model/LookupTables.h"
#include "platform/Profile.h"

TRV_FUZZ_TARGET(environment_files)
{
    const std::string_view input = trv::fuzz::AsText(data, size);
    const std::string file = trv::fuzz::WriteFile("Environment.ini", input);
    trv::ClearProfileCache();
    BuildCountryTable();

    const std::vector<TMapCountry> countries = ReadMapCountries(file);
    const int current = countries.empty() ? 34 : countries.back().id;
    const TChoiceList list = CountryChoices(countries, current);
    TRV_FUZZ_CHECK(list.texts.size() == list.codes.size());
    TRV_FUZZ_CHECK(list.selected >= -1 && list.selected < static_cast<int>(list.texts.size()));
    trv::fuzz::Outcome(std::to_string(list.texts.size()) + " countries");

    TMailOptions mail = LoadMailOptions(file);
    // What the page would refuse is never stored.
    if (!MailOptionsError(mail).empty())
        return 0;
    if (mail.security > static_cast<int>(TMailSecurity::automatic) || mail.security < -1)
        mail.security = -1;
    StoreMailOptions(mail, file);
    trv::ClearProfileCache();
    const TMailOptions again = LoadMailOptions(file);
    TRV_FUZZ_CHECK(again.smtpServer == mail.smtpServer);
    TRV_FUZZ_CHECK(again.password == mail.password);
    TRV_FUZZ_CHECK(again.ccSupportEmail == mail.ccSupportEmail);
    trv::fuzz::Outcome("mail stored again");
    return 0;
}
