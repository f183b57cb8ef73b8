/*
 * Computes an MD5 digest step by step over an OpenSSL digest context. Bytes go in through update,
 * finalize closes the context into m_digest, and the two readers give that stored result from then
 * on. m_finalized decides which calls act: one made out of turn is reported through ReportMisuse
 * and leaves the object unchanged.
 */
#include "services/MD5.h"

#include "KLV/Trace.h"

#include <cstdio>
#include <iostream>
#include <openssl/evp.h>

namespace {

void ReportMisuse(const char* method, const char* message)
{
    std::cerr << message << std::endl;
    TRV_TRACE(1, method, "%s", message);
}

constexpr const char* kNotFinalized = "Can't get digest if you haven't finalized the digest!";

} // namespace

MD5::MD5() : m_context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_context, EVP_md5(), nullptr);
}

MD5::~MD5()
{
    EVP_MD_CTX_free(m_context);
}

void MD5::update(const void* bytes, std::size_t length)
{
    if (m_finalized) {
        ReportMisuse("MD5::update", "MD5::update:  Can't update a finalized digest!");
        return;
    }
    EVP_DigestUpdate(m_context, bytes, length);
}

void MD5::finalize()
{
    if (m_finalized) {
        ReportMisuse("MD5::finalize", "MD5::finalize:  Already finalized this digest!");
        return;
    }
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, m_digest, &length);
    m_finalized = true;
}

std::string MD5::raw_digest() const
{
    if (!m_finalized) {
        ReportMisuse("MD5::raw_digest",
                     (std::string("MD5::raw_digest:  ") + kNotFinalized).c_str());
        return {};
    }
    // The explicit length keeps zero bytes inside the digest, which would otherwise end the string
    // early.
    return std::string(reinterpret_cast<const char*>(m_digest), sizeof m_digest);
}

std::string MD5::hex_digest() const
{
    if (!m_finalized) {
        ReportMisuse("MD5::hex_digest",
                     (std::string("MD5::hex_digest:  ") + kNotFinalized).c_str());
        return {};
    }
    std::string hex;
    // Two digits and the closing NUL; byte 10 becomes "0a", so sixteen bytes give 32 characters.
    char digits[3];
    for (const unsigned char byte : m_digest) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}
