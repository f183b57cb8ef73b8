/*
 * Moves two catalogue kinds, a trailer's tanks and an order's permission lists, between record
 * fields and the object found in the entity, and keeps the columns of a customizable dialog.
 * Reading and writing follow one path: fetch the variable by index, let CheckCatalogueVariable
 * decide whether it takes part, locate the interface, then hand over to the reader or writer of
 * that kind. The readers and writers index itemNames by fixed positions, so its size is checked
 * before they are called. Dialog columns live in three parallel lists, the variables, entity kinds
 * and widths, which must grow and empty together.
 */
#include "params/TrevantorVariablesKeys.h"

#include "KLV/Trace.h"
#include "KLV/Utils.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace {

// Whether the catalogue kind's variable takes part: step one of reading and writing.
int CheckCatalogueVariable(const TVarKeyStruct* v, int usageBit, const TFieldMap* fields)
{
    // Results from 0 up are final codes that the caller returns as they stand; -1 lets it carry
    // on. A missing variable fails, while one that merely does not take part counts as done.
    if (!v)
        return 0;
    if (!(v->usageMask & usageBit))
        return 1;
    // A null map sets no restriction; a given map lets through only variables whose own name it
    // holds. Item names are not looked up here.
    if (fields && fields->find(v->name) == fields->end())
        return 1;
    return -1;
}

// The interface the variable's member locates in the entity; null when it locates something
// else or nothing.
template <class Interface> Interface* Locate(const TVarKeyStruct& v, const TEntityRef& entity)
{
    // The stored type must be exactly Interface: a class derived from it does not match. The
    // static_cast below makes no check of its own, so this comparison is what makes it valid.
    if (!v.member || v.member->StorageType() != typeid(Interface))
        return nullptr;
    return static_cast<Interface*>(v.member->Locate(entity));
}
// The same to read, read-only entities included.
template <class Interface>
const Interface* LocateRead(const TVarKeyStruct& v, const TEntityRef& entity)
{
    if (!v.member || v.member->StorageType() != typeid(Interface))
        return nullptr;
    return static_cast<const Interface*>(v.member->LocateRead(entity));
}

// Lists of a record may be shorter than the list that drives the loop, so a missing entry becomes
// the fallback. Only the upper bound is tested; index must not be negative. The plain auto return
// type gives back a copy, so a temporary passed as fallback is not referred to after the call.
template <class Array> auto At(const Array& items, int index, decltype(items[0]) fallback)
{
    return index < items.GetSize() ? items[index] : fallback;
}

// A tank identifier that names a tank of the record: set, a tank number and not taken yet.
bool TakeIdentifier(const CSmartIntArray& identifiers, int position, std::vector<bool>& used,
                    const char* what)
{
    if (position >= identifiers.GetSize())
        return false;
    const int identifier = identifiers[position];
    if (identifier == kEmptyListItem)
        return false;
    // The valid range comes from the size of used, which callers set to the number of capacities.
    // With three capacities, identifiers 0 to 2 are accepted and 3 is traced and skipped.
    if (identifier < 0 || identifier >= static_cast<int>(used.size())) {
        TRV_TRACE(2, "CTrevantorVariablesKeys::ReadOtherKind",
                  "TANKS_IDS %d at position %d names no tank: %s skipped", identifier, position,
                  what);
        return false;
    }
    // A repeat is dropped without a trace, and the first position keeps the number: for
    // identifiers 0, 2, 2 the third position is refused.
    if (used[static_cast<std::size_t>(identifier)])
        return false;
    used[static_cast<std::size_t>(identifier)] = true;
    return true;
}

} // namespace

