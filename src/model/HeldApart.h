#pragma once

#include <memory>

// A value an object rarely has, held apart: an object without it keeps a null pointer instead of
// the value's bytes. Copies are deep; a copy onto a held value reuses its storage, so that a
// value copied over and over (an evaluation's vehicle state) allocates once.
template <class T> class CHeldApart
{
  public:
    CHeldApart() = default;
    CHeldApart(const CHeldApart& other) { *this = other; }
    CHeldApart(CHeldApart&&) noexcept = default;
    CHeldApart& operator=(const CHeldApart& other)
    {
        if (this == &other)
            return *this;
        if (!other.m_value)
            m_value.reset();
        else if (m_value)
            *m_value = *other.m_value;
        else
            m_value = std::make_unique<T>(*other.m_value);
        return *this;
    }
    CHeldApart& operator=(CHeldApart&&) noexcept = default;

    // An empty value when none was given.
    const T& Read() const { return m_value ? *m_value : kNone; }
    // The value to change, made on first use.
    T& Edit()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    bool Any() const { return m_value != nullptr; }

  private:
    static inline const T kNone{};
    std::unique_ptr<T> m_value;
};
