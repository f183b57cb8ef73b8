#include "document/ReportMenus.h"

#include "platform/ProgramFolder.h"

std::string GetReportsFolder()
{
    return trv::GetProgramFolder() + "Reports/";
}
