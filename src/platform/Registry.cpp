/*
 * Stores registry-style values in one INI file: root and key become a section name, the value name
 * becomes the INI key, and type and data are packed into a single line of text. Writing encodes
 * and hands the line to the profile functions; reading fetches the section's lines, finds the name
 * and decodes. EncodeValue and DecodeValue must change together, since the text's prefix alone
 * tells which type was stored.
 */
#include "platform/Registry.h"

#include "platform/Path.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/XdgFolders.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace trv {

namespace {

// CurrentUser with "Software/App/" gives "HKEY_CURRENT_USER\Software\App": both slash styles and
// trailing separators lead to the same section. An empty key leaves the root name followed by one
// backslash.
std::string SectionName(RegistryRoot root, std::string_view key)
{
    std::string name;
    switch (root) {
    case RegistryRoot::CurrentUser:
        name = "HKEY_CURRENT_USER";
        break;
    case RegistryRoot::LocalMachine:
        name = "HKEY_LOCAL_MACHINE";
        break;
    case RegistryRoot::ClassesRoot:
        name = "HKEY_CLASSES_ROOT";
        break;
    }
    std::string path(key);
    for (char& character : path) {
        if (character == '/')
            character = '\\';
    }
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return name + "\\" + path;
}

// An INI line needs text before its '=', so the unnamed value is kept under "@".
std::string ValueKey(std::string_view valueName)
{
    return valueName.empty() ? std::string("@") : std::string(valueName);
}

std::string EncodeValue(unsigned type, std::string_view data)
{
    if (type == kRegistryString || type == kRegistryExpandString) {
        // String data ends at its first zero byte, so a terminator counted in the data is not
        // stored.
        std::string text(data);
        const std::size_t end = text.find('\0');
        if (end != std::string::npos)
            text.erase(end);
        return (type == kRegistryExpandString ? "expand:\"" : "\"") + text + "\"";
    }
    // The four bytes are read lowest first: 2C 01 00 00 becomes "dword:0000012c". A number of any
    // other size takes the hex form below, which keeps its type and bytes.
    if (type == kRegistryNumber && data.size() == 4) {
        std::uint32_t number = 0;
        for (int index = 3; index >= 0; --index)
            number = (number << 8) | static_cast<unsigned char>(data[index]);
        return FormatC("dword:%08x", number);
    }
    // Type 3 with bytes 01 FF gives "hex(3):01,ff"; empty data leaves nothing after the colon.
    std::string text = FormatC("hex(%u):", type);
    for (std::size_t index = 0; index < data.size(); ++index)
        text += FormatC(index ? ",%02x" : "%02x", static_cast<unsigned char>(data[index]));
    return text;
}

bool DecodeValue(std::string_view text, unsigned& type, std::string& data)
{
    data.clear();
    // Nine characters are the 8-character prefix plus a closing quote; with fewer, the opening
    // quote would pass as the closing one and size() - 9 would wrap around.
    if (text.starts_with("expand:\"") && text.size() >= 9 && text.back() == '"') {
        type = kRegistryExpandString;
        data = std::string(text.substr(8, text.size() - 9));
        return true;
    }
    if (text.starts_with("dword:")) {
        const std::uint32_t number = static_cast<std::uint32_t>(
            std::strtoul(std::string(text.substr(6)).c_str(), nullptr, 16));
        type = kRegistryNumber;
        for (int index = 0; index < 4; ++index)
            data += static_cast<char>((number >> (8 * index)) & 0xFF);
        return true;
    }
    if (text.starts_with("hex(")) {
        const std::size_t close = text.find("):");
        if (close == std::string_view::npos)
            return false;
        type = static_cast<unsigned>(ParseInt(text.substr(4, close - 4)));
        std::string_view bytes = text.substr(close + 2);
        while (!bytes.empty()) {
            const std::size_t comma = bytes.find(',');
            const std::string byte(bytes.substr(0, comma));
            data += static_cast<char>(std::strtoul(byte.c_str(), nullptr, 16));
            if (comma == std::string_view::npos)
                break;
            bytes.remove_prefix(comma + 1);
        }
        return true;
    }
    // Text without a known prefix counts as a plain string, quoted or not. The length check stops
    // a lone quote from serving as both ends.
    type = kRegistryString;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    data = std::string(text);
    return true;
}

} // namespace

std::string GetRegistryFilePath()
{
    return JoinPath(JoinPath(GetXdgConfigHome(), "Trevantor"), "registry.ini");
}

bool ReadRegistry(RegistryRoot root, std::string_view key, std::string_view valueName,
                  unsigned& type, std::string& data)
{
    // The section's raw lines keep the quotes that tell a string from other data.
    std::vector<std::string> entries;
    if (!GetProfileSection(SectionName(root, key), GetRegistryFilePath(), entries))
        return false;
    const std::string wanted = ValueKey(valueName);
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        // The first line with the name decides, whatever its letter case; if it fails to decode,
        // later duplicates are not tried.
        if (equals != std::string::npos && EqualsNoCase(entry.substr(0, equals), wanted))
            return DecodeValue(std::string_view(entry).substr(equals + 1), type, data);
    }
    return false;
}

bool WriteRegistry(RegistryRoot root, std::string_view key, std::string_view valueName,
                   unsigned type, std::string_view data)
{
    const std::string path = GetRegistryFilePath();
    std::error_code error;
    // The folder has to exist before the file can be created. The error code keeps a filesystem
    // failure from throwing; the result reported is that of the write.
    std::filesystem::create_directories(GetPathFolder(path), error);
    return WriteProfileString(SectionName(root, key), ValueKey(valueName), EncodeValue(type, data),
                              path);
}

} // namespace trv
