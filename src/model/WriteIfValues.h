#pragma once

#include <string>
#include <vector>

class CLorriesDrivers;
class COrders;

// The values one variable takes in the plan, offered to the planner to choose which records an
// output keeps: the catalogue's kind of the variable and its distinct values as text, sorted.
struct TWriteIfValues
{
    int kind = 4; // the catalogue's VariableKind; text until the variable is found
    std::vector<std::string> values;
};

// The texts a flag's values read as.
struct TWriteIfFlagTexts
{
    std::string yes = "YES";
    std::string no = "NO";
};

// Kind "ORDER": an order variable read from every order, else a warehouse variable read from
// each order's own warehouse record. Kind "RESOURCE": a variable of the lorry-driver pair, else
// of its trailer, its truck or its driver, read for every pair that has that part. Any other
// kind, or a variable none of them knows, lists nothing. Integers read "%d", single-precision
// numbers "%f" (C locale), texts as they are, other kinds as a flag.
TWriteIfValues CollectWriteIfValues(const std::string& entityKind, const std::string& variable,
                                    COrders& orders, CLorriesDrivers& pairs,
                                    const TWriteIfFlagTexts& flags);

// The condition that keeps exactly the records whose variable has one of `selected`:
// VARIABLE=value joined by " OR ", text values in the filter language's quotes; empty (no
// restriction) without values.
std::string BuildWriteIfCondition(const std::string& variable, int kind,
                                  const std::vector<std::string>& selected);
