/*
 * Composes the path by plain concatenation, so the program folder has to end in a separator
 * already.
 */
#include "document/SaturationIndex.h"

#include "KLV/AppGlobals.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"

std::string SaturationIndexFile()
{
    const std::string alias = trv::GetCompanyAlias();
    return trv::ResolvePathCase(trv::GetProgramFolder() + alias + "/Configuration/" + alias +
                                "_IS.ini");
}
