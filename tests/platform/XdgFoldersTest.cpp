/*
 * Checks that the XDG base folders come from the environment, with a fallback under the home
 * folder. The Variable objects change the process-wide environment for a scope and put the former
 * values back when it ends, so no case sees what an earlier one set. Each expectation therefore
 * has to run while its variables still live.
 */
#include "platform/XdgFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or unsets a variable for the test's length.
class Variable
{
  public:
    Variable(const char* name, const char* value) : m_name(name)
    {
        // The text is copied at once, because getenv's pointer may not survive the setenv below.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Variable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(XdgFolders, AnAbsoluteVariableWinsElseTheHomeFolder)
{
    struct Case
    {
        const char* state;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/var/xdg/state/", "/home/p", "/var/xdg/state/"},
        {"relative/state", "/home/p", "/home/p/.local/state"},
        {"", "/home/p", "/home/p/.local/state"},
        {nullptr, "/home/p", "/home/p/.local/state"},
        {nullptr, nullptr, "/tmp/.local/state"},
    };
    // A relative or empty value counts as unset, and without HOME the folder lies under /tmp.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const Variable state("XDG_STATE_HOME", c.state);
        const Variable home("HOME", c.home);
        EXPECT_EQ(trv::GetXdgStateHome(), c.expected);
    }
    const Variable home("HOME", "/home/p");
    const Variable config("XDG_CONFIG_HOME", nullptr);
    const Variable data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(trv::GetXdgConfigHome(), "/home/p/.config");
    EXPECT_EQ(trv::GetXdgDataHome(), "/data");
}

} // namespace
