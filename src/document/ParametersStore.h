#pragma once

#include <optional>
#include <string>
#include <vector>

class CUserParameters;

// Where the planning parameters dialog writes at OK. A plan loaded from a plan file keeps its
// own copy of the parameters: the full set goes there, and into the company's parameters file
// only when the user asks for it; the blocks the company shares with every plan (weighting,
// scheduling options, main block) always reach the company's file.
struct TParametersStoreTargets
{
    // The plan's parameters copy; empty when the plan was not loaded from a plan file.
    std::string planCopy;
    // The box "also save into the company's parameters file" is ticked.
    bool alsoCompanyFile = false;
    // The company's parameters file; empty means ParamsFilePath.
    std::string companyFile;

    bool FromPlanFile() const { return !planCopy.empty(); }
    bool CompanyGetsFullSet() const { return !FromPlanFile() || alsoCompanyFile; }
    // The files that receive the full set and the edited free rows, plan copy first.
    std::vector<std::string> FullSetFiles() const;
    // The file the parameters are read back from after the writes.
    const std::string& ReloadFile() const { return FromPlanFile() ? planCopy : companyFile; }
};

enum class TParameterBlock
{
    fullSet,
    weighting,
    scheduling,
    mainBlock,
};

struct TParameterWrite
{
    TParameterBlock block = TParameterBlock::fullSet;
    std::string file;

    bool operator==(const TParameterWrite&) const = default;
};

// The block writes of one OK, in order.
std::vector<TParameterWrite> ParameterBlockWrites(const TParametersStoreTargets& targets);

// Runs the writes with the parameters' block writers; false when any key was not written.
bool WriteParameterBlocks(CUserParameters& parameters, const std::vector<TParameterWrite>& writes);

// One row of the free parameter editor: its key, the value as loaded and as shown now.
struct TParameterRow
{
    std::string key;
    std::string loadedValue;
    std::string value;
};

// The rows the free parameter editor offers, in file order: the [Parameters] lines of the plan
// copy (written from `parameters` first when it has no such section), or else those of the
// company's file followed by the override file's keys it lacks. Only allowed keys unless
// `everyKey`. None when no file has the section: the editor then keeps its rows.
std::optional<std::vector<TParameterRow>>
CollectParameterRows(CUserParameters& parameters, const std::string& planCopy, bool everyKey);

// Writes [Parameters] key=value of every row whose value differs from its loaded text into the
// full-set files; false when any key was not written.
bool WriteChangedParameterRows(const std::vector<TParameterRow>& rows,
                               const TParametersStoreTargets& targets);

// The files of one OK: the blocks, then the edited rows (they win for their keys), then the
// parameters read back from the plan copy or the company's file, so memory, files and the next
// plan save agree. False when a write or the reload failed.
bool StoreParameters(CUserParameters& parameters, const TParametersStoreTargets& targets,
                     const std::vector<TParameterRow>& rows);