int CTrevantorVariablesKeys::ReadCustom(int index, const TEntityRef& entity, CFieldRecord& record,
                                        int direct, const TFieldMap* fields)
{
    const TVarKeyStruct* v = GetVariable(index);
    if (const int skip = CheckCatalogueVariable(v, VAR_USE_READ, fields); skip >= 0)
        return skip;
    switch (v->kind) {
    case VAR_TANK_SET: {
        // ReadTankSet indexes itemNames with the TankSetItem positions, so any other size is
        // refused before the entity is touched.
        if (v->itemNames.GetSize() != kTankSetItems)
            return 0;
        CTankSetVariable* tanks = Locate<CTankSetVariable>(*v, entity);
        if (!tanks) {
            TRV_TRACE(1, "CTrevantorVariablesKeys::ReadOtherKind", "%s: entity without tanks",
                      v->GetKeyName().c_str());
            return 0;
        }
        return ReadTankSet(*v, *tanks, record, direct, fields);
    }
    case VAR_RESOURCE_PERMISSIONS: {
        CPermissionListsVariable* order = PermissionLists(*v, entity);
        return order ? ReadPermissions(*v, *order, record, direct, fields) : 0;
    }
    default:
        return 2;
    }
}

int CTrevantorVariablesKeys::ReadCustomAbsent(int index, const TEntityRef& entity)
{
    const TVarKeyStruct* v = GetVariable(index);
    // An unknown index gives 2 here, whereas ReadCustom gives 0 for it. Neither the usage mask nor
    // a field map is consulted on this path.
    if (!v)
        return 2;
    switch (v->kind) {
    case VAR_RESOURCE_PERMISSIONS: {
        CPermissionListsVariable* order = PermissionLists(*v, entity);
        if (!order)
            return 0;
        // One empty array stands for all four lists, and the call replaces what the order held.
        const CSmartSortNoRepeatStringArray none;
        order->AddOrderResourceCodes(none, none, none, none);
        return 1;
    }
    case VAR_TANK_SET: {
        if (v->itemNames.GetSize() != kTankSetItems)
            return 0;
        CTankSetVariable* tanks = Locate<CTankSetVariable>(*v, entity);
        if (!tanks)
            return 2; // the read reports the entity without tanks
        // No tank and no load: the initial groups are emptied all the same.
        const CSmartIntArray none;
        tanks->SetInitialGroups(none, 0, none, none);
        return 1;
    }
    default:
        return 2;
    }
}

CPermissionListsVariable* CTrevantorVariablesKeys::PermissionLists(const TVarKeyStruct& v,
                                                                   const TEntityRef& entity)
{
    // Null has two causes, and only an entity without the interface is traced. The size test also
    // protects the loops that index itemNames by list number.
    if (v.itemNames.GetSize() != kPermissionItems)
        return nullptr;
    CPermissionListsVariable* order = Locate<CPermissionListsVariable>(v, entity);
    if (!order)
        TRV_TRACE(1, "CTrevantorVariablesKeys::ReadOtherKind",
                  "%s: entity without permission lists", v.GetKeyName().c_str());
    return order;
}

