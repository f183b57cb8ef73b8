/*
 * Runs a Python script as a child process and exchanges files with it in one folder. The
 * constructor writes the script steps, spawns the process and polls for the port file, so a test
 * can connect as soon as the object exists. Reading the log first waits for the process to end, so
 * the client's session should be over by then.
 */
#pragma once

#include "NetPeers.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// Our scripted mail server (tests/support/smtp_script_peer.py) serving one connection; the lines
// it received are read once it has ended.
class ScriptedSmtpPeer
{
  public:
    explicit ScriptedSmtpPeer(const std::vector<std::string>& script)
    {
        std::ofstream file(m_folder.File("script"));
        for (const std::string& step : script)
            file << step << '\n';
        // Closing flushes the steps to disk before the child process can open the file.
        file.close();
        const std::string program =
            (std::filesystem::path(trv::test::NetPeersScript()).parent_path() /
             "smtp_script_peer.py")
                .string();
        std::vector<std::string> words = {"/usr/bin/python3",
                                          program,
                                          "--script",
                                          m_folder.File("script"),
                                          "--port-file",
                                          m_folder.File("port"),
                                          "--log",
                                          m_folder.File("log")};
        // These pointers refer into the strings of `words`, which must stay unchanged until the
        // spawn; the closing null ends the argument list.
        std::vector<char*> arguments;
        for (std::string& word : words)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_pid, arguments[0], nullptr, nullptr, arguments.data(), environ),
                  0);
        // Waits at most 200 × 25 ms = 5 seconds.
        for (int tries = 0; tries < 200 && !std::filesystem::exists(m_folder.File("port")); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(m_folder.File("port")) >> m_port;
        EXPECT_NE(m_port, 0) << "the scripted peer did not start";
    }

    ~ScriptedSmtpPeer() { Finish(); }

    unsigned short Port() const { return m_port; }

    // Waits for the peer to end (a few seconds at most) and returns the lines it received.
    std::vector<std::string> Received()
    {
        Finish();
        std::vector<std::string> lines;
        std::ifstream file(m_folder.File("log"));
        // The host name after EHLO is dropped, so "EHLO somehost" becomes "EHLO" and expectations
        // hold on any machine.
        for (std::string line; std::getline(file, line);)
            lines.push_back(line.starts_with("EHLO ") ? "EHLO" : line);
        return lines;
    }

  private:
    void Finish()
    {
        // Nothing to wait for after a failed spawn or an earlier call, as when the destructor
        // follows Received().
        if (m_pid <= 0)
            return;
        int status = 0;
        for (int tries = 0; tries < 200 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // If the loop already reaped the child, this returns -1, not 0, so no signal goes to a
        // stale process id.
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

    TemporaryFolder m_folder;
    pid_t m_pid = -1;
    unsigned short m_port = 0;
};
