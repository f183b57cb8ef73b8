#pragma once

class CFetchConditionBuilder;

// The builder the result generation hands to an output definition with "BUILD_WRITE_IF" for a
// customer's request: the shell installs its window; without one (batch runs) none is handed
// and the definition writes every record its own condition keeps.
CFetchConditionBuilder* GetWriteIfBuilder();
// Installs (null: removes) the builder; returns the previous one.
CFetchConditionBuilder* SetWriteIfBuilder(CFetchConditionBuilder* builder);
