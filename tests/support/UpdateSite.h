#pragma once

// The update site of the version-check tests: files served by the loopback HTTP peer under a key
// of the test's own, zip packages made by Python's zipfile, and a throwaway Ed25519 key pair made
// by the openssl command (no private key is committed).

#include "KLV/AutoUpdater.h"
#include "KLV/WinHttpClient.h"
#include "NetPeers.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace trv::test {

class UpdateSite
{
  public:
    explicit UpdateSite(const std::string& key)
        : m_key(key + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()),
          m_folder("trv_update_site")
    {
    }

    // The address of a served file (`path` empty: the site's folder, with its final '/').
    std::string Url(const std::string& path = "") const
    {
        return NetPeers::HttpUrl("/files/" + m_key + "/" + path);
    }

    void Serve(const std::string& path, const std::string& bytes, bool cut = false) const
    {
        WinHttpClient client(Url(path));
        client.m_pRequestData = bytes.empty() ? std::string(" ") : bytes;
        if (bytes.empty())
            client.m_strRequestHeaders = "X-Empty: 1";
        if (cut)
            client.m_strRequestHeaders = "X-Cut: 1";
        std::string error;
        ASSERT_TRUE(client.SendHttpRequest(error, "POST")) << error;
    }

    // The paths asked so far, in order, as a JSON list.
    std::string Asked() const
    {
        WinHttpClient client(NetPeers::HttpUrl("/files-log/" + m_key));
        std::string error;
        EXPECT_TRUE(client.SendHttpRequest(error, "GET")) << error;
        return client.m_pResponseBytes;
    }

    // A zip archive holding the entries (name -> content) as they are named, made on Unix with
    // the entries' modes (name -> mode) where given.
    std::string Zip(const std::map<std::string, std::string>& entries,
                    const std::map<std::string, unsigned>& modes = {}) const
    {
        const std::string script = m_folder.File("zip.py");
        std::ostringstream text;
        text << "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w', "
                "zipfile.ZIP_DEFLATED) as z:\n";
        int index = 0;
        for (const auto& [name, content] : entries) {
            const std::string part = m_folder.Write("part" + std::to_string(index++), content);
            text << "    info = zipfile.ZipInfo(" << Quoted(name) << ")\n";
            if (const auto mode = modes.find(name); mode != modes.end())
                text << "    info.create_system = 3\n    info.external_attr = 0o" << std::oct
                     << (0100000 | mode->second) << std::dec << " << 16\n";
            text << "    z.writestr(info, open(" << Quoted(part) << ", 'rb').read())\n";
        }
        m_folder.Write("zip.py", text.str());
        const std::string archive = m_folder.File("package.zip");
        Run("/usr/bin/python3 " + script + " " + archive);
        return Read(archive);
    }

    // A new key pair; returns the public key file ("<name>.pem").
    std::string MakeKey(const std::string& name) const
    {
        Run("/usr/bin/openssl genpkey -algorithm ed25519 -out " + m_folder.File(name + ".key"));
        Run("/usr/bin/openssl pkey -in " + m_folder.File(name + ".key") + " -pubout -out " +
            m_folder.File(name + ".pem"));
        return m_folder.File(name + ".pem");
    }

    std::string Sign(const std::string& keyName, const std::string& bytes) const
    {
        const std::string data = m_folder.Write("to-sign", bytes);
        const std::string signature = m_folder.File("signature");
        Run("/usr/bin/openssl pkeyutl -sign -rawin -inkey " + m_folder.File(keyName + ".key") +
            " -in " + data + " -out " + signature);
        return Read(signature);
    }

    std::string Sha256(const std::string& bytes) const
    {
        return FileSha256(m_folder.Write("to-hash", bytes));
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

  private:
    static std::string Quoted(const std::string& text) { return "r'''" + text + "'''"; }
    static void Run(const std::string& command)
    {
        ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    }

    std::string m_key;
    TempFolder m_folder;
};

} // namespace trv::test
