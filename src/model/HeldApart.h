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

// A value held apart as CHeldApart holds it, for one emptied and filled again over and over (a
// vehicle's state in every evaluation): once made, it keeps its storage. Emptying it, or copying
// an absent value onto it, assigns the empty value in place instead of freeing it.
template <class T> class CKeptApart
{
  public:
    CKeptApart() = default;
    CKeptApart(const CKeptApart& other)
    {
        if (other.m_value)
            m_value = std::make_unique<T>(*other.m_value);
    }
    CKeptApart(CKeptApart&&) noexcept = default;
    CKeptApart& operator=(const CKeptApart& other)
    {
        if (this == &other)
            return *this;
        if (other.m_value)
            Edit() = *other.m_value;
        else
            Empty();
        return *this;
    }
    CKeptApart& operator=(CKeptApart&&) noexcept = default;

    // An empty value when none was made.
    const T& Read() const { return m_value ? *m_value : kNone; }
    // The value to change, made on first use.
    T& Edit()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    // The value when made, else null: changed in place where an absent one stays absent.
    T* Held() { return m_value.get(); }
    void Empty()
    {
        if (m_value)
            *m_value = kNone;
    }

  private:
    static inline const T kNone{};
    std::unique_ptr<T> m_value;
};
