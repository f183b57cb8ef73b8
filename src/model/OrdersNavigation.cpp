/*
 * Answers the catalogue's questions about orders and their lines through TEntityRef, so the
 * signatures name neither COrder nor COrderLine. Lookups go through Read or Part, and changes go
 * through Get. Both ways of adding a line store it in pendingLine and then call AddPendingLine,
 * whose result they return, with -1 when a reference does not resolve.
 */
#include "model/OrdersNavigation.h"

#include "model/Orders.h"

TEntityRef COrdersNavigation::GetOrderDeliveryPoint(const TEntityRef& order) const
{
    return order.Part<COrder>([](auto& found) { return &found.customer; });
}

bool COrdersNavigation::IsDeliveryOrder(const TEntityRef& order) const
{
    const COrder* found = order.Read<COrder>();
    return found && found->IsDelivery();
}

int COrdersNavigation::GetOrderLineCount(const TEntityRef& order) const
{
    const COrder* found = order.Read<COrder>();
    return found ? found->lines.GetSize() : 0;
}

TEntityRef COrdersNavigation::GetOrderLine(const TEntityRef& order, int index) const
{
    return order.Part<COrder>([index](auto& found) {
        // The bounds are tested before the list is touched: with three lines, 0 to 2 give a line,
        // while -1 and 3 give null.
        return index >= 0 && index < found.lines.GetSize() ? &*found.lines[index] : nullptr;
    });
}

namespace {

// A new line the holder can give away whole.
class COrderLineHolder : public CEntityHolder
{
  public:
    // Once m_line has been moved into an order, this returns an empty reference instead of
    // dereferencing null.
    TEntityRef Get() override { return m_line ? TEntityRef(*m_line) : TEntityRef(); }
    std::unique_ptr<COrderLine> m_line = std::make_unique<COrderLine>();
};

} // namespace

std::unique_ptr<CEntityHolder> COrdersNavigation::NewOrderLine() const
{
    return std::make_unique<COrderLineHolder>();
}

int COrdersNavigation::FindOrderLine(const TEntityRef& order, const TEntityRef& line,
                                     bool byDeliveryPoint) const
{
    const COrder* found = order.Read<COrder>();
    const COrderLine* wanted = line.Read<COrderLine>();
    if (!found || !wanted)
        return -1;
    return found->lines.FindLine(wanted->productCode, wanted->partition,
                                 wanted->customer.location.code, byDeliveryPoint);
}

int COrdersNavigation::AddOrderLineCopy(const TEntityRef& order, const TEntityRef& line)
{
    COrder* found = order.Get<COrder>();
    const COrderLine* source = line.Read<COrderLine>();
    if (!found || !source)
        return -1;
    found->lines.pendingLine = std::make_unique<COrderLine>(*source);
    return found->lines.AddPendingLine();
}

int COrdersNavigation::AddOrderLineFrom(const TEntityRef& order, CEntityHolder& holder)
{
    auto* own = dynamic_cast<COrderLineHolder*>(&holder);
    COrder* found = order.Get<COrder>();
    // Nothing has been moved yet, so on this fallback the holder keeps its line. It covers a
    // holder of another class, one already emptied and an order that does not resolve.
    if (!own || !own->m_line || !found)
        return AddOrderLineCopy(order, holder.Get());
    found->lines.pendingLine = std::move(own->m_line);
    // As a copy would: the line stands for itself.
    COrderLine& line = *found->lines.pendingLine;
    line.representedLines.SetSize(0);
    // The pointer is to the heap object, which stays put when its unique_ptr is moved on. Clearing
    // the list first leaves this as the single entry.
    line.representedLines.Add(&line);
    return found->lines.AddPendingLine();
}

void COrdersNavigation::AccumulateOrderLine(const TEntityRef& order, int index,
                                            const TEntityRef& line)
{
    const TEntityRef held = GetOrderLine(order, index);
    const COrderLine* source = line.Read<COrderLine>();
    if (COrderLine* target = held.Get<COrderLine>(); target && source)
        target->Accumulate(*source);
}

TEntityRef COrdersNavigation::GetLineDeliveryPoint(const TEntityRef& line) const
{
    return line.Part<COrderLine>([](auto& found) { return &found.customer; });
}
