/*
 * Finds the INI file that holds a named data definition, reads its settings, constants and field
 * lines through a chain of override files, and leaves a CFetch ready to work on its source. Init
 * drives the sequence: choose the files, read constants, then settings, then the type and field
 * lines, join the conditions, and open the source last. Later steps look settings up in the map
 * filled early on, so the order matters. The paths of the process-wide and company files are
 * shared by all objects behind one mutex; everything else is state of the object and is rewritten
 * by Init. Field widths are loaded separately, on first request.
 */
#include "KLV/Fetch.h"

#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "KLV/IniFiles.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"

#include <mutex>

namespace {

// These sizes are capacity hints for the hash maps, not limits on the number of entries.
constexpr int kSettingsBuckets = 101;
constexpr int kFieldBuckets = 1201;
constexpr int kChildIndexBuckets = 11;
constexpr const char* kWhereJoint = "  AND  ";

// The process-wide definitions file and the company override path, shared by every CFetch.
struct DefinitionFiles
{
    // Guards the three strings below; the functions that use them hand out copies, so no reference
    // escapes the lock.
    std::mutex lock;
    std::string dataIniFile;
    std::string customDataKey; // program folder and alias the custom path was worked out for
    std::string customDataPath;
};

DefinitionFiles& SharedFiles()
{
    // A function-local static is built on first use and its initialisation is thread-safe, so
    // callers need no start-up order.
    static DefinitionFiles files;
    return files;
}

// GetSetting returns a reference to this for an absent key, so it has to outlive the call.
const std::string kEmpty;

// A file named by [INCLUDE] or [OVERWRITE] "FILE"; a relative name is taken from the folder of
// the file that names it.
std::string ReadSideFile(const std::string& section, const std::string& namingFile)
{
    const std::string value = ReadIniString(section, "FILE", namingFile, "");
    // Without this return the naming file's folder would be joined with nothing and passed on as
    // if it were a side file; callers test for "".
    if (value.empty())
        return value;
    return trv::ResolvePathCase(trv::JoinPath(trv::GetPathFolder(namingFile), value));
}

// True when the file has any entry in the section.
bool HasSectionEntries(const std::string& section, const std::string& file)
{
    // A section whose first entry is an empty text counts as having none.
    std::vector<std::string> entries;
    return trv::GetProfileSection(section, file, entries) && !entries.empty() &&
           !entries.front().empty();
}

// Adds to what the buffer already holds, so callers empty it first. Repeated keys are kept, not
// merged, and an empty file name or an unreadable section adds nothing.
void AppendRawSection(FetchRawSection& buffer, const std::string& section, const std::string& file)
{
    if (file.empty())
        return;
    std::vector<std::string> entries;
    if (!trv::GetProfileSection(section, file, entries))
        return;
    for (std::string& entry : entries)
        buffer.Add(entry);
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

CFetch::CFetch(CFetch* parent, int disabled) : m_bDisabled(disabled), m_pParent(parent)
{
    // A child copies the file its parent is using at this moment; a later change in the parent
    // does not reach it. Without a parent the text stays empty, which makes every later choice
    // start from the process-wide file.
    m_strInitialDefinitionFile = parent ? parent->m_strDefinitionFile : std::string();
    m_strDefinitionFile =
        m_strInitialDefinitionFile.empty() ? GetDataIniFile() : m_strInitialDefinitionFile;
}

CFetch::~CFetch()
{
    // The result of Close is dropped here, so a caller that must know whether its target was
    // completed has to call Close itself.
    Close();
}

void CFetch::DeleteFetch(CFetch* fetch)
{
    delete fetch;
}

// ---- Definition files --------------------------------------------------------------------

void CFetch::SetDataIniFile(const std::string& fileNamesIni)
{
    const std::string value = ReadIniString("FileNames", "DataIniFile", fileNamesIni, "");
    const std::string name = value.empty() ? std::string("Data.ini") : value;
    // The path is worked out before the lock is taken, so the mutex covers just the assignment.
    const std::string path = trv::ResolvePathCase(trv::JoinPath(GetExeFolder(), name));
    DefinitionFiles& files = SharedFiles();
    std::lock_guard guard(files.lock);
    files.dataIniFile = path;
}

std::string CFetch::GetDataIniFile()
{
    DefinitionFiles& files = SharedFiles();
    {
        // The inner block releases the lock before the fallback path is resolved. The fallback is
        // not stored, so it is worked out again on each call until SetDataIniFile has run.
        std::lock_guard guard(files.lock);
        if (!files.dataIniFile.empty())
            return files.dataIniFile;
    }
    return trv::ResolvePathCase(GetExeFolder() + "Data.ini");
}

std::string CFetch::GetCustomDataIniPath()
{
    const std::string folder = GetExeFolder();
    const std::string alias = trv::GetCompanyAlias();
    // The line break keeps the two parts apart: folder "ab" with alias "c" and folder "a" with
    // alias "bc" give different keys. One result is remembered, so changing the alias, or changing
    // it back, works the path out again.
    const std::string key = folder + '\n' + alias;
    DefinitionFiles& files = SharedFiles();
    std::lock_guard guard(files.lock);
    if (files.customDataKey == key && !files.customDataPath.empty())
        return files.customDataPath;
    // The parts are joined by plain concatenation, so the program folder must end in a separator.
    const std::string companyFolder = alias.empty() ? folder : folder + alias + "/";
    std::string path = trv::FindPathNoCase(companyFolder + "Configuration/CustomData.ini");
    // This fallback is not checked for existence, so the path returned may name a file that is not
    // there.
    if (path.empty())
        path = trv::ResolvePathCase(companyFolder + "CustomData.ini");
    files.customDataKey = key;
    files.customDataPath = path;
    return path;
}

// Sends the next lookups back to the defaults. Objects that already exist keep the definition file
// they copied.
void CFetch::ResetDefinitionFiles()
{
    DefinitionFiles& files = SharedFiles();
    std::lock_guard guard(files.lock);
    files.dataIniFile.clear();
    files.customDataKey.clear();
    files.customDataPath.clear();
}

int CFetch::SelectDefinitionFile(const std::string& explicitFile, std::string& includeFile,
                                 std::string& overwriteFile)
{
    // An explicit file is accepted without checking that it holds the definition; Init notices a
    // missing one when ReadType finds no TYPE. The company file is not considered for the choice,
    // yet GetDefinitionFiles still places it ahead of the explicit file in the chain.
    if (!explicitFile.empty()) {
        m_strDefinitionFile = trv::ResolvePathCase(explicitFile);
        includeFile = ReadSideFile("INCLUDE", m_strDefinitionFile);
        overwriteFile = ReadSideFile("OVERWRITE", m_strDefinitionFile);
        return 1;
    }
    // Start again from the object's own file: an earlier Init of the same object may have
    // chosen the company file or an explicit one.
    m_strDefinitionFile =
        m_strInitialDefinitionFile.empty() ? GetDataIniFile() : m_strInitialDefinitionFile;
    includeFile.clear();
    overwriteFile.clear();

    // For the name "ORDERS" the section looked for is "ORDERS_FORMAT".
    const std::string formatSection = m_strName + "_FORMAT";
    const std::string customFile = GetCustomDataIniPath();
    if (!customFile.empty()) {
        includeFile = ReadSideFile("INCLUDE", customFile);
        overwriteFile = ReadSideFile("OVERWRITE", customFile);
        // Any entry in the section is enough for the company file or its INCLUDE file to be
        // chosen, whereas the object's own file, tried last, must have a TYPE. The OVERWRITE file
        // is not searched: it can change a definition found elsewhere, but not supply one.
        if (HasSectionEntries(formatSection, customFile)) {
            m_strDefinitionFile = customFile;
            return 1;
        }
        if (!includeFile.empty() && HasSectionEntries(formatSection, includeFile)) {
            m_strDefinitionFile = includeFile;
            return 1;
        }
    }
    return ReadIniString(formatSection, "TYPE", m_strDefinitionFile, "").empty() ? 0 : 1;
}

FetchTextArray CFetch::GetDefinitionFiles() const
{
    const std::string customFile = GetCustomDataIniPath();
    FetchTextArray chain;
    auto append = [&chain](const std::string& file) {
        // A file named twice keeps its first, stronger place in the chain.
        if (!file.empty() && chain.Find(file) < 0)
            chain.Add(file);
    };
    append(m_strOverwriteFile);
    append(customFile);
    append(m_strIncludeFile);
    // When the company file was chosen it is already in the chain, so the process-wide file takes
    // the last place and still supplies what the company leaves out. When the INCLUDE file was
    // chosen, this append is a duplicate and the process-wide file is not in the chain.
    append(m_strDefinitionFile == customFile ? GetDataIniFile() : m_strDefinitionFile);
    return chain;
}

void CFetch::ReadChainSection(FetchTextMap& result, const std::string& section, int hashSize,
                              bool keepExisting, const FetchTextMap& constants) const
{
    // The chain is built from the INCLUDE and OVERWRITE members, so SelectDefinitionFile must have
    // filled them before this is called.
    ReadIniSection(GetDefinitionFiles(), result, section, hashSize, keepExisting, constants);
}

// ---- Init --------------------------------------------------------------------------------

int CFetch::Init(const std::string& name, const std::string& date,
                 const std::string& schedulingRange, int mode, const std::string& file,
                 const std::string& extraWhere, const std::string& extraWriteIf, int followLinks,
                 CAdoDB* connection, const std::string& connectionString,
                 const std::string& definitionFile, CFetchConditionBuilder* conditionBuilder,
                 int noOpen, int ignoreFile)
{
    // Stays 0 on every early return, including the successful one of a disabled object, and
    // becomes 1 at the end even when opening the source failed. Callers must therefore go by the
    // result, not by this flag.
    m_bInitialised = 0;
    m_nMode = mode;
    m_bFollowLinks = followLinks;
    m_strFile = file;
    m_strConnectionString = connectionString;
    m_strName = name;
    m_strDateArgument = date;
    m_strSchedulingRange = schedulingRange;
    m_mapFieldCache.clear();
    m_mapFieldCache.reserve(kSettingsBuckets);
    m_nCacheHits = 0;
    m_nCacheMisses = 0;
    m_bNoFieldCache = 0;

    if (m_bDisabled)
        return 1;

    if (!SelectDefinitionFile(definitionFile, m_strIncludeFile, m_strOverwriteFile))
        return 0;

    // Constants come first because the settings and field lines are read with them; their own
    // section is read with an empty map.
    ReadChainSection(m_mapConstants, "CONST_VALUES", kSettingsBuckets, false, FetchTextMap());
    ReadChainSection(m_mapFormat, name + "_FORMAT", kSettingsBuckets, false, m_mapConstants);
    m_bFieldsClassified = 0; // the field lines are classified again for these settings

    m_strModeSetting = GetSetting("MODE");
    if (mode == FETCH_MODE_READ && m_strModeSetting == "WRITE")
        return 0;

    // Sets m_nKind, which ReadFieldSection tests, so the two calls cannot be swapped.
    if (!ReadType()) {
        TRV_TRACE(1, "CFetch::Init", "No Read Type");
        return 0;
    }
    ReadFieldSection();

    if (m_bFollowLinks) {
        // Clearing the vector destroys the children of an earlier Init, and their destructors
        // close them. The index goes with it, since its numbers point into that vector.
        m_arrChildren.clear();
        m_mapChildIndex.clear();
        m_mapChildIndex.reserve(kChildIndexBuckets);
    }

    // The definition's own condition is kept apart from the one joined with the caller's extra
    // text.
    m_strOwnWhere = GetSetting("WHERE");
    m_strWhere = JoinConditions(m_strOwnWhere, extraWhere);
    m_strWriteIf = JoinConditions(GetSetting("WRITE_IF"), extraWriteIf);
    if (mode == FETCH_MODE_WRITE)
        BuildWriteIf(m_strWriteIf, conditionBuilder);

    // Emptied first: an object initialised again (a LIST reader moving to its next child)
    // must not carry the requirements of the definition before.
    m_arrRequirements.SetSize(0);
    AppendCommaItems(GetSetting("REQUIREMENTS"), m_arrRequirements);
    m_arrSources.SetSize(0);
    AppendCommaItems(GetSetting("SOURCE"), m_arrSources);

    AskQuestion();

    if (!GetSpecialFormats(m_strIncludeFile))
        return 0;
    BuildExtension();

    m_strPreSql = GetSetting("PRE_EXECUTE_SQL_SENTENCE");
    m_strPostSql = GetSetting("POST_EXECUTE_SQL_SENTENCE");
    m_strPostCommand = GetSetting("POST_EXECUTE_COMMAND");
    m_nRecordsPassed = 0;
    m_bRecordFailed = false;
    m_strPostConcatFiles = GetSetting("POST_CONCAT_FILES");
    ReadListSeparator();
    ReadVariablesSection(m_bufVariables, "_VARIABLES");
    ReadVariablesSection(m_bufOrderLineVariables, "_ORDERLINES_VARIABLES");

    int result = 1;
    if (!noOpen) {
        // With ignoreFile the open receives no file name, although m_strFile keeps the one given.
        result = OpenSource(ignoreFile ? std::string() : file, connection, conditionBuilder);
        const std::string& description = GetSetting("DESCRIPTION");
        // The text before the first comma is the error text and the rest the description: "No
        // orders,Orders, daily" gives "No orders" and "Orders, daily". Without a comma the whole
        // text is the error text, because substr accepts npos as its length.
        const std::size_t comma = description.find(',');
        m_strErrorText = description.substr(0, comma);
        m_strDescription =
            comma == std::string::npos ? std::string() : description.substr(comma + 1);
    }
    m_bInitialised = 1;
    return result;
}

std::string CFetch::JoinConditions(const std::string& own, const std::string& extra)
{
    if (extra.empty())
        return own;
    if (own.empty())
        return extra;
    // "A=1" and "B=2" give "A=1  AND  B=2"; an empty side adds no connector.
    return own + kWhereJoint + extra;
}

int CFetch::IsDefined(const std::string& name)
{
    // The name and the chosen definition file change on the object, while the side files go into
    // locals and leave the members of an earlier Init untouched.
    m_strName = name;
    std::string includeFile;
    std::string overwriteFile;
    return SelectDefinitionFile("", includeFile, overwriteFile);
}

void CFetch::AskQuestion()
{
    m_strAskQuestion = GetSetting("FETCH_ASK");
    // Emptied before asking, so a cancelled prompt leaves no answer from an earlier Init; Init
    // carries on either way.
    m_strAskAnswer.clear();
    if (m_strAskQuestion.empty())
        return;
    std::string answer;
    if (trv::GetUserPrompt().AskText("FetchAskValue", m_strAskQuestion, answer))
        m_strAskAnswer = answer;
}

// ---- Settings ----------------------------------------------------------------------------

void CFetch::AppendCommaItems(const std::string& text, FetchTextArray& items)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            items.Add(text.substr(start));
            return;
        }
        items.Add(text.substr(start, comma - start));
        // For "a,b," the start reaches 4, the size of the text, and the loop ends without adding
        // an empty last item.
        start = comma + 1;
    }
}

