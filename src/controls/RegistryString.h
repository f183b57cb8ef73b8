#pragma once

#include <string>

// Writes the text as a string value of the key (a path under the current user's root, created
// when missing); an empty value name sets the key's default value. 1 only when the value was
// written and the store saved, else 0.
int WriteRegistryString(const std::string& keyPath, const std::string& text,
                        const std::string& valueName = std::string());