int CTrevantorVariablesKeys::ReadTankSet(const TVarKeyStruct& v, CTankSetVariable& tanks,
                                         CFieldRecord& record, int direct, const TFieldMap* fields)
{
    const CSmartStringArray& items = v.itemNames;
    const TFieldRead how{.required = v.required != 0, .direct = direct != 0, .fields = fields};
    const CSmartFloatArray capacities = record.GetFieldListFloat(items[TANK_ITEM_CAPACITIES], how);
    const CSmartIntArray identifiers = record.GetFieldListInt(items[TANK_ITEM_IDENTIFIERS], how);
    // Not const, unlike its neighbours: when the record gives no counts they are worked out below
    // from the identifiers.
    CSmartIntArray perTank = record.GetFieldListInt(items[TANK_ITEM_INITIAL_PER_TANK], how);
    const CSmartIntArray initialProducts =
        record.GetFieldListInt(items[TANK_ITEM_INITIAL_PRODUCTS], how);
    CSmartStringArray productsLoaded;
    record.GetFieldListStrings(items[TANK_ITEM_PRODUCTS_LOADED], productsLoaded, how);
    const CSmartFloatArray quantities =
        record.GetFieldListFloat(items[TANK_ITEM_QUANTITIES_LOADED], how);
    const CSmartIntArray fixedProducts =
        record.GetFieldListInt(items[TANK_ITEM_FIXED_PRODUCTS], how);
    CSmartStringArray groups;
    record.GetFieldListStrings(items[TANK_ITEM_COMPATIBILITY_GROUPS], groups, how);
    const CSmartIntArray rules = record.GetFieldListInt(items[TANK_ITEM_COMPARTMENT_RULES], how);

    // Identifiers are tank numbers 0 .. capacities - 1, each used once.
    const bool withIdentifiers = identifiers.GetSize() > 0;
    int tanksAdded = 0;
    {
        // Marks the tank numbers already taken. It is sized by all capacities, those of zero
        // included, because identifiers are checked against that count.
        std::vector<bool> used(static_cast<std::size_t>(capacities.GetSize()), false);
        for (int i = 0; i < capacities.GetSize(); ++i) {
            // Tested before the identifier is taken, so a position without capacity leaves its
            // number free. With capacities 0, 5000 and identifiers 0, 0, the second position still
            // gets tank 0.
            if (capacities[i] <= 0.0f)
                continue;
            if (withIdentifiers && !TakeIdentifier(identifiers, i, used, "tank"))
                continue;
            // The sorted index that this returns is not used: the group and identifier calls below
            // take i, the position in the record, which can differ once tanks are ordered by
            // capacity.
            tanks.InsertSortedCapacity(capacities[i], At(rules, i, 0));
            tanks.SetCompatibilityGroup(i, At(groups, i, std::string()));
            if (withIdentifiers)
                tanks.SetTankIdentifier(i, identifiers[i]);
            ++tanksAdded;
        }
    }

    // Counts are derived only when the record gave none and the first initial product is not -1.
    // Each tank's count is the number of times its number occurs among the identifiers: two tanks
    // with identifiers 0, 0, 1 get 2 and 1. Without identifiers every count is 0.
    if (perTank.GetSize() == 0 && initialProducts.GetSize() > 0 && initialProducts[0] != -1) {
        for (int tank = 0; tank < tanks.GetTankCount(); ++tank) {
            int count = 0;
            for (const int identifier : identifiers)
                count += identifier == tank ? 1 : 0;
            perTank.Add(count);
        }
    }
    int tanksWithProducts = 0;
    for (const int count : perTank)
        tanksWithProducts += count > 0 ? 1 : 0;
    // Must stay ahead of the return below, so that a record without usable tanks still replaces
    // the initial groups.
    tanks.SetInitialGroups(perTank, tanksWithProducts, initialProducts, fixedProducts);

    if (tanksAdded == 0)
        return 1;
    int linesAdded = 0;
    // A fresh set, because the tank loop has already marked its identifiers; reusing that one
    // would refuse the loads of those same tanks.
    std::vector<bool> used(static_cast<std::size_t>(capacities.GetSize()), false);
    for (int i = 0; i < quantities.GetSize(); ++i) {
        if (quantities[i] <= 0.0f)
            continue;
        if (withIdentifiers && !TakeIdentifier(identifiers, i, used, "load"))
            continue;
        // Without identifiers the product also becomes the line's incompatibility group; with them
        // the trailer is marked as loaded instead.
        tanks.AddInitialLoadLine(At(productsLoaded, i, std::string()), quantities[i],
                                 !withIdentifiers);
        if (withIdentifiers)
            tanks.SetLoaded();
        ++linesAdded;
    }
    // Pads the initial load with blank lines up to one per added tank: three tanks and one real
    // line give two blank ones. With no real line nothing is padded and the load stays empty.
    for (int line = linesAdded; linesAdded > 0 && line < tanksAdded; ++line)
        tanks.AddInitialLoadLine(std::string(), 0.0f, false);
    return 1;
}

