/*
 * Reports the boolean success of WriteRegistryValue as 1 or 0 to callers.
 */
#include "controls/RegistryString.h"

#include "KLV/FileTypes.h"

int WriteRegistryString(const std::string& keyPath, const std::string& text,
                        const std::string& valueName)
{
    return WriteRegistryValue(keyPath, valueName, text, true) ? 1 : 0;
}
