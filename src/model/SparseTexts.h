#pragma once

#include <memory>
#include <string>

// Texts by index of which most stay empty: only those written are held, one node each in a list
// sorted by index. A node never moves, so a text handed out for writing stays valid while others
// are added; an object without texts pays one pointer.
class CSparseTexts
{
  public:
    CSparseTexts() = default;
    CSparseTexts(const CSparseTexts& other) { *this = other; }
    CSparseTexts(CSparseTexts&&) noexcept = default;
    // Assigns text by text, so that the texts this one holds stay where they are.
    CSparseTexts& operator=(const CSparseTexts& other);
    CSparseTexts& operator=(CSparseTexts&&) noexcept = default;
    ~CSparseTexts();

    // The text, empty when none was written.
    const std::string& Get(int which) const;
    // The text to write, made (empty) on first use.
    std::string& Edit(int which);
    // An empty value makes no text.
    void Set(int which, std::string value);
    // Frees the texts left empty: a record's read writes every text it knows. No text handed
    // out may be in use.
    void DropEmpty();
    // How many texts are held, empty ones included.
    int HeldCount() const;

  private:
    struct TNode
    {
        std::unique_ptr<TNode> next;
        std::string text;
        int which = 0;
    };
    // The link that holds the node of that index, or the one where it would be put.
    std::unique_ptr<TNode>* Link(int which);

    std::unique_ptr<TNode> m_first;
};
