/*
 * Keeps a singly linked list of texts whose lookups, insertions and removals rest on its ascending
 * index order. Reads stop at the first larger index; writes go through Link, which finds the one
 * link where a node is or belongs. Emptied texts keep their nodes until DropEmpty.
 */
#include "model/SparseTexts.h"

#include <utility>

CSparseTexts& CSparseTexts::operator=(const CSparseTexts& other)
{
    if (this == &other)
        return *this;
    // Texts the other lacks become empty here; its empty ones make none.
    for (TNode* node = m_first.get(); node; node = node->next.get())
        if (other.Get(node->which).empty())
            node->text.clear();
    for (const TNode* node = other.m_first.get(); node; node = node->next.get())
        if (!node->text.empty())
            Edit(node->which) = node->text;
    return *this;
}

CSparseTexts::~CSparseTexts()
{
    // Unlinked one by one: no destructor recursion down the list.
    while (m_first)
        m_first = std::move(m_first->next);
}

const std::string& CSparseTexts::Get(int which) const
{
    // Static, so that the reference returned for an index without a node outlives the call.
    static const std::string kNone;
    for (const TNode* node = m_first.get(); node && node->which <= which; node = node->next.get())
        if (node->which == which)
            return node->text;
    return kNone;
}

std::unique_ptr<CSparseTexts::TNode>* CSparseTexts::Link(int which)
{
    std::unique_ptr<TNode>* link = &m_first;
    while (*link && (*link)->which < which)
        link = &(*link)->next;
    return link;
}

std::string& CSparseTexts::Edit(int which)
{
    std::unique_ptr<TNode>* link = Link(which);
    if (!*link || (*link)->which != which) {
        auto node = std::make_unique<TNode>();
        node->which = which;
        // The new node takes over the tail first; filling the link before that would destroy the
        // rest of the list.
        node->next = std::move(*link);
        *link = std::move(node);
    }
    return (*link)->text;
}

void CSparseTexts::Set(int which, std::string value)
{
    std::unique_ptr<TNode>* link = Link(which);
    if (*link && (*link)->which == which)
        (*link)->text = std::move(value);
    else if (!value.empty())
        Edit(which) = std::move(value);
}

void CSparseTexts::DropEmpty()
{
    std::unique_ptr<TNode>* link = &m_first;
    while (*link) {
        // After a removal the link already holds the following node, so it advances only past a
        // node that stays.
        if ((*link)->text.empty())
            *link = std::move((*link)->next);
        else
            link = &(*link)->next;
    }
}

int CSparseTexts::HeldCount() const
{
    int count = 0;
    for (const TNode* node = m_first.get(); node; node = node->next.get())
        ++count;
    return count;
}
