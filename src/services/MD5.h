#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

// An MD5 digest (RFC 1321) built up by updates and closed once. Misuse (an update or a second
// close after closing, reading before closing) is reported on the standard error stream and the
// trace log and changes nothing.
class MD5
{
  public:
    MD5();
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void update(const void* bytes, std::size_t length);
    void finalize();
    // The 16 digest bytes; empty before finalize.
    std::string raw_digest() const;
    // 32 lowercase hexadecimal digits; empty before finalize.
    std::string hex_digest() const;

  private:
    evp_md_ctx_st* m_context;
    unsigned char m_digest[16] = {};
    bool m_finalized = false;
};
