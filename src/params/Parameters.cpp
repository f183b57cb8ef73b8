/*
 * Loads and saves the planning parameters block by block and owns the one program-wide object that
 * holds them. Load first checks the file, then needs the standard penalty table, and only then
 * reads the blocks and probes the data definitions. Save writes the blocks back and, when given
 * both run times, the results of the run. The block methods defined here resolve an empty file
 * name themselves, so each can also be called alone. UserParameters() reads an atomic pointer that
 * is published here, and comes to FirstUserParameters while that pointer is still null.
 */
#include "params/Parameters.h"

#include "KLV/Fetch.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "params/DictionaryBridge.h"
#include "params/ParameterFiles.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserPrompt.h"

#include <memory>

#ifndef TRV_VERSION_TEXT
#define TRV_VERSION_TEXT "0.0.0.0"
#endif

namespace {

// Map-engine versions come from files of a map engine this program does not use.
constexpr const char* kNoMapVersion = "0.0.0.0";

// Hands back a reference to the argument or to the global path, not a copy, so the result must not
// outlive the caller's string.
const std::string& ParametersFileOrDefault(const std::string& file)
{
    return file.empty() ? ParamsFilePath : file;
}

// Whether the company's data definition exists: opened for consultation only, then closed.
int ProbeDefinition(const char* name)
{
    CFetch fetch;
    int answer = fetch.Init(name, "", "", 0, "", "", "", 1);
    fetch.Close();
    return answer;
}

void ShowFileError(const char* key, const std::string& path)
{
    trv::GetUserPrompt().ShowMessage(key, trv::params::TranslateKeyWithText(key, path),
                                     trv::MessageKind::Error);
}

std::unique_ptr<CUserParameters>& UserParametersHolder()
{
    // Built on the first call, not at program start; the language makes this initialisation run
    // once even when several threads arrive together.
    static std::unique_ptr<CUserParameters> instance = std::make_unique<CUserParameters>();
    return instance;
}

} // namespace

CUserParameters& FirstUserParameters()
{
    CUserParameters* instance = UserParametersHolder().get();
    // The release store pairs with the acquire load in UserParameters(): a thread that sees the
    // pointer also sees the finished object behind it.
    g_userParameters.store(instance, std::memory_order_release);
    return *instance;
}

void ResetUserParameters()
{
    // The assignment destroys the previous object, so references obtained earlier from
    // UserParameters() dangle afterwards. No other thread may be using the parameters during this
    // call.
    UserParametersHolder() = std::make_unique<CUserParameters>();
    g_userParameters.store(UserParametersHolder().get(), std::memory_order_release);
}

bool CUserParameters::Load(const std::string& file)
{
    const std::string& path = ParametersFileOrDefault(file);
    // A missing file reads as all defaults; one that is there and cannot be read as settings
    // must not pass for that.
    const trv::ProfileFileState state = trv::CheckProfileFile(path);
    if (state != trv::ProfileFileState::Readable && state != trv::ProfileFileState::Missing) {
        TRV_TRACE(1, "CUserParameters::Load", "El archivo de parámetros %s %s", path.c_str(),
                  trv::ProfileFileProblem(state));
        // Nothing has been read at this point, so the object keeps the values it had before the
        // call.
        return false;
    }

    int result = PenaltyTable.Load(PntTableFilePath, false);
    if (result == TPenaltyTable::CannotOpen)
        ShowFileError("FileCannotOpen", PntTableFilePath);
    else if (result == TPenaltyTable::BadLineLength)
        ShowFileError("FileReadingError", PntTableFilePath);
    // A failure other than the two above is traced without a message, but it also ends the load
    // before any block is read.
    if (result != TPenaltyTable::Loaded) {
        TRV_TRACE(1, "CUserParameters::Load", "Tabla de penalizaciones %s no valida (%d)",
                  PntTableFilePath.c_str(), result);
        return false;
    }
    // The company's rows are optional: a missing or bad custom file changes nothing.
    PenaltyTable.Load(CustomPntTableFilePath, true);

    LoadMultipliers(path);
    LoadServiceTimes(path);
    LoadWorkingTime(path);
    LoadDrivingRest(path);
    LoadCostFactors(path);
    LoadSchedulingDate(path);
    LoadProfileName(path);
    LoadRoutingParams(path);
    LoadDisplayOptions(path);
    LoadVersions(path);
    LoadInfo(path);
    LoadMainParameters(path);
    straightLineRescalingHeld = false;

    HasCustomerOrdersDefinition = ProbeDefinition("CUSTOMER_ORDERS");
    HasCustomerResourcesDefinition = ProbeDefinition("CUSTOMER_RESOURCES");
    HasSchedulingResultDefinition = ProbeDefinition("CUSTOMER_SCHEDULING_RESULT");
    TRV_TRACE(2, "CUserParameters::Load", "Parametros leidos de %s", path.c_str());
    return true;
}