int CTrevantorVariablesKeys::ReadPermissions(const TVarKeyStruct& v,
                                             CPermissionListsVariable& order, CFieldRecord& record,
                                             int direct, const TFieldMap* fields)
{
    // Items go through a plain array first, then into the sorted list only when Find does not see
    // them, so a code repeated in the record is kept once.
    CSmartSortNoRepeatStringArray lists[kPermissionItems];
    for (int list = 0; list < kPermissionItems; ++list) {
        CSmartStringArray read;
        record.GetFieldList(v.itemNames[list], read, std::string(), true, v.maximum,
                            {.required = v.required != 0, .direct = direct != 0, .fields = fields});
        for (const std::string& item : read)
            if (lists[list].Find(item) < 0)
                lists[list].AddSorted(item);
    }
    // Handed over in one call after all four are read, since it replaces the lists together. The
    // arguments share one type, so the compiler would not notice two of them swapped.
    order.AddOrderResourceCodes(
        lists[PERMISSION_NON_ALLOWED_RESOURCES], lists[PERMISSION_NON_ALLOWED_DRIVERS],
        lists[PERMISSION_ALLOWED_RESOURCES], lists[PERMISSION_ALLOWED_DRIVERS]);
    return 1;
}

int CTrevantorVariablesKeys::WriteCustom(int index, const TEntityRef& entity, CFieldRecord& record,
                                         int, int outputFlag, const TFieldMap* fields)
{
    const TVarKeyStruct* v = GetVariable(index);
    if (const int skip = CheckCatalogueVariable(v, VAR_USE_WRITE, fields); skip >= 0)
        return skip;
    switch (v->kind) {
    case VAR_TANK_SET: {
        const CTankSetVariable* tanks = LocateRead<CTankSetVariable>(*v, entity);
        if (!tanks) {
            TRV_TRACE(1, "CTrevantorVariablesKeys::WriteOtherKind", "%s: entity without tanks",
                      v->GetKeyName().c_str());
            return 0;
        }
        // An entity with no tanks is done without writing any field, even when itemNames has the
        // wrong size, because that test comes later.
        if (tanks->GetTankCount() == 0)
            return 1;
        if (v->itemNames.GetSize() != kTankSetItems)
            return 0;
        return WriteTankSet(*v, *tanks, record, outputFlag);
    }
    case VAR_RESOURCE_PERMISSIONS: {
        if (v->itemNames.GetSize() != kPermissionItems)
            return 0;
        const CPermissionListsVariable* order = LocateRead<CPermissionListsVariable>(*v, entity);
        if (!order) {
            TRV_TRACE(1, "CTrevantorVariablesKeys::WriteOtherKind",
                      "%s: entity without permission lists", v->GetKeyName().c_str());
            return 0;
        }
        return WritePermissions(*v, *order, record, outputFlag);
    }
    default:
        return 2;
    }
}

int CTrevantorVariablesKeys::WriteTankSet(const TVarKeyStruct& v, const CTankSetVariable& tanks,
                                          CFieldRecord& record, int outputFlag)
{
    const CSmartStringArray& items = v.itemNames;
    // Three write modes: how for ordinary lists, appended for the initial products written tank by
    // tank, and numbers for the float lists, which carry the variable's rawFloat setting.
    const TFieldWrite how{.storeOnly = outputFlag != 0};
    const TFieldWrite appended{.append = true, .storeOnly = outputFlag != 0};
    const TFieldWrite numbers{.storeOnly = outputFlag != 0, .raw = v.rawFloat != 0};
    CSmartFloatArray capacities;
    CSmartIntArray identifiers;
    CSmartIntArray counts;
    CSmartIntArray fixedProducts;
    CSmartStringArray groups;
    CSmartIntArray rules;
    for (int i = 0; i < tanks.GetTankCount(); ++i) {
        const TTankSetEntry tank = tanks.GetTank(i);
        // One list per tank, added to the field's earlier values.
        record.SetFieldListInt(items[TANK_ITEM_INITIAL_PRODUCTS], tank.initialProducts, appended);
        capacities.Add(tank.capacity);
        identifiers.Add(tank.identifier);
        counts.Add(tank.initialProductCount);
        fixedProducts.Add(tank.fixedProduct);
        groups.Add(tank.compatibilityGroup);
        rules.Add(tank.compartmentRule);
    }
    // Tanks read without identifiers keep none: writing placeholders would read back as one
    // identifier repeated, and the repeats would lose their tanks.
    if (std::find(identifiers.begin(), identifiers.end(), kEmptyListItem) != identifiers.end())
        identifiers.SetSize(0);
    record.SetFieldListFloat(items[TANK_ITEM_CAPACITIES], capacities, numbers);
    // One tank without an identifier is enough to empty the whole list: 0, kEmptyListItem, 1 is
    // passed on as no identifiers. ReadTankSet takes an empty list to mean that identifiers are
    // not in use.
    record.SetFieldListInt(items[TANK_ITEM_IDENTIFIERS], identifiers, how);
    record.SetFieldListInt(items[TANK_ITEM_INITIAL_PER_TANK], counts, how);
    record.SetFieldListInt(items[TANK_ITEM_FIXED_PRODUCTS], fixedProducts, how);
    record.SetFieldListString(items[TANK_ITEM_COMPATIBILITY_GROUPS], groups, how);
    record.SetFieldListInt(items[TANK_ITEM_COMPARTMENT_RULES], rules, how);
    // The two load fields are left untouched when there are no lines.
    if (tanks.GetInitialLoadCount() == 0)
        return 1;
    CSmartStringArray names;
    CSmartFloatArray volumes;
    for (int i = 0; i < tanks.GetInitialLoadCount(); ++i) {
        // Declared inside the loop so that a line starts from an empty name and zero volume, not
        // from the previous line's values.
        std::string name;
        float volume = 0.0f;
        tanks.GetInitialLoadLine(i, name, volume);
        names.Add(name);
        volumes.Add(volume);
    }
    record.SetFieldListString(items[TANK_ITEM_PRODUCTS_LOADED], names, how);
    record.SetFieldListFloat(items[TANK_ITEM_QUANTITIES_LOADED], volumes, numbers);
    return 1;
}

