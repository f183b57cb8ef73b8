#pragma once

// A conditioning-zones table in an embedded SQLite database reached through ODBC, as a company
// keeps it, and the definitions file that points the zones at it.

#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace trv::test {

// The SQLite ODBC driver: its registered name, else its library; empty without one.
inline std::string SqliteOdbcDriver()
{
    if (std::system("/usr/bin/odbcinst -q -d -n SQLite3 > /dev/null 2>&1") == 0)
        return "SQLite3";
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib"))
        if (std::filesystem::exists(entry.path() / "odbc/libsqlite3odbc.so"))
            return (entry.path() / "odbc/libsqlite3odbc.so").string();
    return {};
}

// The output of one statement run by the sqlite3 program, rows one a line.
inline std::string RunSqlite(const std::string& database, const std::string& statement)
{
    const std::string command = "/usr/bin/sqlite3 '" + database + "' \"" + statement + "\" 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// The demo company's database made from its script as `database`, and the bundled definitions
// pointed at it written as `definitions`; false without the driver or sqlite3.
inline bool MakeCompanyDatabase(const std::string& database, const std::string& definitions)
{
    const std::string driver = SqliteOdbcDriver();
    if (driver.empty() || std::system("/usr/bin/sqlite3 -version > /dev/null 2>&1") != 0)
        return false;
    const std::string make = "/usr/bin/sqlite3 '" + database + "' < '" + trv::test::TestDataDir() +
                             "/../../samples/Demo/Database.sql'";
    if (std::system(make.c_str()) != 0)
        return false;
    std::ifstream in(trv::test::ProgramDir() + "/Data.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t section = text.find("[DEFAULT]\n");
    if (section == std::string::npos)
        return false;
    text.insert(section + 10,
                "CONNECTION_STRING=Driver=" + driver + ";Database=" + database + "\n");
    std::ofstream(definitions, std::ios::binary) << text;
    return true;
}

class EmbeddedZonesTable
{
  public:
    // Creates the table "ZC" in `database`; the definitions text is Definitions().
    explicit EmbeddedZonesTable(std::string database) : m_database(std::move(database))
    {
        m_driver = SqliteOdbcDriver();
        if (!Available())
            return;
        RunSqlite(m_database,
                  "CREATE TABLE ZC (ID INTEGER PRIMARY KEY AUTOINCREMENT, COORDLON DOUBLE, "
                  "COORDLAT DOUBLE, TIPO_ZONA INTEGER, NOMBRE_CONDICIONANTE VARCHAR(100), "
                  "VALOR_CONDICIONANTE_TXT VARCHAR(255), VALOR_CONDICIONANTE VARCHAR(255), "
                  "POLIGONO TEXT, RADIO DOUBLE, CLIENTE VARCHAR(100), ACTIVADO INTEGER)");
    }

    // The driver and the sqlite3 program are installed by tools/install-deps.sh.
    bool Available() const
    {
        return !m_driver.empty() && std::system("/usr/bin/sqlite3 -version > /dev/null 2>&1") == 0;
    }

    std::string Definitions() const
    {
        std::string text = "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/MM/"
                           "YYYY\n[DECIMALS]\nDEFAULT=6\n[DEFAULT]\nDECIMAL_SEP=.\n";
        for (const char* name : {"ZONASCONDICIONANTES_READ", "ZONASCONDICIONANTES_WRITE"}) {
            text += std::string("[") + name +
                    "_FORMAT]\nTYPE=DATABASE\nFILENAME=Driver=" + m_driver +
                    ";Database=" + m_database +
                    "\nTABLENAME=ZC\nKEY=ID\nREQUIREMENTS=VALOR_CONDICIONANTE\n[" + name + "]\n";
            for (const char* field :
                 {"ID", "COORDLON", "COORDLAT", "TIPO_ZONA", "NOMBRE_CONDICIONANTE",
                  "VALOR_CONDICIONANTE_TXT", "VALOR_CONDICIONANTE", "POLIGONO", "RADIO", "CLIENTE",
                  "ACTIVADO"})
                text += std::string(field) + "=" + field + "\n";
        }
        return text;
    }

    std::string Query(const std::string& statement) const
    {
        return RunSqlite(m_database, statement);
    }

  private:
    std::string m_database;
    std::string m_driver;
};

} // namespace trv::test
