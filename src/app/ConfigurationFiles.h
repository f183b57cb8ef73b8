#pragma once

// Where the configuration files are: "FileNames.ini" beside the program, a built-in layout
// without it, and the fallbacks for files that do not exist; the company file "Empresa.ini";
// the unit texts and the help file (the reports folder is in document/ReportMenus.h).
//
// The company's own files lie in its configuration folder, "<program folder>/<alias>/
// Configuration/"; its parameters there are named by its alias ("ACMEParams.ini"), as a plan
// loads them.

#include <string>
#include <vector>

// The shell's own paths (the parameters' files are in params/ParameterFiles.h).
struct ShellPaths
{
    std::string profilesDefinition; // "ProfilesDefinition", default "Profile.def"
    std::string profilesFolder;     // "ProfilesDir", default "Profiles/"
    std::string hourSpeeds;         // the company's "HourSpeeds.txt"
    std::string filters;            // "FiltersFile", default the company's "Filters.ini"
};

ShellPaths& GetShellPaths();
// Every shell path empty (tests start clean).
void ResetShellPaths();

// The company a command line names: after "/BATCH" its second word; after "/EMPRESA" words two
// to six joined by blanks and trimmed; each word without its first character, every "+" a blank.
// Empty when the words name none.
std::string CompanyFromCommandLine(const std::vector<std::string>& words);

// "Empresa.ini" beside the program, found whatever its letter case; empty when missing.
std::string CompanyFilePath(const std::string& programFolder);

// [Empresa] "Empresa" of the company file: the company when the command line names none.
std::string DefaultCompanyOf(const std::string& programFolder);

// The company's alias: its key in [AliasEmpresa] of "Empresa.ini", else the company itself.
std::string CompanyAliasOf(const std::string& company, const std::string& programFolder);

// The company's configuration folder, "<program folder>/<alias>/Configuration/".
std::string CompanyConfigurationFolder(const std::string& programFolder, const std::string& alias);

// Sets every configuration path, the definitions' and the requirements' files.
void LoadFileNames(const std::string& programFolder, const std::string& company,
                   const std::string& alias);

// The nine unit texts of the configuration file's [Configuration] to the dictionary, the time
// unit also as the unit of minutes.
void LoadUnits();

// The help file: "CHM_PATH" of [HELP], else "<program><name>.chm", else
// "<program>HELP/<name>.chm" with the executable's name; the first that exists. Unchanged when
// none does.
void SetHelpFilePath();