int CTrevantorVariablesKeys::WritePermissions(const TVarKeyStruct& v,
                                              const CPermissionListsVariable& order,
                                              CFieldRecord& record, int outputFlag)
{
    for (int list = 0; list < kPermissionItems; ++list) {
        const CSmartStringArray items = order.GetPermissionList(list);
        // An empty list writes no field, so an order with four empty lists leaves the record as it
        // was.
        if (items.GetSize() > 0)
            record.SetFieldListString(v.itemNames[list], items, {.storeOnly = outputFlag != 0});
    }
    return 1;
}

// ---- Dialog column sets ----------------------------------------------------------------------

void TTrevantorVariablesShowed::AddColumn(const TVarKeyStruct& variable, int entityKind,
                                          const std::string& width)
{
    // AddVariable takes neither the item names nor the holder kind, so both are set on the copy
    // afterwards. Without the item names, the size checks in ReadCustom and WriteCustom would
    // reject a copied tank set or permission variable.
    TVarKeyStruct* copy = AddVariable(
        variable.name, variable.kind, variable.member, variable.defaultValue, variable.captionKey,
        variable.explanationKey, variable.required, variable.usageMask, variable.maximum,
        variable.minimum, variable.rawFloat, variable.secondMaximum);
    // Leaving before the kind and width are added keeps the parallel lists aligned when no
    // variable was created.
    if (!copy)
        return;
    copy->itemNames = variable.itemNames;
    copy->holderKind = variable.holderKind;
    m_columnKinds.Add(entityKind);
    m_columnWidths.Add(width);
}

int TTrevantorVariablesShowed::GetColumnEntityKind(int column) const
{
    // A column out of range, negative included, yields 0 instead of reading past the list.
    return column >= 0 && column < m_columnKinds.GetSize() ? m_columnKinds[column] : 0;
}

std::string TTrevantorVariablesShowed::GetColumnWidth(int column) const
{
    return column >= 0 && column < m_columnWidths.GetSize() ? m_columnWidths[column]
                                                            : std::string();
}

void TTrevantorVariablesShowed::SetColumnWidth(int column, const std::string& width)
{
    // Changes existing columns only; an index out of range is ignored and does not extend the
    // list.
    if (column >= 0 && column < m_columnWidths.GetSize())
        m_columnWidths[column] = width;
}

void TTrevantorVariablesShowed::RemoveAllColumns()
{
    // All three lists are emptied together. A leftover kind or width would shift the entries of
    // columns added later, since AddColumn appends at the end.
    RemoveAllVariables();
    m_columnKinds.SetSize(0);
    m_columnWidths.SetSize(0);
}
