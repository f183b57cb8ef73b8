/*
 * Groups the lines of unplanned orders into product rows with summed demand, and writes
 * automatic-assignment stocks back to those lines. Grouping ignores case: a line belongs to the
 * row whose key, folded to lower case, equals its own. A caller builds the rows with
 * SumProductDemand, then passes one of them to SetRowStock or, once new lines have arrived, the
 * whole set to GiveNewLinesRowStock. Both writers walk the orders afresh through
 * ForEachUnplannedLine, since rows hold keys and no links to lines. Negative stocks count as -1
 * wherever a line's key is built.
 */
#include "model/ProductDemand.h"

#include "model/Orders.h"
#include "platform/Text.h"

#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

// The seed is shifted into the result along with the new part, so the order of the parts matters:
// swapping product name and load group generally changes the hash.
size_t CombineHash(size_t seed, size_t part)
{
    return seed ^ (part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A key with its texts folded to lower case, as the case-blind comparison folds them, so equal
// keys hash alike.
struct TFoldedProductKey
{
    std::string factory;
    std::string productName;
    int stock = -1;
    std::string loadGroup;

    bool operator==(const TFoldedProductKey&) const = default;
};

struct FoldedProductKeyHash
{
    size_t operator()(const TFoldedProductKey& key) const
    {
        const std::hash<std::string> text;
        size_t seed = text(key.factory);
        for (size_t part :
             {text(key.productName), std::hash<int>()(key.stock), text(key.loadGroup)})
            seed = CombineHash(seed, part);
        return seed;
    }
};

// A line's key as its texts stand, viewing the order's and the line's own strings.
struct TExactProductKey
{
    // Warehouse and platform stay apart, which avoids joining them for each line. Code A-B without
    // a platform and code A with platform B are two exact keys, yet both give the factory text A-B
    // and so fold to the same factory.
    std::string_view warehouse;
    std::string_view platform;
    std::string_view productName;
    int stock = -1;
    std::string_view loadGroup;

    bool operator==(const TExactProductKey&) const = default;
};

struct ExactProductKeyHash
{
    size_t operator()(const TExactProductKey& key) const
    {
        const std::hash<std::string_view> text;
        size_t seed = text(key.warehouse);
        for (size_t part : {text(key.platform), text(key.productName), std::hash<int>()(key.stock),
                            text(key.loadGroup)})
            seed = CombineHash(seed, part);
        return seed;
    }
};

using FoldedKeyIndex = std::unordered_map<TFoldedProductKey, int, FoldedProductKeyHash>;

int NormalisedStock(int stock)
{
    return stock < 0 ? -1 : stock;
}

// Takes the stock as it stands, unlike FoldLineKey: a key holding -5 would match no line, because
// negative line stocks become -1.
TFoldedProductKey FoldKey(const TProductKey& key)
{
    return {trv::ToLower(key.factory), trv::ToLower(key.productName), key.stock,
            trv::ToLower(key.loadGroup)};
}

// The folded key of a line, its order's factory already folded.
TFoldedProductKey FoldLineKey(const std::string& foldedFactory, const COrderLine& line)
{
    return {foldedFactory, trv::ToLower(line.productName), NormalisedStock(line.stockForAutoAssign),
            trv::ToLower(line.loadGroup)};
}

// Calls `visit(order, line, foldedKey)` for every line of the unplanned orders.
template <typename Orders, typename Visit> void ForEachUnplannedLine(Orders& orders, Visit visit)
{
    for (auto* order : orders) {
        if (!IsUnplannedDemand(*order))
            continue;
        const std::string factory = trv::ToLower(ProductFactoryText(*order));
        for (auto* line : order->lines)
            visit(*order, *line, FoldLineKey(factory, *line));
    }
}

} // namespace

bool TProductKey::SameAs(const TProductKey& other) const
{
    return stock == other.stock && trv::EqualsNoCase(factory, other.factory) &&
           trv::EqualsNoCase(productName, other.productName) &&
           trv::EqualsNoCase(loadGroup, other.loadGroup);
}

std::string ProductFactoryText(const COrder& order)
{
    const std::string& platform = order.Text(PLATAFORMA_DISTRIBUCION_CODE);
    return platform.empty() ? order.wareHouse->GetCode()
                            : order.wareHouse->GetCode() + "-" + platform;
}

TProductKey ProductKeyOf(const COrder& order, const COrderLine& line)
{
    return {ProductFactoryText(order), line.productName, NormalisedStock(line.stockForAutoAssign),
            line.loadGroup};
}

bool IsUnplannedDemand(const COrder& order)
{
    return order.plan.assigned == 0 && order.plan.assignedTrip < 1 && order.plan.deactivated == 0;
}

std::vector<TProductDemandRow> SumProductDemand(const COrders& orders)
{
    std::vector<TProductDemandRow> rows;
    FoldedKeyIndex folded;
    // Most lines repeat a key letter for letter: those find their row without folding a text.
    std::unordered_map<TExactProductKey, int, ExactProductKeyHash> exact;
    for (const COrder* order : orders) {
        if (!IsUnplannedDemand(*order))
            continue;
        std::string foldedFactory;
        for (const COrderLine* line : order->lines) {
            const TExactProductKey key{order->wareHouse->GetCode(),
                                       order->Text(PLATAFORMA_DISTRIBUCION_CODE), line->productName,
                                       NormalisedStock(line->stockForAutoAssign), line->loadGroup};
            // The 0 is a placeholder, overwritten below once the folded lookup has given the row.
            // Product ABC with quantity 3 and abc with 4 make two exact entries but one folded
            // entry, hence a single row spelled ABC with demand 7.
            auto [hit, unseen] = exact.try_emplace(key, 0);
            if (unseen) {
                if (foldedFactory.empty())
                    foldedFactory = trv::ToLower(ProductFactoryText(*order));
                // The index offered is the size before the push, which is where push_back puts the
                // new row. Indices stay valid when the vector grows.
                const auto [row, added] =
                    folded.try_emplace(FoldLineKey(foldedFactory, *line), int(rows.size()));
                if (added)
                    rows.push_back({ProductKeyOf(*order, *line), 0.0});
                hit->second = row->second;
            }
            rows[static_cast<size_t>(hit->second)].demand += line->quantity;
        }
    }
    return rows;
}

int SetRowStock(COrders& orders, TProductDemandRow& row, int stock)
{
    // Folded while the row still carries its old stock, the one its lines are found under.
    const TFoldedProductKey wanted = FoldKey(row.key);
    int written = 0;
    ForEachUnplannedLine(orders, [&](COrder&, COrderLine& line, TFoldedProductKey&& folded) {
        if (folded == wanted) {
            // Lines get the value unnormalised: given -5 they hold -5 while the row carries -1,
            // and they still match later because their key folds to -1.
            line.stockForAutoAssign = stock;
            ++written;
        }
    });
    row.key.stock = NormalisedStock(stock);
    return written;
}

int GiveNewLinesRowStock(COrders& orders, const std::vector<TProductDemandRow>& rows)
{
    // Free to serve as a marker because the stocks in rows from SumProductDemand are -1 or more.
    constexpr int kDisagree = -2;
    FoldedKeyIndex known;
    // Factory and product (stock and group left at their defaults) to the one stock of their rows.
    FoldedKeyIndex stockOfProduct;
    for (const TProductDemandRow& row : rows) {
        TFoldedProductKey folded = FoldKey(row.key);
        known.emplace(folded, 0);
        folded.stock = -1;
        folded.loadGroup.clear();
        // Row stocks 5, 5, 8 leave 5, 5, then the marker; a further 5 differs from -2 and keeps
        // the marker.
        const auto [found, added] = stockOfProduct.try_emplace(std::move(folded), row.key.stock);
        if (!added && found->second != row.key.stock)
            found->second = kDisagree;
    }
    int written = 0;
    ForEachUnplannedLine(orders, [&](COrder&, COrderLine& line, TFoldedProductKey&& folded) {
        if (known.contains(folded))
            return;
        // The visitor owns this temporary key, so it can be cut down in place to the form
        // stockOfProduct uses.
        folded.stock = -1;
        folded.loadGroup.clear();
        const auto found = stockOfProduct.find(folded);
        if (found == stockOfProduct.end() || found->second == kDisagree)
            return;
        line.stockForAutoAssign = found->second;
        ++written;
    });
    return written;
}
