#include "document/ParametersStore.h"

#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"

std::vector<std::string> TParametersStoreTargets::FullSetFiles() const
{
    std::vector<std::string> files;
    if (FromPlanFile())
        files.push_back(planCopy);
    if (CompanyGetsFullSet())
        files.push_back(companyFile);
    return files;
}

std::vector<TParameterWrite> ParameterBlockWrites(const TParametersStoreTargets& targets)
{
    std::vector<TParameterWrite> writes;
    for (const std::string& file : targets.FullSetFiles())
        writes.push_back({TParameterBlock::fullSet, file});
    // The full set already holds the shared blocks.
    if (targets.CompanyGetsFullSet())
        return writes;
    for (TParameterBlock block :
         {TParameterBlock::weighting, TParameterBlock::scheduling, TParameterBlock::mainBlock})
        writes.push_back({block, targets.companyFile});
    return writes;
}

namespace {

bool WriteParameterBlock(CUserParameters& parameters, const TParameterWrite& write)
{
    switch (write.block) {
    case TParameterBlock::fullSet:
        return parameters.Save(write.file);
    case TParameterBlock::weighting:
        return parameters.SaveCostFactors(write.file);
    case TParameterBlock::scheduling:
        return parameters.SaveSchedulingDate(write.file);
    case TParameterBlock::mainBlock:
        return parameters.SaveMainParameters(write.file);
    }
    return false;
}

} // namespace

bool WriteParameterBlocks(CUserParameters& parameters, const std::vector<TParameterWrite>& writes)
{
    bool written = true;
    for (const TParameterWrite& write : writes)
        written = WriteParameterBlock(parameters, write) && written;
    return written;
}

bool WriteChangedParameterRows(const std::vector<TParameterRow>& rows,
                               const TParametersStoreTargets& targets)
{
    bool written = true;
    for (const std::string& file : targets.FullSetFiles()) {
        const std::string& path = file.empty() ? ParamsFilePath : file;
        for (const TParameterRow& row : rows) {
            if (row.value != row.loadedValue)
                written =
                    trv::WriteProfileString("Parameters", row.key, row.value, path) && written;
        }
    }
    return written;
}

bool StoreParameters(CUserParameters& parameters, const TParametersStoreTargets& targets,
                     const std::vector<TParameterRow>& rows)
{
    bool stored = WriteParameterBlocks(parameters, ParameterBlockWrites(targets));
    stored = WriteChangedParameterRows(rows, targets) && stored;
    return parameters.Load(targets.ReloadFile()) && stored;
}