// The reference points into m_mapFormat and must not be kept across an Init. An absent key and one
// with an empty value look the same to the caller.
const std::string& CFetch::GetSetting(const std::string& key) const
{
    const auto found = m_mapFormat.find(key);
    return found == m_mapFormat.end() ? kEmpty : found->second;
}

int CFetch::KindOfType(const std::string& type)
{
    struct TypeKind
    {
        const char* word;
        int kind;
    };
    // Several words share one kind; m_strType keeps the word itself for code that has to tell them
    // apart.
    static constexpr TypeKind kKinds[] = {
        {"ASCII", FETCH_KIND_ASCII},
        {"DATABASE", FETCH_KIND_DATABASE},
        {"FIXED", FETCH_KIND_FIXED},
        {"LIST", FETCH_KIND_LIST},
        {"INI", FETCH_KIND_INI},
        {"INI_OVERWRITE", FETCH_KIND_INI},
        {"SQL", FETCH_KIND_SQL},
        {"EXCEL", FETCH_KIND_SQL},
        {"ORACLE", FETCH_KIND_SQL},
        {"MYSQL", FETCH_KIND_SQL},
        {"NAV", FETCH_KIND_SQL},
        {"PROGRESS", FETCH_KIND_SQL},
        {"INFORMIX", FETCH_KIND_SQL},
        {"FOLDER", FETCH_KIND_FOLDER},
        {"FETCH_CALCULATED", FETCH_KIND_CALCULATED},
        {"XML", FETCH_KIND_XML},
        {"JSON", FETCH_KIND_JSON},
    };
    for (const TypeKind& entry : kKinds)
        if (type == entry.word)
            return entry.kind;
    return FETCH_KIND_UNKNOWN;
}

