/*
 * Watches a request's bytes as they arrive and refuses it once it grows too large or its XML nests
 * too deep. Take feeds each block byte by byte to a state machine that passes over the headers,
 * then follows the markup just closely enough to count open elements. The state lives in members,
 * so a tag or the end of the headers may be split between two calls.
 */
#include "services/WebServiceRequestGuard.h"

bool CWebServiceRequestGuard::Take(const char* data, std::size_t size)
{
    if (Refused())
        return false;
    // Counted before the block is scanned; a total of exactly m_maxBytes is still accepted.
    m_bytes += size;
    if (m_bytes > m_maxBytes) {
        m_reason = "Request larger than " + std::to_string(m_maxBytes) + " bytes";
        return false;
    }
    for (std::size_t at = 0; at < size && !Refused(); ++at)
        TakeByte(data[at]);
    return !Refused();
}

void CWebServiceRequestGuard::TakeByte(char byte)
{
    switch (m_state) {
    case State::Headers: {
        static const char kEnd[] = "\r\n\r\n";
        // Counts the matched bytes of CR LF CR LF. A CR that breaks the match may begin a new one,
        // hence 1 instead of 0.
        m_headerEnd = byte == kEnd[m_headerEnd] ? m_headerEnd + 1 : (byte == '\r' ? 1 : 0);
        if (m_headerEnd == 4)
            m_state = State::Text;
        break;
    }
    case State::Text:
        if (byte == '<')
            m_state = State::TagOpen;
        break;
    case State::TagOpen:
        if (byte == '/') {
            m_state = State::EndTag;
            if (m_level > 0)
                --m_level;
        } else if (byte == '!' || byte == '?') {
            m_state = State::Markup;
            m_markupKind = byte;
        } else {
            m_state = State::StartTag;
            // Counted at the tag's first byte, before a closing slash can be seen: with a limit of
            // 2, a self-closing element at level 3 is refused too.
            if (++m_level > m_maxLevels)
                m_reason = "XML nested deeper than " + std::to_string(m_maxLevels) + " levels";
        }
        break;
    case State::StartTag:
        TakeStartTagByte(byte);
        break;
    case State::EndTag:
        if (byte == '>')
            m_state = State::Text;
        break;
    case State::Markup:
        TakeMarkupByte(byte);
        break;
    }
    // Shifted last, because the handlers above compare the current byte with the ones before it.
    m_beforePrevious = m_previous;
    m_previous = byte;
}

void CWebServiceRequestGuard::TakeStartTagByte(char byte)
{
    // Inside an attribute value '>' and '/' are plain text; only the same kind of quote closes it.
    if (m_quote != 0) {
        if (byte == m_quote)
            m_quote = 0;
        return;
    }
    if (byte == '"' || byte == '\'') {
        m_quote = byte;
    } else if (byte == '>') {
        m_state = State::Text;
        if (m_previous == '/' && m_level > 0)
            --m_level;
    }
}

void CWebServiceRequestGuard::TakeMarkupByte(char byte)
{
    // The kind is told by the second character: "<!--" a comment, "<![" character data.
    if (m_markupKind == '!' && m_previous == '!' && (byte == '-' || byte == '['))
        m_markupKind = byte;
    if (byte != '>')
        return;
    // Comments and character data may contain '>', so it ends them only right after "--" or "]]".
    const bool ends = (m_markupKind == '-' && m_previous == '-' && m_beforePrevious == '-') ||
                      (m_markupKind == '[' && m_previous == ']' && m_beforePrevious == ']') ||
                      m_markupKind == '?' || m_markupKind == '!';
    if (ends)
        m_state = State::Text;
}
