#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Watches the bytes of one request as they arrive and refuses it past the limits: its size
// (headers included) and the nesting of the XML after the HTTP headers, counted on the raw
// stream so that elements the runtime skips count too.
class CWebServiceRequestGuard
{
  public:
    CWebServiceRequestGuard(std::size_t maxBytes, unsigned maxLevels)
        : m_maxBytes(maxBytes), m_maxLevels(maxLevels)
    {
    }

    // For the next request.
    void Reset() { *this = CWebServiceRequestGuard(m_maxBytes, m_maxLevels); }
    // False once a limit is passed; the reason then says which.
    bool Take(const char* data, std::size_t size);
    std::size_t Bytes() const { return m_bytes; }
    bool Refused() const { return !m_reason.empty(); }
    // Refuses the request for a reason found outside its bytes (its time ran out).
    void Refuse(std::string reason) { m_reason = std::move(reason); }
    const std::string& Reason() const { return m_reason; }

  private:
    enum class State
    {
        Headers,
        Text,
        TagOpen,  // after "<"
        StartTag, // inside "<name ..."
        EndTag,   // inside "</name"
        Markup,   // inside "<!...", "<?..."
    };
    void TakeByte(char byte);
    void TakeStartTagByte(char byte);
    void TakeMarkupByte(char byte);

    std::size_t m_maxBytes;
    unsigned m_maxLevels;
    std::size_t m_bytes = 0;
    State m_state = State::Headers;
    unsigned m_headerEnd = 0; // bytes of "\r\n\r\n" matched
    unsigned m_level = 0;
    char m_quote = 0;
    char m_previous = 0;
    char m_beforePrevious = 0;
    char m_markupKind = 0; // '-' comment, '[' character data, '?' instruction, '!' other
    std::string m_reason;
};