// Both failures fill m_strLastError and the trace, but a missing TYPE stays silent for the person,
// while an unknown word is also shown as an error message.
int CFetch::ReadType()
{
    const std::string section = m_strName + "_FORMAT";
    m_strType = GetSetting("TYPE");
    if (m_strType.empty()) {
        m_strLastError =
            TranslateFormat("FormatNotFound", "TYPE", section.c_str(), m_strDefinitionFile.c_str());
        TRV_TRACE(1, "CFetch::ReadType", "ReadType, %s", m_strLastError.c_str());
        return 0;
    }
    m_nKind = KindOfType(m_strType);
    if (m_nKind != FETCH_KIND_UNKNOWN)
        return 1;
    m_strLastError = TranslateFormat("DataTypeNotFound", m_strName.c_str(), section.c_str(),
                                     m_strDefinitionFile.c_str());
    trv::GetUserPrompt().ShowMessage("DataTypeNotFound", m_strLastError, trv::MessageKind::Error);
    TRV_TRACE(1, "CFetch::ReadType", "ReadType, %s", m_strLastError.c_str());
    return 0;
}

void CFetch::ReadFieldSection()
{
    m_strIncludeSection = GetSetting("INCLUDE_SECTION");
    // A LIST leaves here with m_mapFields untouched.
    if (m_nKind == FETCH_KIND_LIST)
        return;
    // The included lines first; the definition's own lines replace those of the same name.
    if (!m_strIncludeSection.empty())
        ReadChainSection(m_mapFields, m_strIncludeSection, kFieldBuckets, false, m_mapConstants);
    // Existing lines are kept only when the included section was read just before; otherwise lines
    // of an earlier definition would remain.
    ReadChainSection(m_mapFields, m_strName, kFieldBuckets, !m_strIncludeSection.empty(),
                     m_mapConstants);
}