bool CUserParameters::Save(const std::string& file, int incumbentSeconds, int solutionSeconds,
                           float incumbentValue, float bestValue)
{
    const std::string& path = ParametersFileOrDefault(file);
    // The multipliers are a one-load setting: saving puts them back to neutral and never
    // writes them, so the file's values apply again at the next Load.
    ResetMultipliers();

    // From the second block on, the call stands to the left of && so that it runs even after an
    // earlier failure. With the operands swapped, one failed block would skip all later ones; this
    // way the rest are still written and the result is still false.
    bool saved = SaveServiceTimes(path);
    saved = SaveWorkingTime(path) && saved;
    saved = SaveDrivingRest(path) && saved;
    saved = SaveCostFactors(path) && saved;
    saved = SaveSchedulingDate(path) && saved;
    saved = SaveProfileName(path) && saved;
    saved = SaveRoutingParams(path) && saved;
    saved = SaveDisplayOptions(path) && saved;
    saved = SetVersionParams(path) && saved;

    // With either time at -1, the section and its four members stay as they were.
    if (incumbentSeconds != -1 && solutionSeconds != -1) {
        TiempoIncumbente = trv::FormatC("%d", incumbentSeconds);
        TiempoSolucion = trv::FormatC("%d", solutionSeconds);
        // Two decimals are kept: 1234.567 is stored as "1234.57", and the default 0 as "0.00".
        ValorIncumbente = trv::FormatC("%.02f", incumbentValue);
        ValorMejorGen = trv::FormatC("%.02f", bestValue);
        saved = trv::WriteProfileString("Info", "TiempoSolucion", TiempoSolucion, path) && saved;
        saved =
            trv::WriteProfileString("Info", "TiempoIncumbente", TiempoIncumbente, path) && saved;
        saved = trv::WriteProfileString("Info", "ValorIncumbente", ValorIncumbente, path) && saved;
        saved = trv::WriteProfileString("Info", "ValorMejorGen", ValorMejorGen, path) && saved;
    }
    saved = SaveMainParameters(path) && saved;
    if (!saved)
        TRV_TRACE(1, "CUserParameters::Save", "No se han podido guardar los parametros en %s",
                  path.c_str());
    return saved;
}

void CUserParameters::ResetMultipliers()
{
    LenghtMultiplier = WeightMultiplier = CapacityMultiplier = LongDistanceMultiplier = 1.0f;
    LenghtOffset = WeightOffset = CapacityOffset = LongDistanceOffset = 0.0f;
}

void CUserParameters::LoadMultipliers(const std::string& file)
{
    const std::string& path = ParametersFileOrDefault(file);
    // Resetting first makes a key that is absent from this file neutral, instead of keeping the
    // value of an earlier load.
    ResetMultipliers();
    struct Multiplier
    {
        const char* key;
        float CUserParameters::*member;
    };
    // Pairs each key with its member through a pointer to member. A new entry also needs its
    // neutral value in ResetMultipliers, or an old value would survive a reload.
    static constexpr Multiplier kMultipliers[] = {
        {"LenghtMultiplier", &CUserParameters::LenghtMultiplier},
        {"WeightMultiplier", &CUserParameters::WeightMultiplier},
        {"CapacityMultiplier", &CUserParameters::CapacityMultiplier},
        {"LongDistanceMultiplier", &CUserParameters::LongDistanceMultiplier},
        {"LenghtOffset", &CUserParameters::LenghtOffset},
        {"WeightOffset", &CUserParameters::WeightOffset},
        {"CapacityOffset", &CUserParameters::CapacityOffset},
        {"LongDistanceOffset", &CUserParameters::LongDistanceOffset},
    };
    for (const Multiplier& multiplier : kMultipliers) {
        // The empty default marks an absent key: the member then keeps its neutral 1 or 0. If the
        // file holds only WeightMultiplier=1.5, that member becomes 1.5 and the other seven stay
        // neutral.
        std::string text = ReadParamString("Multipliers", multiplier.key, path, "");
        if (!text.empty())
            this->*multiplier.member = static_cast<float>(trv::ParseDouble(text));
    }
}

void CUserParameters::LoadVersions(const std::string& file)
{
    const std::string& path = ParametersFileOrDefault(file);
    // Read directly from the file, without the override rule that ReadParamString applies to the
    // multipliers.
    ExeVersion = ReadIniString("Version", "ExeVersion", path, "");
    DllMapsVersion = ReadIniString("Version", "DllMapsVersion", path, "");
    MapsVersion = ReadIniString("Version", "MapsVersion", path, "");
}

void CUserParameters::LoadInfo(const std::string& file)
{
    const std::string& path = ParametersFileOrDefault(file);
    TiempoIncumbente = ReadIniString("Info", "TiempoIncumbente", path, "");
    TiempoSolucion = ReadIniString("Info", "TiempoSolucion", path, "");
}

bool CUserParameters::SetVersionParams(const std::string& file)
{
    const std::string& path = ParametersFileOrDefault(file);
    // Replaces the versions read by LoadVersions, so after a save both the object and the file
    // name the program that wrote last, not the one that wrote the file before.
    ExeVersion = TRV_VERSION_TEXT;
    MapsVersion = kNoMapVersion;
    DllMapsVersion = kNoMapVersion;
    bool written = trv::WriteProfileString("Version", "ExeVersion", ExeVersion, path);
    written = trv::WriteProfileString("Version", "MapsVersion", MapsVersion, path) && written;
    written = trv::WriteProfileString("Version", "DllMapsVersion", DllMapsVersion, path) && written;
    return written;
}
