/*
 * Builds the model context and the editor definitions on first use and hands out references to
 * them. The context's address is also published in g_modelContext, which the inline accessor loads
 * first. A reset replaces both objects, so references taken before it must not be used afterwards.
 */
#include "model/ModelContext.h"

#include "model/EditorDefinitions.h"

#include <ctime>
#include <memory>

namespace {
std::unique_ptr<CModelContext>& ModelContextHolder()
{
    static std::unique_ptr<CModelContext> instance = std::make_unique<CModelContext>();
    return instance;
}
std::unique_ptr<CEditorDefinitions>& EditorDefinitionsHolder()
{
    static std::unique_ptr<CEditorDefinitions> instance = std::make_unique<CEditorDefinitions>();
    return instance;
}
} // namespace

CEditorDefinitions& EditorDefinitions()
{
    return *EditorDefinitionsHolder();
}

CModelContext& FirstModelContext()
{
    CModelContext* instance = ModelContextHolder().get();
    g_modelContext.store(instance, std::memory_order_release);
    return *instance;
}

void ResetModelContext()
{
    ModelContextHolder() = std::make_unique<CModelContext>();
    g_modelContext.store(ModelContextHolder().get(), std::memory_order_release);
    EditorDefinitionsHolder() = std::make_unique<CEditorDefinitions>();
}

TClockReading ReadLocalClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}