void CFetch::BuildWriteIf(std::string& writeIf, CFetchConditionBuilder* builder)
{
    const std::string& setting = GetSetting("BUILD_WRITE_IF");
    // Without a builder the setting has no effect, and a cancelled dialog or an empty answer
    // likewise leaves the condition as it was.
    if (setting.empty() || !builder)
        return;
    const std::size_t comma = setting.find(',');
    const std::string builderName = setting.substr(0, comma);
    const std::string rest = comma == std::string::npos ? std::string() : setting.substr(comma + 1);
    builder->SetInputs(builderName, rest, GetSetting("STRINGSEPARATOR"));
    if (!builder->DoModal())
        return;
    const std::string built = builder->GetCondition();
    if (built.empty())
        return;
    // The brackets keep an OR inside either part from mixing with the AND: "X=1" built over "Y=2"
    // gives "( X=1 ) AND ( Y=2 )".
    writeIf = writeIf.empty() ? built : "( " + built + " ) AND ( " + writeIf + " )";
}

// ---- Widths and raw sections -------------------------------------------------------------

void CFetch::ReadMaximumCharacters()
{
    m_mapMaxChars.clear();
    m_mapMaxChars.reserve(kSettingsBuckets);
    const std::string customFile = GetCustomDataIniPath();
    // The company file is read last, so its widths replace those of the same field. INCLUDE and
    // OVERWRITE files are not consulted for widths.
    for (const std::string& file : {m_strDefinitionFile, customFile}) {
        std::vector<std::string> entries;
        if (file.empty() || !trv::GetProfileSection("MAXIMUM_CHARACTERS", file, entries))
            continue;
        for (const std::string& entry : entries) {
            const std::size_t equals = entry.find('=');
            if (equals == std::string::npos)
                continue;
            m_mapMaxChars[entry.substr(0, equals)] = trv::ParseInt(entry.substr(equals + 1));
        }
    }
    m_bMaxCharsLoaded = 1;
    // The new stamp makes the widths remembered in the field lines stale, so each is looked up
    // again on its next use.
    ++m_nMaxCharsStamp;
}

