/*
 * Stores the planning parameters in their files and reads them back as rows for editing. The
 * targets decide which files get the full set, ParameterBlockWrites turns that into an ordered
 * list of writes, and StoreParameters runs the list, lays the edited rows over it and reloads. A
 * failed write lowers the result but does not stop the steps after it.
 */
#include "document/ParametersStore.h"

#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "platform/Text.h"

#include <algorithm>

std::vector<std::string> TParametersStoreTargets::FullSetFiles() const
{
    // With plan copy "p" and company file "c" this gives {p}, or {p, c} with the box ticked;
    // without a plan copy it gives {c}, where c may be the empty name.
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
    // Reached when the full set goes to the plan copy alone: that list then has four writes, one
    // to the copy and these three to the company's file.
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
    // The call stands before `&& written`, so a failure does not short-circuit the writes that
    // follow.
    for (const TParameterWrite& write : writes)
        written = WriteParameterBlock(parameters, write) && written;
    return written;
}

namespace {

// "key=value" lines as rows: the key before the first '=', the value everything after it.
void AppendParameterLines(const std::vector<std::string>& lines, bool onlyNewKeys,
                          std::vector<TParameterRow>& rows)
{
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        // "a=b=c" gives key "a" and value "b=c". A line without '=' becomes a key with an empty
        // value, since substr up to npos takes the whole line.
        std::string key = line.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        // Keys are case-insensitive in the files: "loadtime" there is the same key as "LoadTime".
        const auto sameKey = [&key](const TParameterRow& row) {
            return trv::EqualsNoCase(row.key, key);
        };
        // `rows` also holds what this call has added, so of a key repeated in the override file
        // the first line stays. Without the flag, repeated keys all become rows.
        if (onlyNewKeys && std::any_of(rows.begin(), rows.end(), sameKey))
            continue;
        // Both texts start equal, which marks the row as unedited for WriteChangedParameterRows.
        rows.push_back({std::move(key), value, value});
    }
}

std::optional<std::vector<TParameterRow>> ReadParameterLines(CUserParameters& parameters,
                                                             const std::string& planCopy)
{
    std::vector<std::string> lines;
    std::vector<TParameterRow> rows;
    if (!planCopy.empty()) {
        // After the save the section is read again; should that fail too, the caller gets an empty
        // list and not nullopt.
        if (!trv::GetProfileSection("Parameters", planCopy, lines)) {
            parameters.Save(planCopy);
            trv::GetProfileSection("Parameters", planCopy, lines);
        }
        AppendParameterLines(lines, false, rows);
        return rows;
    }
    const bool own = trv::GetProfileSection("Parameters", ParamsFilePath, lines);
    AppendParameterLines(lines, false, rows);
    const bool maker = !OverrideParamsFilePath.empty() &&
                       trv::GetProfileSection("Parameters", OverrideParamsFilePath, lines);
    if (maker)
        AppendParameterLines(lines, true, rows);
    // One file with the section is enough for a result, even when it yields no rows.
    if (!own && !maker)
        return std::nullopt;
    return rows;
}

} // namespace

std::optional<std::vector<TParameterRow>>
CollectParameterRows(CUserParameters& parameters, const std::string& planCopy, bool everyKey)
{
    std::optional<std::vector<TParameterRow>> rows = ReadParameterLines(parameters, planCopy);
    if (rows && !everyKey)
        std::erase_if(*rows, [](const TParameterRow& row) {
            return !CUserParameters::IsAllowedParam(row.key);
        });
    return rows;
}

bool WriteChangedParameterRows(const std::vector<TParameterRow>& rows,
                               const TParametersStoreTargets& targets)
{
    bool written = true;
    for (const std::string& file : targets.FullSetFiles()) {
        const std::string& path = file.empty() ? ParamsFilePath : file;
        for (const TParameterRow& row : rows) {
            // The comparison is exact, so a change of case or spacing counts as an edit.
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
    // The blocks are saved from `parameters`, which does not know the edited rows yet; saving them
    // after the rows would put the old values back. The edits reach memory through the reload
    // below.
    bool stored = WriteParameterBlocks(parameters, ParameterBlockWrites(targets));
    stored = WriteChangedParameterRows(rows, targets) && stored;
    return parameters.Load(targets.ReloadFile()) && stored;
}
