#pragma once

// The pieces of the application's start-up that a run without windows needs: the company, the
// configuration files' paths and the trace.

#include <string>
#include <vector>

// The company a command line names: word 1 after "/BATCH" without its first character, each
// "+" a blank; otherwise "Empresa.ini"'s [Empresa] "Empresa". Empty when there is none.
std::string CompanyFromWords(const std::vector<std::string>& words,
                             const std::string& programFolder);

// The company's alias: its key in [AliasEmpresa] of "Empresa.ini", else the company itself.
std::string CompanyAliasOf(const std::string& company, const std::string& programFolder);

// The company's configuration folder, "<program folder>/<alias>/Configuration/".
std::string CompanyConfigurationFolder(const std::string& programFolder, const std::string& alias);

// Every configuration file path of the parameters from "FileNames.ini" (an empty value, or the
// file missing, gives the default place, in the company's configuration folder for the
// company's own files), and the definitions' file.
void LoadFileNames(const std::string& programFolder, const std::string& alias);
