// Speed-table files (an INI file of road-class speeds and routing factors).

#include "FuzzSupport.h"
#include "params/SpeedTable.h"

TRV_FUZZ_TARGET(speed_table)
{
    const std::string path = trv::fuzz::WriteFile("SpeedTable.ini", trv::fuzz::AsText(data, size));
    TSpeedTable table;
    ReadSpeedTable(table, path);
    trv::fuzz::Outcome("read");
    return 0;
}
