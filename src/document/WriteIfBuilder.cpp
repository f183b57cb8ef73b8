/*
 * Keeps one process-wide builder pointer without owning it, so whoever installs a builder must
 * remove it before destroying it.
 */
#include "document/WriteIfBuilder.h"

namespace {

CFetchConditionBuilder* g_writeIfBuilder = nullptr;

} // namespace

CFetchConditionBuilder* GetWriteIfBuilder()
{
    return g_writeIfBuilder;
}

CFetchConditionBuilder* SetWriteIfBuilder(CFetchConditionBuilder* builder)
{
    CFetchConditionBuilder* previous = g_writeIfBuilder;
    g_writeIfBuilder = builder;
    return previous;
}
