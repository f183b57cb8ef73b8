#pragma once

// The messages the loopback mail server stored, and their reading back by Python's email
// package as a receiver would.

#include "NetPeers.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string SpooledBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stored messages that hold the text.
inline std::vector<std::string> SpooledWith(const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(NetPeers::SmtpSpool()))
        if (entry.path().extension() == ".eml" &&
            SpooledBytes(entry.path().string()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// Reads the message back into `folder`: "headers" (raw names in order), "subject" (decoded),
// "body", and "attachment-N" with "attachment-N.name".
inline void ReadBackMail(const std::string& message, const TemporaryFolder& folder)
{
    const std::string script =
        (std::filesystem::path(trv::test::NetPeersScript()).parent_path() / "mail_readback.py")
            .string();
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + message + "' '" + folder.File("") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
