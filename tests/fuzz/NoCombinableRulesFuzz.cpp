// A plan's non-combinable rules (".ccdef") read through their definition: numbers in the C
// locale, bad radii dropped.

#include "FetchFuzz.h"
#include "FuzzTarget.h"
#include "model/NoCombinable.h"

namespace {

// The keys ID to ACTIVADO number the nine semicolon-separated fields of a rule line, so the second
// point's longitude is taken from field 4 and the first radius from field 6.
constexpr std::string_view kRuleDefinitions =
    "[INT_NOCOMBINABLESCOORDS_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n"
    "[INT_NOCOMBINABLESCOORDS]\nID=1\nCOORD1LON=2\nCOORD1LAT=3\nCOORD2LON=4\nCOORD2LAT=5\n"
    "RADIX1=6\nRADIX2=7\nTIPO_RECHAZO=8\nACTIVADO=9\n";

} // namespace

TRV_FUZZ_TARGET(noncombinable_rules)
{
    const std::string& definitions = trv::fuzz::Definitions(kRuleDefinitions);
    const std::string input = trv::fuzz::WriteFile("plan.ccdef", trv::fuzz::AsText(data, size));
    CNoCombinable rules;
    rules.SetDefinitionFile(definitions);
    // Drops the six characters of ".ccdef", so the import is given the plan's path without its
    // extension.
    rules.ImportFromPlan(input.substr(0, input.size() - 6), 1);
    // The results are discarded: the calls only have to survive whatever coordinates and radius
    // the import kept.
    for (const TNoCombinableRule& rule : rules.GetRules())
        (void)CNoCombinable::IsInRadius({rule.longitude1, rule.latitude1},
                                        {rule.longitude2, rule.latitude2}, rule.radius1Km);
    return 0;
}