int CFetch::ReloadLineMaxChars(FetchFieldLine& line)
{
    // Loading must come before the comparison because it changes the stamp: a line stamped 1 is
    // refreshed once the load has moved the counter to 2.
    if (!m_bMaxCharsLoaded)
        ReadMaximumCharacters();
    if (line.maxCharsStamp != m_nMaxCharsStamp) {
        line.maxChars = GetMaxChars(line.name, 1);
        line.maxCharsStamp = m_nMaxCharsStamp;
    }
    return line.maxChars;
}

int CFetch::GetMaxChars(const std::string& field, int useDefault)
{
    if (!m_bMaxCharsLoaded)
        ReadMaximumCharacters();
    auto found = m_mapMaxChars.find(field);
    if (found != m_mapMaxChars.end())
        return found->second;
    // Here -1 means that the field has no width of its own, even if a default exists.
    if (!useDefault)
        return -1;
    found = m_mapMaxChars.find("MAXCHARS_DEFAULT");
    return found == m_mapMaxChars.end() ? -1 : found->second;
}

// Collects the entries of the included section first, from the definitions, INCLUDE and company
// files, then those of the definition's own section in the opposite file order. Nothing is merged,
// so a key can occur several times and its position in the buffer is all that tells the entries
// apart.
void CFetch::ReadVariablesSection(FetchRawSection& buffer, const std::string& suffix)
{
    buffer.SetSize(0);
    const std::string customFile = GetCustomDataIniPath();
    const std::string& definitionFile = m_strDefinitionFile;
    const std::string& includeFile = m_strIncludeFile;
    if (!m_strIncludeSection.empty()) {
        const std::string section = m_strIncludeSection + suffix;
        AppendRawSection(buffer, section, definitionFile);
        if (includeFile != definitionFile)
            AppendRawSection(buffer, section, includeFile);
        if (customFile != definitionFile)
            AppendRawSection(buffer, section, customFile);
    }
    const std::string section = m_strName + suffix;
    // The definitions file is appended at the end, so the other two are skipped when they are that
    // same file.
    if (customFile != definitionFile)
        AppendRawSection(buffer, section, customFile);
    if (includeFile != definitionFile)
        AppendRawSection(buffer, section, includeFile);
    AppendRawSection(buffer, section, definitionFile);
}

void CFetch::LoadRawSection(const std::string& section)
{
    m_bufRawSection.SetSize(0);
    const std::string customFile = GetCustomDataIniPath();
    // Each file once per section, in the order include, definitions, company.
    FetchTextArray files;
    for (const std::string& file : {m_strIncludeFile, m_strDefinitionFile, customFile})
        if (!file.empty() && files.Find(file) < 0)
            files.Add(file);
    // The included section is taken from all files before the requested one, so the requested
    // section's entries come later in the buffer.
    if (!m_strIncludeSection.empty())
        for (const std::string& file : files)
            AppendRawSection(m_bufRawSection, m_strIncludeSection, file);
    for (const std::string& file : files)
        AppendRawSection(m_bufRawSection, section, file);
}
